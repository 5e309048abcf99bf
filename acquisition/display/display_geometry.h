// Geometry of the live display: the window's text lines, label columns and plot; the screen
// formats of the Format Screen menu as the data-file header stores them; the strips of the
// plot; and which channel each waveform shows.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "common/data_file_header.h"

namespace kx::acq {

inline constexpr int kMaxWaveforms = 32;
inline constexpr int kMaxStrips = 16;
inline constexpr unsigned kFormatCommandFirst = 321;  // "1 Waveform"; 321 + index
inline constexpr unsigned kUserFormatCommand = 331;   // user-specified format (codes >= 10)
inline constexpr int kDefaultFormatIndex = 2;

// Rectangles of the main window, in pixels (recomputed with the client area, fonts and format).
struct PlotLayout {
  int charWidth = 0;
  int charHeight = 0;
  int labelWidth = 0;       // left label column; the plot starts at x = labelWidth
  int plotTop = 0;          // two text lines above the plot
  int plotHeight = 0;       // client height less three text lines
  int plotRegionWidth = 0;  // plot and right label column
  int rightLabelWidth = 0;  // labelWidth when two waveforms share a strip
  int plotWidth = 0;
  int clientRight = 0;
  int clientBottom = 0;
};

// widestChar is the font's widest character; waveformsPerStrip 1 or 2.
PlotLayout LayoutPlotArea(int clientRight, int clientBottom, int charWidth, int charHeight,
                          int widestChar, int waveformsPerStrip);
// The plot width the header keeps (word 20): 0 when below 16 (then it is not stored).
int SavedPlotWidth(const PlotLayout& layout, int waveformsPerStrip);

struct ScreenFormat {
  std::string_view menuText;
  std::uint8_t waveformsPerStrip;
  std::uint8_t strips;
};
inline constexpr std::array<ScreenFormat, 10> kScreenFormats{{
    {"1 Waveform", 1, 1},
    {"2 Waveforms, overlapped", 2, 1},
    {"2 Waveforms", 1, 2},
    {"4 Waveforms, overlapped", 2, 2},
    {"4 Waveforms", 1, 4},
    {"8 Waveforms, overlapped", 2, 4},
    {"8 Waveforms", 1, 8},
    {"16 Waveforms, overlapped", 2, 8},
    {"16 Waveforms", 1, 16},
    {"32 Waveforms, overlapped", 2, 16},
}};

// Writes a format index (0-9) or user code (>= 10) into header bytes 24-26; byte 27 (the
// channel-naming style) is never touched. Negative values are ignored.
void StoreScreenFormat(DataFileHeader& header, int indexOrCode);
// User code for a total of waveforms: 10 + 2 x total + (1 when not overlapped).
constexpr int UserFormatCode(int totalWaveforms, bool overlapped) {
  return 10 + 2 * totalWaveforms + (overlapped ? 0 : 1);
}
// The menu's format code for what is actually shown (powers of two map onto the table).
int FormatCodeFor(int totalWaveforms, bool overlapped);

struct Strip {
  int top = 0;
  int bottom = 0;
  int middle = 0;
};

// Strips and waveforms of the current format (SetChannelsPerScreen).
struct WaveformLayout {
  int waveformsPerStrip = 1;
  int strips = 1;
  int stripHeight = 0;
  int waveformCount = 1;
  int formatCode = 0;              // item 321 + code, or 331 for codes >= 10
  std::uint32_t waveformMask = 1;  // low waveformCount bits
  std::array<Strip, kMaxStrips> strip{};

  bool overlapped() const { return waveformsPerStrip == 2; }
  int stripOf(int waveform) const { return overlapped() ? waveform / 2 : waveform; }
  // The second (right-labelled) waveform of its strip.
  bool isSecond(int waveform) const { return overlapped() && (waveform & 1); }
};

// Row extents of the strips of a plot: top(s) = s(H-1)/n + 1, height (H-1)/n.
void ComputeStrips(WaveformLayout& layout, int plotHeight);

// The waveforms the header's format shows: slot multiplier x waveforms per strip x strips.
int FormatWaveformCount(const DataFileHeader& header);
// Makes the header's screen format and compression word ones that every reader of the file
// accepts, keeping what they mean to the display: byte 24 other than 1 or 2 becomes 1, byte 25's
// slot multiplier becomes 1 (the grid bits stay), byte 26 lies in 1-16 with at most 32
// waveforms, and a compression word of 0 or -1 becomes 1 (an expansion above 10 becomes 10).
void NormalizeScreenFormat(DataFileHeader& header);
// The plot's size as the header keeps it (words 18 and 20): the height minus 1 when the plot is
// higher than 1 row, the width when it is at least 16; otherwise the words stay.
void StorePlotSize(DataFileHeader& header, const PlotLayout& layout);
// The client area that lays out the plot the header keeps (the reverse of StorePlotSize): its
// width plus one label column (two with two waveforms per strip), its height plus 1 and three
// text lines; nothing when the header keeps no plot size.
std::optional<std::pair<int, int>> ClientSizeForPlot(const DataFileHeader& header, int charHeight, int widestChar);
// Reads the format from the header, drops strips (storing the reduced count back into byte 26)
// while a strip would be lower than two text lines plus 2 rows, and derives the rest.
WaveformLayout SetChannelsPerScreen(DataFileHeader& header, int plotHeight, int charHeight);

using ChannelSet = std::bitset<256>;
using WaveformChannels = std::array<int, kMaxWaveforms>;  // channel 0-255, or -1

struct ShownChannels {
  ChannelSet any, even, odd;  // even/odd only in overlapped formats
};
ShownChannels BuildChannelSets(const WaveformChannels& channels, const WaveformLayout& layout);

// Waveform k shows channel c; the following waveforms the next enabled channels after it, the
// earlier ones the enabled channels before it (channel numbers wrap around 0-255).
void AssignWaveformChannels(WaveformChannels& channels, int waveformCount, int k, int c,
                            const ChannelSet& enabled);

}  // namespace kx::acq
