// The present moment in UTC and conversions between UTC and local date-times.
#include <cmath>

#include "devicemanager/globals/global_helpers.h"
#include "platform/time_zone.h"

namespace kx::dm {
namespace {

// x converted with one of the platform's conversions; with the present offset when the date
// is outside the system's range.
TDateTime convert(TDateTime x, plat::BOOL (*conversion)(const plat::SYSTEMTIME&, plat::SYSTEMTIME*),
                  TDateTime presentOffset) {
  plat::SYSTEMTIME out{};
  if (conversion(DecodeDateTime(x), &out))
    if (auto value = EncodeDateTime(out)) return *value;
  return x + presentOffset;
}

}  // namespace

TDateTime LocalNow() {
  plat::SYSTEMTIME now{};
  plat::GetLocalTime(&now);
  return EncodeDateTime(now).value_or(0.0);
}

TDateTime LocalOffset(TDateTime local, TDateTime utc) { return std::round((local - utc) * 1440.0) / 1440.0; }

TDateTime NowUTC() {
  static int32_t bias = 0;  // minutes, kept from the previous call when the zone cannot be read
  plat::TIME_ZONE_INFORMATION zone;
  switch (plat::GetTimeZoneInformation(&zone)) {
    case plat::TIME_ZONE_ID_STANDARD: bias = zone.Bias + zone.StandardBias; break;
    case plat::TIME_ZONE_ID_DAYLIGHT: bias = zone.Bias + zone.DaylightBias; break;
    case plat::TIME_ZONE_ID_UNKNOWN: bias = zone.Bias; break;  // a zone without daylight time
    default: break;
  }
  return LocalNow() + bias / 1440.0;
}

TDateTime UTCToLocalText(TDateTime utc) {
  return convert(utc, plat::SystemTimeToTzSpecificLocalTime, LocalNow() - NowUTC());
}

TDateTime LocalToUTC(TDateTime local) {
  return convert(local, plat::TzSpecificLocalTimeToSystemTime, NowUTC() - LocalNow());
}

}  // namespace kx::dm
