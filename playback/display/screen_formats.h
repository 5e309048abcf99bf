// Screen formats, strip geometry and channel scaling: the table of the View Format Screen items,
// the strip rows of every slot, the masks of the channels shown, and each channel's display
// scale and offset with their clamps and the pixel scale and baseline the raster uses.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>

#include "common/channel_record.h"
#include "common/data_file_header.h"

namespace kx::pb {

inline constexpr int kMaxSlots = 32;
inline constexpr int kMaxChannels = 256;
using ChannelMask = std::bitset<kMaxChannels>;

struct ScreenFormat {
  std::uint8_t waveformsPerStrip;
  std::uint8_t multiplier;
  std::uint8_t strips;
};
// Items 321-330 (index 0-9).
const std::array<ScreenFormat, 10>& ScreenFormatTable();
// 0 for no waveforms; 2k - (overlapped ? 1 : 0) for 2^k waveforms; else a user-format index.
int GetScreenFormatIndex(int waveforms, bool overlapped);

struct Strip {
  int top = 0;
  int bottom = 0;
  int centre = 0;
};

struct StripLayout {
  int strips = 1;
  int stripHeight = 0;  // h
  int slots = 1;
  bool overlapped = false;
  std::array<Strip, kMaxSlots> strip{};
  std::array<int, kMaxSlots> slotChannel{};  // channel of each slot (>= N: empty)
  int channels = 0;                          // N
  int records = 0;                           // R
  bool transformInSlot1 = false;
  ChannelMask shown, evenSlots, oddSlots;
  std::uint32_t allSlotsMask = 1;
  int formatIndex = 0;  // the checked format item's index

  int stripOfSlot(int slot) const { return overlapped ? slot / 2 : slot; }
  // The channel a slot draws from the rings (the transform channel's ring index is N).
  bool slotEmpty(int slot) const;
};

// Strip count reduced until each strip holds two text lines plus 2 pixels (written back to the
// header's byte 26), then the strips' rows, the slots' channels and the masks.
void ComputeStripLayout(StripLayout& s, DataFileHeader& h, int H, int textHeight, int channels,
                        int records);
void BuildVisibleChannelMasks(StripLayout& s);
// The header's format fields for a format index: 0-9 from the table (grid division and byte 27
// kept), 10 and above a user format of (index - 10) / 2 waveforms, overlapped for even indices.
void ApplyScreenFormatIndex(DataFileHeader& h, int index);

// Per-channel raster scale (h x display scale) and baseline (offset x 32768, with the
// half-division term for odd strip heights).
struct ChannelScales {
  std::array<std::int16_t, kMaxChannels + 1> pixelScale{};
  std::array<std::int16_t, kMaxChannels + 1> baselineOffset{};
};

// The channel of the selected slot (N for the transform channel), or -1 for none or an empty slot.
int GetSelectedChannel(const StripLayout& s, int selectedSlot);
// Strip height x the channel's display scale.
double GetStripPixelScale(const StripLayout& s, const ChannelRecord& record);

int RoundFloat(double x);
double GetMaxScale(int H);
double ClampChannelScale(double x, int H);
// Grow (doubled, only while the magnitude stays within GetMaxScale) and Shrink (halved, only
// while it stays at least 0.2) of a display scale; none when the step is refused.
std::optional<double> DoubledOrHalvedScale(double scale, bool grow, int H);
void SetStripDivisions(ChannelScales& c, int pixelScale, int channel);
void SetStripBaseline(ChannelScales& c, int value, int channel, int stripHeight);

// The last scale change, for Undo.
struct ScaleUndo {
  int channel = -1;
  float scale = 0;
  float offset = 0;
};

// Clamps and stores a channel's scale and offset; false (nothing changed) when both equal the
// stored pair. Records the old pair in `undo` and updates the raster scale and baseline.
bool SetChannelScale(ChannelRecord& record, ChannelScales& c, ScaleUndo& undo, int channel,
                     double scale, double offset, int H, int stripHeight);
// Moves the selected slot's channel by pixel rows (-10, -1, 1, 10); false for an empty slot or
// when the clamped offset does not change.
bool ShiftWaveform(std::span<ChannelRecord> records, ChannelScales& c, ScaleUndo& undo,
                   const StripLayout& s, int selectedSlot, int pixels);

}  // namespace kx::pb
