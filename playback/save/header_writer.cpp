// Header image writing and the display state stored in it.
#include "playback/save/header_writer.h"

#include <algorithm>

#include "playback/file/file_access.h"
#include "playback/file/side_files.h"

namespace kx::pb {

// Packs a view's display state into a header image in memory and writes images to disk, using two
// file helpers that succeed only when the whole operation did. CloseViewedFile changes the state's
// own image and ImageWithView a copy, both through PackView. Neither writes to the file, so a view
// must be packed before the image goes to WriteHeaderAndRecords.
bool WriteFileAt(plat::File& file, std::uint64_t offset, const void* bytes, std::size_t count) {
  if (file.seek(static_cast<std::int64_t>(offset)) < 0) return false;
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  while (count > 0) {
    // One write's count is a DWORD, so a large block goes out in pieces of at most 1 GiB. A short
    // write moves on by what was done; one that takes nothing fails, or the loop would not end.
    const std::size_t piece = std::min<std::size_t>(count, 0x40000000u);
    plat::DWORD done = 0;
    if (!file.write(at, static_cast<plat::DWORD>(piece), &done) || done == 0) return false;
    at += done;
    count -= done;
  }
  return true;
}

bool CutFileAt(plat::File& file, std::uint64_t length) {
  return file.seek(static_cast<std::int64_t>(length)) >= 0 && file.setEnd();
}

void KeepLoneStartMark(std::vector<EventMarkEntry>& entries, std::uint32_t annotationBytes, std::string& pool) {
  if (entries.size() != 2 || entries[0] != 0) return;
  // The reference takes the pool's size before the terminator is added, so it points at the new
  // empty text.
  entries.push_back(trailerCommentReference(annotationBytes, static_cast<std::uint32_t>(pool.size())));
  pool.push_back('\0');
}

int WriteHeaderAndRecords(plat::File& handle, std::vector<std::uint8_t>& image, unsigned count) {
  image[4] = kChannelTableOffset;
  image[5] = kChannelRecordSize;
  const std::size_t end = DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * static_cast<std::size_t>(count);
  // Two records end at 110 + 72 = 182, so 178 bytes are written and the file's first four stay as
  // they are.
  if (end > image.size()) return 1;
  return WriteFileAt(handle, 4, image.data() + 4, end - 4) ? 0 : 1;
}

namespace {

// Packs `v` into `image`, a copy of the state's header image or that image itself.
void PackView(std::vector<std::uint8_t>& image, const OpenFileState& state, const SavedView& v) {
  const auto field = [&](std::size_t at) { return loadLe<std::uint16_t>(image, at).value_or(0); };
  if (v.plotWidth >= 16) storeLe<std::uint16_t>(image, 20, v.plotWidth);
  // One signed field holds both scales: compression 5 is stored as 5, expansion 4 as -4 whatever
  // the compression.
  storeLe<std::int32_t>(image, 44, v.expansion == 1 ? v.compression : -v.expansion);
  storeLe<std::uint32_t>(image, 48, v.cursorScan);
  storeLe<std::uint32_t>(image, 52, v.markerScan);
  const std::int16_t half = v.halfWidth;
  storeLe<std::int16_t>(image, 22, v.cursorColumn);
  // Both limits are held to the visible columns: a half width of 100 allows -100 to 99.
  storeLe<std::int16_t>(image, 60, std::max<std::int16_t>(v.leftLimit, static_cast<std::int16_t>(-half)));
  storeLe<std::int16_t>(image, 62, std::min<std::int16_t>(v.rightLimit, static_cast<std::int16_t>(half - 1)));
  std::uint8_t options = v.displayOptions & ~kDisplayScrollLockArrows;
  if (v.scrollLockOn) options |= kDisplayScrollLockArrows;
  image[64] = options;
  const std::uint8_t kept = EditionOf(state).keptDisplayBits65(state);
  image[65] = static_cast<std::uint8_t>((v.displayOptions2 & ~kept) | (image[65] & kept));
  image[66] = v.selectedWaveform;
  image[67] = v.paletteOptions;
  // Only bits 10 to 13 are replaced: live mode 2 and marker mode 1 give 0x0800 | 0x1000.
  std::uint16_t flags = field(100) & ~0x3C00u;
  flags |= static_cast<std::uint16_t>((v.liveDisplayMode & 3) << 10 | (v.markerDisplayMode & 3) << 12);
  SpectrumHeaderWords words{flags, field(102), field(104)};
  SpectrumSettings spectrum = v.spectrum;
  if (v.xyPane == 0) spectrum.shown = false;  // a spectrum lives in the lower pane
  PackSpectrumSettings(spectrum, words);
  storeLe<std::uint16_t>(image, 100, words.word100);
  storeLe<std::uint16_t>(image, 102, words.word102);
  storeLe<std::uint16_t>(image, 104, words.word104);
  std::uint16_t storage = field(108) & ~0x00FFu;
  storage |= static_cast<std::uint16_t>(v.xyPane & 0x3F);
  // A pane of 8 with limit 2 makes the low byte 0x88; without a pane it is 0 and the limit is not
  // stored.
  if (v.xyPane != 0) storage |= static_cast<std::uint16_t>((v.activeLimit & 3) << 6);
  storeLe<std::uint16_t>(image, 108, storage);
}

}  // namespace

int CloseViewedFile(OpenFileState& state, const SavedView* view, bool keep) {
  int result = 1;
  // A file still being written has no trailer yet to read its annotations from.
  if (!keep && !EditionOf(state).stillBeingWritten(state)) {
    std::uint16_t annotationBytes = 0;
    HeldForAccess held(state);
    // On a short read the image keeps its earlier count.
    if (ReadAt(state.fileHandle, 16, &annotationBytes, 2) == 2) state.setField<std::uint16_t>(16, annotationBytes);
    CloseSideFiles(state);
    result = ReadAnnotationText(state, true);
  }
  if (view) PackView(state.image, state, *view);
  return result;
}

std::vector<std::uint8_t> ImageWithView(const OpenFileState& state, const SavedView& view) {
  std::vector<std::uint8_t> image = state.image;
  if (image.size() >= DATA_FILE_HEADER_BYTES) PackView(image, state, view);
  return image;
}

std::size_t StripFileExtension(std::size_t length, const std::string& name) {
  const std::size_t separator = name.find_last_of("\\/");
  const std::size_t dot = name.rfind('.');
  // A dot in a folder name is no extension: "data.1\run" returns `length`, "data.1\run.dat"
  // returns 10.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return length;
  return dot;
}

}  // namespace kx::pb
