// The device group table.
#include "acquisition/device/device_groups.h"

namespace kx::acq {

// Maps one configured letter to its group flags through a switch, with two lambdas for the flags a
// family shares, and then derives the working letter from the finished flags.
DeviceLetters ClassifyDeviceLetter(std::uint8_t letter) {
  DeviceLetters d;
  d.configuredLetter = letter;
  DeviceGroups& g = d.groups;
  const auto t0Family = [&g](bool zeroRule) {
    g.t0Protocol = true;
    g.t0ZeroRule = zeroRule;
    g.extendedInputs = true;
    g.standardStream = true;
  };
  const auto series91x = [&g] {
    g.series91x = true;
    g.extendedInputs = true;
    g.standardStream = true;
  };
  switch (letter) {
    case '-':
    case '^': g.standardStream = true; break;
    case '6': g.selectableModel = g.standardStream = true; break;
    case '2':
      g.gainPairs = true;
      d.featureFlagA = true;
      break;
    case '3': g.letter3Device = true; break;
    case '_': g.letterUnderscoreDevice = true; break;
    case '0': t0Family(true); break;
    case ':': t0Family(false); break;
    case '1':
      t0Family(true);
      g.usbTextList = true;
      break;
    case '7':
      t0Family(false);
      g.usbTextList = g.usb7 = true;
      break;
    case 'G': series91x(); break;
    case 'H':
      series91x();
      g.letterH = true;
      d.configuredLetter = 'G';
      break;
    case 'I':
      series91x();
      g.letterI = true;
      break;
    default: break;
  }
  // This must follow the switch, since any() reads the flags. It ignores usbTextList,
  // extendedInputs and some others, which is enough because the cases that set them also set
  // t0Protocol or series91x.
  d.workingLetter = g.any() ? kWorkingLetterGrouped : letter;
  return d;
}

}  // namespace kx::acq
