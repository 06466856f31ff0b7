// Values written into the fixed columns of the legacy files so that they read back
// exactly.
//
// A real field of width w with d implied decimals (F8.3, F15.8) holds a value
// exactly when some text of at most w characters reads back, through the program's
// own field reader, to the same double, bit for bit. fixed_real() tries the
// program's own writing of the value first (so that ordinary values look as the
// program writes them: "   2.700"), then shorter decimal and exponent spellings;
// it returns nullopt when no spelling fits. Integer fields hold any value whose
// digits fit the width.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tool/number_text.h"

namespace velmo {

std::optional<std::string> fixed_real(double value, int width, int decimals);
std::optional<std::string> fixed_int(std::int64_t value, int width);

// The shortest text that reads back to the same double (tool/number_text.h).
inline std::string shortest_real(double value) { return shortest_text(value); }

}  // namespace velmo
