// Writing a data file's header back: the fixed part and channel records from the header image
// (WriteHeaderAndRecords), the end mark, and the packing of the display state into the image
// (CloseViewedFile) so that the next open shows the same view. Also the whole-write and cut
// helpers every writer of this library uses (a write counts only when all its bytes were
// written), and the trailer rule that keeps a lone mark at scan 0 a mark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_trailer.h"
#include "playback/file/open_file_state.h"
#include "playback/spectrum/spectrum_settings.h"

namespace kx::pb {

// The display state the window hands in to be stored in the header (what it shows now).
struct SavedView {
  std::int32_t compression = 1;  // K
  std::int32_t expansion = 1;    // E
  std::uint32_t cursorScan = 0, markerScan = 0;
  // The cursor, left and right limit columns to store (the XY pane's, or the view's not shown),
  // relative to the screen centre, and half the visible columns.
  std::int16_t cursorColumn = 0, leftLimit = 0, rightLimit = 0, halfWidth = 0;
  std::uint8_t displayOptions = 0, displayOptions2 = 0, selectedWaveform = 0, paletteOptions = 0;
  bool scrollLockOn = false;  // byte 64 bit 6
  unsigned liveDisplayMode = 0, markerDisplayMode = 0;
  // The spectrum's settings (words 100, 102 and 104); a spectrum counts only with a lower pane.
  SpectrumSettings spectrum;
  unsigned xyPane = 0;         // the lower pane's size in sixteenths; 0: none
  unsigned activeLimit = 0;    // 0..2, with a lower pane
  // The waveform area's width in pixels (word 20); below 16 the header's own is kept.
  std::uint16_t plotWidth = 0;
};

// Writes `count` bytes at `offset`; false unless all were written.
bool WriteFileAt(plat::File& file, std::uint64_t offset, const void* bytes, std::size_t count);
// Sets the end of the file at `length`.
bool CutFileAt(plat::File& file, std::uint64_t length);

// Trailer entries whose only mark is a stamped one at scan 0 without a comment are eight bytes
// that every reader takes as the file's time base, not as a mark: an empty comment (appended to
// `pool`, referred to after the annotation block of `annotationBytes`) keeps the mark a mark,
// also through an append and the next close.
void KeepLoneStartMark(std::vector<EventMarkEntry>& entries, std::uint32_t annotationBytes, std::string& pool);

// Sets the image's channel-table offset and record size to 110 and 36 and writes bytes 4-109 and
// `count` channel records in one write at offset 4: 0, or 1 on a failure.
int WriteHeaderAndRecords(plat::File& handle, std::vector<std::uint8_t>& image, unsigned count);

// Packs `view` (when given) into the header image (the bits of byte 65 the edition keeps stay).
// For a file no longer being written (as its edition says) and `keep` clear it first re-reads
// annotationBytes from the file, closes the side files and re-reads the annotation text from the
// trailer: that read's result; 1 with `keep` set or a file still being written.
int CloseViewedFile(OpenFileState& state, const SavedView* view, bool keep);

// The header image a save would write with `view` packed into it; the state's image is left as
// it is.
std::vector<std::uint8_t> ImageWithView(const OpenFileState& state, const SavedView& view);

// The dot's index of the name's extension (the last dot after the last backslash or slash), or
// `length` when there is none.
std::size_t StripFileExtension(std::size_t length, const std::string& name);

}  // namespace kx::pb
