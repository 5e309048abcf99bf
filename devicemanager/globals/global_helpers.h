// Free helpers several forms of the device manager use: the network adapter list, INI sections
// found by a key's value, local time and UTC, rounding to decimals, the program's version text
// and the check of a dotted IPv4 address text.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "devicemanager/globals/day_count.h"
#include "platform/adapters.h"
#include "platform/win_types.h"

namespace kx::dm {

// The operating-system error exception: a failed system call's code and its message text.
class EOSError : public std::runtime_error {
 public:
  explicit EOSError(plat::DWORD code);
  plat::DWORD code() const { return code_; }

 private:
  plat::DWORD code_;
};

// The adapter records of this computer in a buffer the caller owns; first() is the head of the
// chain (never null).
class AdapterInfoList {
 public:
  explicit AdapterInfoList(std::vector<unsigned char> buffer) : buffer_(std::move(buffer)) {}
  const plat::IP_ADAPTER_INFO* first() const {
    return reinterpret_cast<const plat::IP_ADAPTER_INFO*>(buffer_.data());
  }

 private:
  std::vector<unsigned char> buffer_;
};

// Asks the system for the adapter list in a 5120-byte buffer, and again with the size it asks
// for when more adapters are present than fit. Any other failure (no adapter included) raises
// EOSError.
AdapterInfoList GetAdapterInfoList();
// The same over a given adapter list (the system's, or a test's).
AdapterInfoList AdapterInfoListOf(const std::vector<plat::NetworkAdapter>& adapters);

// Appends to `list` the sections whose `key` (default "0") equals `value` exactly, the file's
// first section included (a hand-edited file may begin with an instrument's section); returns
// the number of sections in the file.
int32_t FindSectionsWithValue(const std::string& iniFile, const std::string& key, const std::string& value,
                              std::vector<std::string>& list);

// The present moment in UTC; the local clock plus the bias in force.
TDateTime NowUTC();
// The present local date-time.
TDateTime LocalNow();
// Local time's offset from UTC (local - utc) from two readings of the clock taken one after the
// other, in whole minutes: the time that passed between the readings drops out.
TDateTime LocalOffset(TDateTime local, TDateTime utc);
// A UTC date-time in local time, by the zone's rule at that date-time.
TDateTime UTCToLocalText(TDateTime utc);
// A local date-time in UTC, by the zone's rule at that date-time.
TDateTime LocalToUTC(TDateTime local);

// x rounded to n decimals (n <= 0: whole numbers), a value halfway going to the even neighbour.
double RoundDecimals(int16_t decimals, double value);

// "major.minor" of the running program's file version ("" without a version record).
std::string GetAppVersion();
std::string AppVersionOf(const std::string& programFile);

// True when the text is not an acceptable dotted IPv4 address.
bool IsInvalidIP(const std::string& text);

// Names that come from an instrument or a network reply become folder or file names only when
// they are plain: letters and digits, not empty.
bool IsPlainName(const std::string& name);

}  // namespace kx::dm
