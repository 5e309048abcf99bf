// Device code letters: the one byte (parameter-file byte 953, bits 8-14 of the serial open mode
// word, control-block byte 139) that selects an instrument family, and the serial open mode word.
//
//   code          model            families                    port rules  stop exchange
//   '-'  0x2D     KX-407           base                        'Z'         NUL 'S' '0'
//   '1'  0x31     KX-419           base, text                  'Z'         'S' '0'
//   '7'  0x37     KX-432           base, text                  'Z'         'S' '0'
//   '6'  0x36     KX-431           base                        'Z'         'S' '0'
//   '^'  0x5E     KX-473           base                        'Z'         'S' '0'
//   '0'  0x30     KX-418           base, T0, T0 sub-flag       'Z'         "T0"
//   ':'  0x3A     KX-436           base, T0                    'Z'         "T0"
//   '2'  0x32     KX-423           gain groups                 'Z'         'S' '0'
//   '3'  0x33     KX-424           code 3                      'Z'         'S' '0'
//   'G'  0x47     KX-913           base, 91x                   'Z'         "T0"
//   'H'  0x48     KX-915           base, 91x                   'Z'         "T0"
//   'I'  0x49     KX-918           base, 91x, ext. calibration 'Z'         "T0"
//   'F'  0x46     KX-458           -                           'F'         'S' '0'
//   'Z'  0x5A     KX-469           -                           'Z'         'S' '0'
//   'd'  0x64     KX-3064          -                           'd'         server only
//   0x14          KX-384           -                           0x14        'S' '0'
//   0x1E          KX-395           -                           0x1E        'S' '0'
//   'P', 4, 5     -                -                           same        none
//
// Link bits per sample (the rate limit is the baud over them): 24 for 'F', 'P' and 0x1E, 32 for
// 0x14, 20 for every other letter. Port speed fixed by the family: 19200 for 'F'. Rates from the
// port speed over a divisor of the family's own: 'F'.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx {

// DeviceFamily flags.
namespace DeviceFamily {
inline constexpr std::uint8_t base = 0x01;
inline constexpr std::uint8_t t0Sub = 0x02;  // code '0'
inline constexpr std::uint8_t text = 0x04;
inline constexpr std::uint8_t t0 = 0x08;
inline constexpr std::uint8_t series91x = 0x10;
inline constexpr std::uint8_t extendedCalibration = 0x20;
inline constexpr std::uint8_t gainGroups = 0x40;
inline constexpr std::uint8_t code3 = 0x80;
// Any of these makes a family "flagged": its port rules are those of letter 'Z'.
inline constexpr std::uint8_t flaggedMask = base | t0 | series91x | gainGroups | code3;
}  // namespace DeviceFamily

enum class StopExchange : std::uint8_t {
  nulS0,       // NUL, then 'S' '0'
  s0,          // 'S' '0'
  t0,          // "T0"
  serverOnly,  // the server handles the stop itself
  none,
};

struct DeviceCodeInfo {
  std::uint8_t code;
  std::string_view model;       // "KX-407"; empty when the code names no model
  std::uint8_t families;        // DeviceFamily bits
  std::uint8_t secondLetter;    // letter that selects the port rules
  StopExchange stop;
  // Board text of kx_info: "KX - " and four characters, either the instrument's own board id
  // (boardIdShown) or boardDigits. Codes with neither have no board text of their own.
  bool boardIdShown;
  std::string_view boardDigits;
  std::uint8_t linkBitsPerSample;  // bits the link carries per sample
  std::uint32_t fixedPortSpeed;    // the port runs at this speed whatever the baud asked (0: none)
  bool portDivisorRates;           // rates are the port speed over a divisor of the family's own
};

// The letter of the port rules every flagged family follows.
inline constexpr std::uint8_t kGroupedPortRules = 'Z';

// Named questions over the table; a byte that is no device code letter has none of the facts
// and 20 link bits per sample.
//
// The family bits of `code` (0 for a byte that is no device code letter).
std::uint8_t familiesOf(std::uint8_t code);
// The port-rule letter is that of the flagged families ('Z').
constexpr bool hasGroupedPortRules(std::uint8_t secondLetter) { return secondLetter == kGroupedPortRules; }
// T0, 91x and text families: a programmable scan clock and a downloaded scan list.
bool hasProgrammableClock(std::uint8_t code);
// Families stopped by the "T0" exchange (T0 and 91x).
bool stopsWithT0Exchange(std::uint8_t code);
// Bits per sample on the link for a code or port-rule letter.
std::uint32_t linkBitsPerSampleOf(std::uint8_t letter);
// The speed the family's port runs at whatever the baud asked, or 0.
std::uint32_t fixedPortSpeedOf(std::uint8_t letter);
// Rates are the port speed over a divisor of the family's own, not the baud over the link bits.
bool ratesFollowPortDivisor(std::uint8_t code);

// The entry of `code`, or nullptr for a byte that is no device code letter.
const DeviceCodeInfo* findDeviceCode(std::uint8_t code);

// --- Serial open mode word ---------------------------------------------------------------------
//   bits 0-7 COM port (0 = port 256), bits 8-14 code letter, bit 15 passive,
//   bits 16-31 baud request
inline constexpr std::uint32_t kModePassive = 0x8000;

constexpr unsigned modeWordPort(std::uint32_t mode) {
  const unsigned port = mode & 0xFF;
  return port == 0 ? 256 : port;
}
constexpr std::uint8_t modeWordCode(std::uint32_t mode) {
  return static_cast<std::uint8_t>((mode >> 8) & 0x7F);
}
constexpr bool modeWordPassive(std::uint32_t mode) { return (mode & kModePassive) != 0; }
constexpr std::uint16_t modeWordBaudRequest(std::uint32_t mode) {
  return static_cast<std::uint16_t>(mode >> 16);
}
constexpr std::uint32_t makeModeWord(unsigned port, std::uint8_t code, bool passive,
                                     std::uint16_t baudRequest) {
  return (port & 0xFF) | (static_cast<std::uint32_t>(code & 0x7F) << 8) |
         (passive ? kModePassive : 0) | (static_cast<std::uint32_t>(baudRequest) << 16);
}

// Baud codes of the parameter file and of the mode word's baud request: a rate in baud up to
// 57600, or 0xFFFF, 0xFFFE, 0xFFFD, 0xFFFC for 115200, 230400, 460800, 921600.
inline constexpr std::uint16_t kBaudCode115200 = 0xFFFF;
inline constexpr std::uint16_t kBaudCode230400 = 0xFFFE;
inline constexpr std::uint16_t kBaudCode460800 = 0xFFFD;
inline constexpr std::uint16_t kBaudCode921600 = 0xFFFC;

}  // namespace kx
