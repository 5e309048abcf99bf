// The table of device code letters.
#include "common/device_codes.h"

#include <array>

namespace kx {
namespace {

using namespace DeviceFamily;

// One row per device code, with codes compared as raw bytes: the last two rows are the numbers 4
// and 5, not the digits '4' and '5'. Codes must stay distinct, because the lookup stops at the
// first match and a second row with the same code would never be reached. The stop exchange is set
// separately from the family bits: 'G' stops with the t0 exchange without carrying the t0 family
// bit.
constexpr std::array kDeviceCodes = {
    DeviceCodeInfo{'-', "KX-407", base, 'Z', StopExchange::nulS0, false, "0407", 20, 0, false},
    DeviceCodeInfo{'1', "KX-419", base | text, 'Z', StopExchange::s0, false, "0419", 20, 0, false},
    DeviceCodeInfo{'7', "KX-432", base | text, 'Z', StopExchange::s0, false, "0432", 20, 0, false},
    DeviceCodeInfo{'6', "KX-431", base, 'Z', StopExchange::s0, false, "0431", 20, 0, false},
    DeviceCodeInfo{'^', "KX-473", base, 'Z', StopExchange::s0, false, "0473", 20, 0, false},
    DeviceCodeInfo{'0', "KX-418", base | t0 | t0Sub, 'Z', StopExchange::t0, true, "", 20, 0, false},
    DeviceCodeInfo{':', "KX-436", base | t0, 'Z', StopExchange::t0, true, "", 20, 0, false},
    DeviceCodeInfo{'2', "KX-423", gainGroups, 'Z', StopExchange::s0, false, "0423", 20, 0, false},
    DeviceCodeInfo{'3', "KX-424", code3, 'Z', StopExchange::s0, false, "0424", 20, 0, false},
    DeviceCodeInfo{'G', "KX-913", base | series91x, 'Z', StopExchange::t0, true, "", 20, 0, false},
    DeviceCodeInfo{'H', "KX-915", base | series91x, 'Z', StopExchange::t0, true, "", 20, 0, false},
    DeviceCodeInfo{'I', "KX-918", base | series91x | extendedCalibration, 'Z', StopExchange::t0,
                   true, "", 20, 0, false},
    DeviceCodeInfo{'F', "KX-458", 0, 'F', StopExchange::s0, false, "0458", 24, 19200, true},
    DeviceCodeInfo{'Z', "KX-469", 0, 'Z', StopExchange::s0, false, "0469", 20, 0, false},
    DeviceCodeInfo{'d', "KX-3064", 0, 'd', StopExchange::serverOnly, false, "3064", 20, 0, false},
    DeviceCodeInfo{0x14, "KX-384", 0, 0x14, StopExchange::s0, false, "0384", 32, 0, false},
    DeviceCodeInfo{0x1E, "KX-395", 0, 0x1E, StopExchange::s0, false, "0395", 24, 0, false},
    DeviceCodeInfo{'P', "", 0, 'P', StopExchange::none, false, "", 24, 0, false},
    DeviceCodeInfo{4, "", 0, 4, StopExchange::none, false, "", 20, 0, false},
    DeviceCodeInfo{5, "", 0, 5, StopExchange::none, false, "", 20, 0, false},
};

// Used only for codes with no row; a listed code takes the value in its own row.
constexpr std::uint32_t kDefaultLinkBitsPerSample = 20;

}  // namespace

// Linear search; the result points into the constant table, so it stays valid for the whole run
// and must not be freed. An unknown code gives null, which each function below turns into its own
// default.
const DeviceCodeInfo* findDeviceCode(std::uint8_t code) {
  for (const DeviceCodeInfo& info : kDeviceCodes) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

// Returns 0 for an unknown code and also for listed ones without family bits, such as 'F', so 0
// does not prove that a code is unlisted.
std::uint8_t familiesOf(std::uint8_t code) {
  const DeviceCodeInfo* info = findDeviceCode(code);
  return info ? info->families : 0;
}

// One matching bit is enough: '7' passes through text, while '6' has only base and fails.
bool hasProgrammableClock(std::uint8_t code) { return (familiesOf(code) & (t0 | text | series91x)) != 0; }

// Tests the row's stop exchange, not its families, so 'G', 'H' and 'I' count along with '0' and
// ':'.
bool stopsWithT0Exchange(std::uint8_t code) {
  const DeviceCodeInfo* info = findDeviceCode(code);
  return info != nullptr && info->stop == StopExchange::t0;
}

// For example 'F' gives 24, code 0x14 gives 32 and an unlisted letter gives 20.
std::uint32_t linkBitsPerSampleOf(std::uint8_t letter) {
  const DeviceCodeInfo* info = findDeviceCode(letter);
  return info ? info->linkBitsPerSample : kDefaultLinkBitsPerSample;
}

// 0 means no fixed speed, whether the letter is unlisted or its row holds 0; 'F' gives 19200.
std::uint32_t fixedPortSpeedOf(std::uint8_t letter) {
  const DeviceCodeInfo* info = findDeviceCode(letter);
  return info ? info->fixedPortSpeed : 0;
}

// True for 'F' alone in the present table; unknown codes give false.
bool ratesFollowPortDivisor(std::uint8_t code) {
  const DeviceCodeInfo* info = findDeviceCode(code);
  return info != nullptr && info->portDivisorRates;
}

}  // namespace kx
