// Digital Setup: direction (bit i = 1: line i is an input) and power-up default (bit i = 1: line
// i starts high) of an instrument's digital lines. Stand-alone loggers keep both bytes in memory
// (0x0610, 0x0611) and take them over on "G0"; other models take the direction with "d" + two
// hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devicemanager/logger/config_memory.h"

namespace kx::dm {

struct DigitalLayout {
  int directionLines = 4;
  int defaultLines = 4;
  bool row4Visible = false;       // line 4
  bool rows5to7Visible = false;   // lines 5 to 7
  bool bytesInMemory = false;     // 913, 915, 919: read and written in device memory
};
DigitalLayout DigitalLayoutFor(int modelCode);

// Whether lines 0 and 1 can be changed: on loggers after revision 2.05 they serve the remote
// storage and event inputs while those are on.
struct DigitalLineUse {
  bool line0Enabled = true;
  bool line1Enabled = true;
};
DigitalLineUse DigitalLineUseFor(int modelCode, const KX_913& config);

// A text memory reply for one word: its characters 2 and 3 as hexadecimal (throws
// ConversionError when they are not).
std::uint8_t DigitalByteFromReply(const std::string& reply);

// The state of one line's two buttons after ShowDirections / ShowDefaults: which is checked.
enum class LineButton { none, set, clear };  // set: "Input"/"High", clear: "Output"/"Low"
std::vector<LineButton> ShowDirections(std::uint8_t bits, int modelCode, const KX_913& config);
std::vector<LineButton> ShowDefaults(std::uint8_t bits, int modelCode);

// What "OK" sends: memory writes then commands, in order.
struct DigitalSetupActions {
  std::vector<MemoryWrite> writes;
  std::vector<std::string> commands;
};
DigitalSetupActions DigitalSetupOk(int modelCode, std::uint8_t direction, std::uint8_t defaults);

inline constexpr char kDigitalSetupDone[] = "Digital I/O Configuration successfully completed.";

}  // namespace kx::dm
