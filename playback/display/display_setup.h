// Changes of the display's arrangement: a new screen format, a new window height, and a new
// scale or offset of one channel, each carried through the strips, the raster scales, the
// display bitmaps and the pixels (the old trace taken off, the new one drawn).
#pragma once

#include <span>

#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "playback/display/display_view.h"

namespace kx::pb {

// The display's part of the view reset at file open, before the header's display fields are
// applied: header bytes 4-107 and the channel records cleared, slots 8-31 showing channels 8-31,
// compression 1 without whole-file columns, the cursor column at the centre with the limits at
// their ends, grid on, marks off, no lower pane, no rings, no selected slot (-1).
void ResetViewState(PlaybackDisplay& d, DataFileHeader& h, std::span<ChannelRecord> records, int& selectedSlot);

// Keeps the limit columns within the visible half widths (both back to the full width when they
// cross) and the cursor between them (at their midpoint when it lies outside).
void ClampLimitColumns(CursorState& c, int halfW);

// A taller strip area lowers the largest scale (GetMaxScale): each of the first `count`
// channels' scales above it comes down to it, sign kept, so that its pixel scale still fits and
// its trace spans the range the strip's labels give. True when a scale changed.
bool ClampScalesToStripArea(std::span<ChannelRecord> records, int count, int H);

// Strip layout and the raster scale and baseline of every channel (and the transform channel
// when slot 1 shows it) from the header and the channel records.
void ApplyStripScales(PlaybackDisplay& d, DataFileHeader& h, std::span<const ChannelRecord> records);

// Menu items 321-330 (index 0-9) or a user format (10 and above): the header's format fields,
// the strips, the scales, the client layout and scroll range, then the view drawn again at the
// cursor. A selected slot beyond the slot count becomes none (-1). 0, or 1 when the display
// could not be allocated (the out-of-memory path has reported it).
int SetScreenFormat(PlaybackDisplay& d, ui::DC& dc, DataFileHeader& h, std::span<const ChannelRecord> records,
                    int index, int& selectedSlot);

// After a size change: 0 when the strip area and the pane kept their heights; else the header's
// plot height word, the scales beyond the new largest one, the strips and scales, the selected
// slot and the display bitmaps are renewed and 1 is returned.
int ApplyWindowHeight(PlaybackDisplay& d, DataFileHeader& h, std::span<ChannelRecord> records,
                      int previousH, int previousPane, int& selectedSlot);

// In exclusive-or drawing, draws the channel's slots once more, which takes its trace off.
void RepaintChannel(PlaybackDisplay& d, ui::DC& dc, int channel);
// Repaints every slot that shows the channel (the transform channel is records + 1).
void RedrawChannelDisplay(PlaybackDisplay& d, ui::DC& dc, int channel);

// SetChannelScale with the pixels: the old trace off, the new one drawn. False when nothing
// changed.
bool ChangeChannelScale(PlaybackDisplay& d, ui::DC& dc, std::span<ChannelRecord> records, ScaleUndo& undo,
                        int channel, double scale, double offset);
// ShiftWaveform with the pixels, for the selected slot.
bool ShiftSelectedWaveform(PlaybackDisplay& d, ui::DC& dc, std::span<ChannelRecord> records, ScaleUndo& undo,
                           int selectedSlot, int pixels);

}  // namespace kx::pb
