// Internal to the platform layer: calendar fields of the C library into a SYSTEMTIME.
#pragma once

#include <ctime>

#include "platform/ticks.h"

namespace plat::time_detail {

void FillSystemTime(SYSTEMTIME* out, const std::tm& t, long nanoseconds);

}  // namespace plat::time_detail
