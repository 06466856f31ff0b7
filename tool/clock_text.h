// An elapsed or estimated time as the progress lines show it: "m:ss", or "h:mm:ss"
// from an hour (seconds rounded; below zero shown as 0:00).
#pragma once

#include <string>

namespace velmo {

std::string clock_text(double seconds);

}  // namespace velmo
