// Digital Input Inversions (DIGINVBOX) of a channel plotted as bit rows: DI0 to DI7 show and set
// bits 8 to 15 of the channel's inversion word.
#pragma once

#include <cstdint>
#include <string>

#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr int kFirstInversionBox = 3800;  // DI0; DI7 is 3807

// The word OK builds from the eight boxes: bit 8 + k for DIk, bits 0-7 clear.
std::uint16_t InversionWord(const bool (&checked)[8]);

// 1 with the new word, 0 when cancelled (the word is kept).
ui::INT_PTR RunDigitalInversionDialog(ui::HWND owner, const std::string& channelName, std::uint16_t& word);

}  // namespace kx::acq
