// Numbers in instrument replies and edit fields, read the strict way the forms read them: the
// whole text must be the number (leading blanks allowed), else there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx::dm {

// Decimal whole number with an optional sign ("0913" is 913).
std::optional<int64_t> DecimalNumber(const std::string& text);
// Hexadecimal whole number ("1A" is 26).
std::optional<int64_t> HexNumber(const std::string& text);
// Decimal number with an optional fraction ("0207" is 207, "2.07" is 2.07).
std::optional<double> FloatNumber(const std::string& text);

}  // namespace kx::dm
