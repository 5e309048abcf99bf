// Local time set to UTC for a test.
#include "playback/measure/tests/support/utc_time_zone.h"

#include <cstdlib>
#include <ctime>

namespace kx::pb::test {

UtcTimeZone::UtcTimeZone() {
  if (const char* tz = std::getenv("TZ")) saved_ = tz;
  setenv("TZ", "UTC", 1);
  tzset();
}

UtcTimeZone::~UtcTimeZone() {
  if (saved_) setenv("TZ", saved_->c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace kx::pb::test
