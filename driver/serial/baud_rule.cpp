// The serial open's baud rule: a speed code or the nearest 115200 / div.
#include "driver/serial/baud_rule.h"

#include <cmath>

namespace kx::serial {

std::optional<double> baudFromRequest(uint16_t v) {
  if (v > 0xE100) {
    // Only the four speed codes are meaningful; others would give speeds of 2^-n baud.
    if (v < 0xFFFC) return std::nullopt;
    return 115200.0 * static_cast<double>(1u << (0xFFFF - v));
  }
  uint32_t request = v < 2 ? 2 : v;
  uint32_t div = 115200 / request;
  double lower = 115200.0 / div;        // at or above the request
  double higher = 115200.0 / (div + 1);  // below the request
  return std::fabs(higher - request) < std::fabs(lower - request) ? higher : lower;
}

}  // namespace kx::serial
