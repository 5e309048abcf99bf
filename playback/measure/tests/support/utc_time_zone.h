// Local time set to UTC for the life of the object (the previous TZ restored afterwards), so that
// calendar seconds in the tests name known local dates and times.
#pragma once

#include <optional>
#include <string>

namespace kx::pb::test {

class UtcTimeZone {
 public:
  UtcTimeZone();
  ~UtcTimeZone();
  UtcTimeZone(const UtcTimeZone&) = delete;
  UtcTimeZone& operator=(const UtcTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace kx::pb::test
