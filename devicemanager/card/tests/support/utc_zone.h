// Test support: the process runs in the UTC time zone (or the zone named) while an instance
// lives, so that local date-time texts are fixed; the zone the process had comes back afterwards.
#pragma once

#include <cstdlib>
#include <string>

namespace kx::dm::test {

class UtcZone {
 public:
  explicit UtcZone(const char* zone = "UTC") {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    saved_ = tz ? tz : "";
    setenv("TZ", zone, 1);
  }
  ~UtcZone() {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
  }
  UtcZone(const UtcZone&) = delete;
  UtcZone& operator=(const UtcZone&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

}  // namespace kx::dm::test
