// The table of device code letters.
#include "common/device_codes.h"

#include <array>

namespace kx {
namespace {

using namespace DeviceFamily;

constexpr std::array kDeviceCodes = {
    DeviceCodeInfo{'-', "KX-407", base, 'Z', StopExchange::nulS0, false, "0407"},
    DeviceCodeInfo{'1', "KX-419", base | text, 'Z', StopExchange::s0, false, "0419"},
    DeviceCodeInfo{'7', "KX-432", base | text, 'Z', StopExchange::s0, false, "0432"},
    DeviceCodeInfo{'6', "KX-431", base, 'Z', StopExchange::s0, false, "0431"},
    DeviceCodeInfo{'^', "KX-473", base, 'Z', StopExchange::s0, false, "0473"},
    DeviceCodeInfo{'0', "KX-418", base | t0 | t0Sub, 'Z', StopExchange::t0, true, ""},
    DeviceCodeInfo{':', "KX-436", base | t0, 'Z', StopExchange::t0, true, ""},
    DeviceCodeInfo{'2', "KX-423", gainGroups, 'Z', StopExchange::s0, false, "0423"},
    DeviceCodeInfo{'3', "KX-424", code3, 'Z', StopExchange::s0, false, "0424"},
    DeviceCodeInfo{'G', "KX-913", base | series91x, 'Z', StopExchange::t0, true, ""},
    DeviceCodeInfo{'H', "KX-915", base | series91x, 'Z', StopExchange::t0, true, ""},
    DeviceCodeInfo{'I', "KX-918", base | series91x | extendedCalibration, 'Z', StopExchange::t0,
                   true, ""},
    DeviceCodeInfo{'F', "KX-458", 0, 'F', StopExchange::s0, false, "0458"},
    DeviceCodeInfo{'Z', "KX-469", 0, 'Z', StopExchange::s0, false, "0469"},
    DeviceCodeInfo{'d', "KX-3064", 0, 'd', StopExchange::serverOnly, false, "3064"},
    DeviceCodeInfo{0x14, "KX-384", 0, 0x14, StopExchange::s0, false, "0384"},
    DeviceCodeInfo{0x1E, "KX-395", 0, 0x1E, StopExchange::s0, false, "0395"},
    DeviceCodeInfo{'P', "", 0, 'P', StopExchange::none, false, ""},
    DeviceCodeInfo{4, "", 0, 4, StopExchange::none, false, ""},
    DeviceCodeInfo{5, "", 0, 5, StopExchange::none, false, ""},
};

}  // namespace

const DeviceCodeInfo* findDeviceCode(std::uint8_t code) {
  for (const DeviceCodeInfo& info : kDeviceCodes) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

}  // namespace kx
