// Device groups: the configured device code letter turned into the group flags the whole program
// tests, and the working letter ('Z' for every letter that belongs to a group).
//
//   letter  groups
//   '-'     standardStream                         (baud code forced to 4800)
//   '^'     standardStream
//   '6'     selectableModel, standardStream
//   '2'     gainPairs                              (featureFlagA set)
//   '3'     letter3Device
//   '_'     letterUnderscoreDevice
//   '0'     t0Protocol, t0ZeroRule, extendedInputs, standardStream
//   ':'     t0Protocol, extendedInputs, standardStream
//   '1'     t0Protocol, t0ZeroRule, usbTextList, extendedInputs, standardStream
//   '7'     t0Protocol, usbTextList, usb7, extendedInputs, standardStream
//   'G'     series91x, extendedInputs, standardStream
//   'H'     series91x, letterH, extendedInputs, standardStream (configured letter becomes 'G')
//   'I'     series91x, letterI, extendedInputs, standardStream
//   others  none; the working letter keeps the letter ('F', 'P', 'd', 'Z', 0x14, 0x1E, 4, 5 ...)
#pragma once

#include <cstdint>

namespace kx::acq {

struct DeviceGroups {
  bool standardStream = false;
  bool selectableModel = false;
  bool gainPairs = false;
  bool letter3Device = false;
  bool letterUnderscoreDevice = false;
  bool t0Protocol = false;
  bool t0ZeroRule = false;
  bool usbTextList = false;
  bool usb7 = false;
  bool extendedInputs = false;
  bool series91x = false;
  bool letterH = false;
  bool letterI = false;

  // The families told their burst divisor with the scan list (text lists, T0, 91x): a list
  // divisor of 0x8000 is for them the divisor 32768, never the one that stands for 0.
  bool toldDivisorWithList() const { return t0Protocol || series91x || usbTextList; }

  bool any() const {
    return standardStream || selectableModel || gainPairs || letter3Device ||
           letterUnderscoreDevice || t0Protocol || series91x;
  }
};

inline constexpr std::uint8_t kWorkingLetterGrouped = 'Z';

struct DeviceLetters {
  std::uint8_t configuredLetter = 0;  // as kept for the run ('H' becomes 'G')
  std::uint8_t workingLetter = 0;     // 'Z' for grouped letters
  DeviceGroups groups;
  bool featureFlagA = false;          // set by the letter '2'
};

// Letter 'F' (KX-458): four channels, a burst divisor of its own and rates from its port speed.
inline bool IsFFamily(std::uint8_t letter) { return letter == 'F'; }

// Letter 'd': a chain of modules the server finds and reads; the channels, their rates and
// their calibration come from the modules.
inline bool IsModuleChain(std::uint8_t letter) { return letter == 'd'; }

// Letters 'F' and 'd': the instrument streams on its own once the server starts it (START_FD)
// and stops when told (STOP_FD); no scan list is downloaded to it.
inline bool StreamsOnItsOwn(std::uint8_t letter) { return IsFFamily(letter) || IsModuleChain(letter); }

// Working letters 'Z' and 'F': each scan holds the channels of the program's own list, so channel
// numbers are checked against the device's inputs and the ring holds whole scans.
inline bool ScansTheChannelList(std::uint8_t workingLetter) {
  return workingLetter == kWorkingLetterGrouped || IsFFamily(workingLetter);
}

// Working letter 'Z': each channel has an input range of its own (bipolar ranges flagged in the
// scan code).
inline bool RangesPerChannel(std::uint8_t workingLetter) { return workingLetter == kWorkingLetterGrouped; }

// Letters '-', '1' and '7': the instrument reports a serial number of its own (shown in the
// title), its model is fixed (the identification never re-types it) and its remote modes are
// never exclusive.
inline bool ReportsItsSerialNumber(std::uint8_t letter) { return letter == '-' || letter == '1' || letter == '7'; }

// Letter '1': its fastest burst divisor is kept in the parameter file (the rate's lower limit).
inline bool KeepsMaxBurstDivisor(std::uint8_t letter) { return letter == '1'; }

// The text-list group without the '7' extension (letter '1').
inline bool PlainTextList(const DeviceGroups& g) { return g.usbTextList && !g.usb7; }

// The T0 letters without the zero rule (':', '7') and the 91x letters but 'I': each channel's
// gain is chosen from the device's list.
inline bool SelectsGainsPerChannel(const DeviceGroups& g) {
  return (g.t0Protocol && !g.t0ZeroRule) || (g.series91x && !g.letterI);
}

// The module chain and the plain text list: the sample rate is given per channel.
inline bool RatePerChannel(std::uint8_t letter, const DeviceGroups& g) { return IsModuleChain(letter) || PlainTextList(g); }

// The grouped letters without a scan clock, and 'Z' itself ('^', '6', '2', '3', '_', 'Z'): they
// stream at their line's whole speed, which the server sets with the instrument's raw speed codes
// (9600, 4800 or 2400 only). Letter '-' streams so too, but the server leaves its port as it
// finds it; its speed is counted as 4800 whatever is asked.
inline bool StreamsAtLineSpeed(std::uint8_t configuredLetter, std::uint8_t workingLetter,
                               const DeviceGroups& g) {
  return workingLetter == kWorkingLetterGrouped && configuredLetter != '-' && !g.t0Protocol && !g.series91x;
}

// Working letters whose channels are chosen with the Channels command: the grouped letters and
// the instruments that stream on their own.
inline bool TakesChannelsCommand(std::uint8_t workingLetter) {
  return workingLetter == kWorkingLetterGrouped || StreamsOnItsOwn(workingLetter);
}

// Bits the link carries per sample for the letters without a rate rule of their own: 24 for
// 'P' and 0x1E, 32 for 0x14, 20 for the rest.
inline std::uint32_t LinkBitsPerSample(std::uint8_t letter) {
  if (letter == 'P' || letter == 0x1E) return 24;
  return letter == 0x14 ? 32 : 20;
}

// The groups and letters of a configured device code letter.
DeviceLetters ClassifyDeviceLetter(std::uint8_t configuredLetter);

}  // namespace kx::acq
