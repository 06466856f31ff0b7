#include "run/synthesis.h"

namespace velmo {

struct Synthesis::Work {};

Synthesis::Synthesis(RunFiles& files, const SiteTable& sites)
    : files_(files), sites_(sites), work_(std::make_unique<Work>()) {}
Synthesis::~Synthesis() = default;

// Placeholder until the synthesis is built: writes nothing.
void Synthesis::site(int) {}

}  // namespace velmo
