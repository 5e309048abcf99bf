// The typed channel field of the per-channel dialogs: a channel number ("5"), or a multiplexer
// letter and a number ("A1"), counted from the numbering base (1, or 0 when header word 100
// bit 9 is set). P = 16 << the multiplexer shift channels per letter; the letters are A-H
// (index 0-7), J-N (8-12), P and Q (13, 14).
//
//   text (base 1, P = 16, 32 inputs)   result
//   "5"                                4
//   "a1"                               16 (letter A, first input: (0 + 1) x 16 + 1 - 1)
//   "A"                                -2 incomplete
//   "A1x", "17", "0", "I1", "B1"       -1 invalid (B1 = 32 is beyond 32 inputs)
#pragma once

#include <string>
#include <string_view>

#include "acquisition/device/device_groups.h"

namespace kx::acq {

inline constexpr int kChannelInvalid = -1;
inline constexpr int kChannelIncomplete = -2;

struct ChannelFieldRules {
  unsigned base = 1;        // 0 or 1
  unsigned muxShift = 0;    // P = 16 << muxShift
  unsigned analogCount = 16;
  DeviceGroups groups;
};

// The channel index of a typed text (at most its first 3 characters count), -1 invalid or
// -2 incomplete.
int ParseChannelText(std::string_view text, const ChannelFieldRules& rules);

// The field text of a channel: its number counted from the base, with the multiplexer letter
// from the first multiplexer on ("5", "A1").
std::string ChannelFieldText(int channel, const ChannelFieldRules& rules);

// The number typed (behind a letter, if any); 0 when there is none. A field is complete when no
// further digit could follow: the number is above a dialog's limit / 10.
unsigned TypedChannelNumber(std::string_view text);

}  // namespace kx::acq
