// Save Cal, Transfer Calibration, Restore all EU and the calibration file.
#include "playback/save/calibration_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/file.h"
#include "platform/staged_copy.h"
#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/save/header_writer.h"
#include "playback/save/save_strings.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::pb {
namespace {

constexpr std::size_t kMaxRecordBytes = CHANNEL_RECORD_BYTES * kReaderMaxRecords;      // 9144
// 20 units over 32768 counts, written with the tag "Volt" and intercept 0 for entries that no
// visible channel fills.
constexpr double kOlderDefaultSlope = 20.0 / 32768.0;

// Points into the header image itself, so a write through it changes the viewed file's state at
// once. Records lie one after another behind the fixed header.
std::uint8_t* RecordBytes(OpenFileState& state, unsigned i) {
  return state.image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * i;
}

// Gives a copy: a change to it takes effect only once StoreRecord puts it back.
ChannelRecord RecordOf(const OpenFileState& state, unsigned i) { return state.record(i); }

void StoreRecord(OpenFileState& state, unsigned i, const ChannelRecord& r) {
  std::memcpy(RecordBytes(state, i), &r, sizeof r);
}

// The first 30 bytes of the N records of a data file `source`: nothing after its message.
std::optional<std::vector<std::uint8_t>> ReadSourceRecords(OpenFileState& state, plat::File& source,
                                                           const std::string& name, unsigned& count) {
  // Bytes 0 and 1 hold the channel count, byte 4 the place of the record table and bytes 6 and 7
  // the header size, low byte first.
  std::uint8_t first[8] = {};
  if (ReadAt(source, 0, first, 8) != 8) {
    MessageByIdWithText(state.owner, PbString::cannotRead, name);
    return std::nullopt;
  }
  const unsigned tableOffset = first[4];
  const unsigned headerSize = first[6] | (first[7] << 8);
  // Testing the lower bound first keeps the unsigned subtraction from wrapping. The upper bound
  // ensures that the table read below fits the buffer, which has that size.
  if (headerSize < headerSizeFor(0) || headerSize - headerSizeFor(0) > kMaxRecordBytes) {
    MessageByIdWithText(state.owner, PbString::cannotRead, name);
    return std::nullopt;
  }
  std::vector<std::uint8_t> records;
  try {
    records.resize(kMaxRecordBytes);
  } catch (const std::bad_alloc&) {
    MessageById(state.owner, SaveText::noMemoryToTransfer);
    return std::nullopt;
  }
  const std::size_t bytes = headerSize - headerSizeFor(0);
  std::uint16_t mark = 0;
  if (ReadAt(source, tableOffset, records.data(), bytes) != static_cast<std::int64_t>(bytes) ||
      ReadAt(source, tableOffset + bytes, &mark, 2) != 2) {
    MessageByIdWithText(state.owner, PbString::cannotRead, name);
    return std::nullopt;
  }
  // The end mark must stand directly behind the records. A file that can be read but lacks it
  // there has another header layout and gets its own message.
  if (mark != HEADER_END_MARK) {
    MessageById(state.owner, SaveText::notNewHeader);
    return std::nullopt;
  }
  const unsigned sourceRecords = static_cast<unsigned>(bytes / CHANNEL_RECORD_BYTES);
  // Only the low five bits of the word are the channel count in a small header, the low eight in a
  // larger one: 0x0125 means 5 channels in the first and 37 in the second.
  const unsigned channels = (first[0] | (first[1] << 8)) & (sourceRecords <= kSmallHeaderRecords ? 0x1F : 0xFF);
  // The smallest of the three counts, so the caller neither takes records that were not read nor
  // writes past the viewed file's channels: 8 source channels and N = 4 give 4.
  count = std::min({channels, state.N, sourceRecords});
  return records;
}

}  // namespace

// The count may exceed the number of channels that have points; the surplus is ignored. Transfer
// Calibration calls this so that points kept for a replaced calibration don't outlive it.
void CalibrationState::forgetPoints(unsigned count) {
  for (std::size_t i = 0; i < std::min<std::size_t>(count, points.size()); ++i) points[i].forgetPoints();
}

void FillCalFileEntry(CalibrationFileImage& image, unsigned entry, const ChannelRecord& record) {
  if (entry >= kCalibrationFileEntries) return;
  std::memcpy(image.tags[entry].data(), record.unitTag, kCalibrationTagBytes);
  image.slopes[entry] = record.calSlope;
  image.intercepts[entry] = record.calIntercept;
}

void ApplyChannelDisplayLimits(OpenFileState& state, unsigned count, const CalibrationHooks& hooks) {
  for (unsigned i = 0; i < std::min(count, state.N); ++i) {
    ChannelRecord r = RecordOf(state, i);
    // std::clamp needs a lower limit no greater than the upper one, hence the inner max: a hook
    // that allows only 0.1 still yields 0.2. The limit works on the size alone and the sign is put
    // back afterwards, so an inverted strip at -0.05 becomes -0.2 and stays inverted.
    const double size = std::clamp<double>(std::fabs(r.displayScale), 0.2, std::max(0.2, hooks.maxScale(i)));
    r.displayScale = static_cast<float>(r.displayScale < 0 ? -size : size);
    r.displayOffset = std::clamp(r.displayOffset, -0.5f, 0.5f);
    // Stored before the hook runs, so that a hook looking at the record finds the limited values.
    StoreRecord(state, i, r);
    hooks.afterDisplayLimits(i);
  }
}

// With a new header the calibration goes into the data file's own records; with an older one it
// goes to a separate calibration file called `name`. A result of 1 means that nothing is left to
// do, which includes a new-header file without changes or with only the visible channels asked
// for. Failed writes give 0 and leave calibrationChanged set, so a later save can try again.
int SaveCalibration(OpenFileState& state, CalibrationState& calibration, const std::string& name,
                    const CalibrationView& view) {
  if (state.newHeader) {
    if (!calibration.calibrationChanged || view.visibleChannelsOnly) return 1;
    // The mode is remembered because it decides at the end whether the file goes back to
    // read-only. The validity is noted before the handle is closed and opened again for writing.
    const std::uint32_t remembered = state.accessMode;
    if (remembered != kModeDenyWriteWrite) {
      state.fileValidBeforeWrite = state.fileValid;
      if (state.openRecord.fixedDisk) CloseHandle(state);
      ReopenDataFile(state, kModeDenyWriteWrite);
      if (state.accessMode != kModeDenyWriteWrite) return 0;
    }
    // The records as the file holds them, each with its calibration part replaced, go back in one
    // write: a program stopped during the save leaves every channel's old calibration or every
    // channel's new one, never some of each.
    const unsigned tableOffset = state.image[4], recordSize = state.image[5];
    // The last record counts only with its calibration part: N = 4 gives three whole records and
    // that part. Without the test for 0 the unsigned N - 1 would wrap.
    std::vector<std::uint8_t> table(state.N ? recordSize * (state.N - 1) + kCalibrationBytesInRecord : 0);
    bool written = ReadAt(state.fileHandle, tableOffset, table.data(), table.size()) == static_cast<std::int64_t>(table.size());
    if (written) {
      // The file's records are recordSize apart, those in memory CHANNEL_RECORD_BYTES. Whatever
      // lies behind the calibration part goes back as it was read, even where the image in memory
      // differs.
      for (unsigned i = 0; i < state.N; ++i)
        std::memcpy(table.data() + std::size_t{recordSize} * i, RecordBytes(state, i), kCalibrationBytesInRecord);
      written = WriteFileAt(state.fileHandle, tableOffset, table.data(), table.size());
    }
    if (!written) ReportDataBlockError(state, tableOffset);
    if (written && !state.fileHandle.flush()) {
      ReportDataBlockError(state, tableOffset);
      written = false;
    }
    // Going back to read-only is tried after a failed write too. The changed flag follows the
    // write alone, while the result also needs the reopening to succeed.
    const bool back = remembered == kModeDenyWriteWrite || ReopenDataFileReadOnly(state) == 0;
    if (written) calibration.calibrationChanged = false;
    return written && back ? 1 : 0;
  }
  CalibrationFileImage image;
  unsigned entry = 0;
  if (view.visibleChannelsOnly) {
    // Entries follow the order of the slots, not the channel numbers, and a slot without a valid
    // channel uses up no entry. With N = 4, the slots 3, 200 and 1 fill entries 0 and 1 from
    // channels 3 and 1; the next loop carries on at entry 2 with the defaults.
    for (unsigned channel : view.slotChannels) {
      if (entry >= kCalibrationFileEntries) break;
      if (channel < state.N) FillCalFileEntry(image, entry++, RecordOf(state, channel));
    }
    for (; entry < std::min<unsigned>(state.N, kCalibrationFileEntries); ++entry) {
      std::memcpy(image.tags[entry].data(), "Volt", 5);
      image.slopes[entry] = kOlderDefaultSlope;
      image.intercepts[entry] = 0;
    }
  } else {
    for (; entry < std::min<unsigned>(state.N, kCalibrationFileEntries); ++entry) {
      FillCalFileEntry(image, entry, RecordOf(state, entry));
    }
  }
  // The new file is written beside the old one and renamed over it, so a failed write leaves
  // the previous calibration file as it was.
  const std::vector<std::uint8_t> bytes = image.bytes();
  plat::StagedCopy copy(name);
  // Set once the callback gets a file to write to, which tells a failed write from a file that
  // could not be created when the message is chosen.
  bool created = false;
  if (!copy.write([&](plat::File& file) {
        created = true;
        return WriteFileAt(file, 0, bytes.data(), bytes.size());
      })) {
    MessageByIdWithText(state.owner, created ? PbString::cannotWrite : PbString::cannotOpen, name);
    return 0;
  }
  if (!copy.replace()) {
    MessageByIdWithText(state.owner, PbString::cannotClose, name);
    return 0;
  }
  calibration.calibrationChanged = false;
  return 1;
}

// The size decides how the source is read: exactly that of a calibration file, or at least a data
// file header. Everything needed is read and checked before the first record changes, so an early
// return leaves the calibration as it was and skips the refresh.
void TransferCalibration(OpenFileState& state, CalibrationState& calibration, const std::string& source,
                         const CalibrationHooks& hooks) {
  if (source.empty()) return;
  plat::File file =
      plat::File::Open(source, plat::FileAccess::Read, plat::FileShare::Read, plat::FileDisposition::OpenExisting);
  if (!file) {
    MessageByIdWithText(state.owner, PbString::cannotOpen, source);
    return;
  }
  const std::int64_t size = file.size();
  if (size == static_cast<std::int64_t>(kCalibrationFileBytes)) {
    std::uint8_t bytes[kCalibrationFileBytes];
    if (ReadAt(file, 0, bytes, sizeof bytes) != static_cast<std::int64_t>(sizeof bytes)) {
      MessageByIdWithText(state.owner, PbString::cannotRead, source);
      return;
    }
    const CalibrationFileImage image = CalibrationFileImage::FromBytes(bytes);
    for (unsigned i = 0; i < kCalibrationFileEntries; ++i) {
      ChannelRecord r = RecordOf(state, i);
      r.calSlope = image.slopes[i];
      r.calIntercept = image.intercepts[i];
      std::memcpy(r.unitTag, image.tags[i].data(), kCalibrationTagBytes);
      // The tag is copied at its fixed length whether or not it holds a NUL, so the record gets
      // one behind it.
      r.unitTag[kCalibrationTagBytes] = '\0';
      StoreRecord(state, i, r);
      hooks.recomputeDecimals(i);
    }
    calibration.forgetPoints(kCalibrationFileEntries);
    // The taken calibration is a change like one made in the dialogs: Save Cal writes it.
    calibration.calibrationChanged = true;
  } else if (size >= static_cast<std::int64_t>(DATA_FILE_HEADER_BYTES)) {
    unsigned count = 0;
    const std::optional<std::vector<std::uint8_t>> records = ReadSourceRecords(state, file, source, count);
    if (!records) return;
    for (unsigned i = 0; i < count; ++i) {
      std::memcpy(RecordBytes(state, i), records->data() + CHANNEL_RECORD_BYTES * i, kCalibrationBytesInRecord);
    }
    ApplyChannelDisplayLimits(state, count, hooks);
    calibration.calibrationChanged = true;
    calibration.forgetPoints(count);
  } else {
    MessageById(state.owner, SaveText::notCalibrationFile);
    return;
  }
  file.close();
  hooks.refresh();
}

// A switch between two states, told apart by whether savedEngineeringRecords holds anything: if
// so, the saved records come back and the copy is dropped, otherwise they are saved and input
// units take their place. Answering No changes nothing. Whole records are put back, so changes
// made to them in between are lost.
void RestoreEngineeringUnits(OpenFileState& state, CalibrationState& calibration, const CalibrationHooks& hooks) {
  const std::size_t recordBytes = CHANNEL_RECORD_BYTES * static_cast<std::size_t>(state.N);
  const auto ask = [&](PbString id) {
    return AskByIdWithTexts(state.owner, id, ui::MB_YESNO | ui::MB_ICONQUESTION, {}) == ui::IDYES;
  };
  if (calibration.savedEngineeringRecords) {
    if (!ask(SaveText::backToInputUnits)) return;
    const std::vector<std::uint8_t>& saved = *calibration.savedEngineeringRecords;
    std::copy(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(std::min(saved.size(), recordBytes)),
              RecordBytes(state, 0));
    calibration.savedEngineeringRecords.reset();
  } else {
    if (!ask(SaveText::toInputUnits)) return;
    try {
      // The copy is made before the loop touches any record; if memory runs out, the records are
      // unchanged and the switch stays where it was.
      calibration.savedEngineeringRecords.emplace(RecordBytes(state, 0), RecordBytes(state, 0) + recordBytes);
    } catch (const std::bad_alloc&) {
      MessageById(state.owner, SaveText::noMemoryToRestore);
      return;
    }
    for (unsigned i = 0; i < state.N; ++i) {
      ChannelRecord r = RecordOf(state, i);
      // Cleared in full first, so that a short unit text or "Volt", copied without its NUL, ends
      // in zeros and not in the rest of the old tag.
      std::memset(r.unitTag, 0, sizeof r.unitTag);
      if (state.newHeader && hooks.inputUnits) {
        const ChannelInputUnits units = hooks.inputUnits(i);
        r.calSlope = units.slope;
        r.calIntercept = units.intercept;
        std::memcpy(r.unitTag, units.unitText.data(), std::min(units.unitText.size(), sizeof r.unitTag));
      } else {
        // Also reached by a new-header file when no inputUnits hook is set. Without an olderScale
        // hook the default channel scale is used.
        r.calSlope = OlderInputSlope(hooks.olderScale ? hooks.olderScale(i) : OlderChannelScale{});
        r.calIntercept = 0;
        std::memcpy(r.unitTag, "Volt", 4);
      }
      r.displayScale = 1.0f;
      r.displayOffset = 0.0f;
      StoreRecord(state, i, r);
    }
  }
  // Either way the records now hold another calibration: Save Cal and the save questions write it.
  calibration.calibrationChanged = true;
  // Runs last because both branches have just set display scales: the 1.0 from above becomes 0.5
  // where a channel's maxScale is 0.5.
  ApplyChannelDisplayLimits(state, state.N, hooks);
  hooks.refresh();
}

}  // namespace kx::pb
