// velmo: strong-motion synthesis for a scenario earthquake.
int main() { return 0; }
