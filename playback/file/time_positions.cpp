// Time and sample positions over the sliding window of event marks.
#include "playback/file/time_positions.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/file/side_files.h"

namespace kx::pb {
namespace {

constexpr double kFixedOne = 4294967296.0;  // 2^32

bool UsesSideEntries(const OpenFileState& file) { return file.marksInSideFile(); }
// The entries are those of markImage: the .KVE entries, or the marks an edition found elsewhere.
bool UsesImage(const OpenFileState& file) { return UsesSideEntries(file) || EditionOf(file).marksFromImage(file); }

}  // namespace

void TimePositions::Reset() {
  slots_.fill(MarkSlot{});
  head_ = 0;
  count_ = -11;
  nextForward_ = 0;
  refTime_ = file_.startTime();
  refScan_ = 0;
  refKnown_ = true;
  generation_ = file_.indexGeneration;
}

void TimePositions::CheckGeneration() {
  if (generation_ != file_.indexGeneration) Reset();
}

std::uint64_t TimePositions::EntryCount() const {
  if (UsesImage(file_)) return file_.markImage.size();
  return file_.hasTrailerMarks ? file_.markEntryCount : 0;
}

TimePositions::EntryBurst::EntryBurst(TimePositions& owner) : owner_(owner) { ++owner_.burstDepth_; }
TimePositions::EntryBurst::~EntryBurst() {
  if (--owner_.burstDepth_ == 0) owner_.burstEntries_.clear();
}

std::optional<std::int32_t> TimePositions::Entry(std::uint64_t index) {
  if (index >= EntryCount()) return std::nullopt;
  if (UsesImage(file_)) return file_.markImage[index];
  HeldForAccess held(file_);
  if (burstDepth_ > 0) {
    // Within one lookup the trailer does not change: its entries are read a block at a time.
    constexpr std::uint64_t kBlockEntries = 1024;
    if (index < burstFirst_ || index >= burstFirst_ + burstEntries_.size()) {
      const std::uint64_t first = index / kBlockEntries * kBlockEntries;
      burstEntries_.resize(static_cast<std::size_t>(std::min(kBlockEntries, EntryCount() - first)));
      const auto bytes = static_cast<std::int64_t>(4 * burstEntries_.size());
      if (ReadAt(file_.fileHandle, file_.trailerStart + 4 * first, burstEntries_.data(), static_cast<std::size_t>(bytes)) == bytes) {
        burstFirst_ = first;
      } else {
        burstEntries_.clear();  // the single read below reports the failure at its entry
      }
    }
    if (index >= burstFirst_ && index < burstFirst_ + burstEntries_.size()) return burstEntries_[index - burstFirst_];
  }
  std::int32_t entry = 0;
  if (ReadAt(file_.fileHandle, file_.trailerStart + 4 * index, &entry, 4) != 4) {
    ReportDataBlockError(file_, static_cast<std::int64_t>(file_.trailerStart + 4 * index));
    return std::nullopt;
  }
  return entry;
}

// The mark that starts at or after entry `index`; stray references are passed over. `index`
// moves past it.
MarkSlot TimePositions::DecodeForward(std::uint64_t& index) {
  const std::int64_t bound = EntryCommentBound(file_);
  MarkSlot mark;
  while (auto e = Entry(index)) {
    const std::uint64_t at = index++;
    if (*e <= bound) continue;  // a reference without its mark
    mark.begin = at;
    if (*e >= 0) {
      mark.markScan = *e;
      if (auto stamp = Entry(index); stamp && *stamp >= 0) {
        mark.stampTime = static_cast<std::int64_t>(file_.startTime()) + *stamp;
        ++index;
      }
    } else {
      mark.markScan = -static_cast<std::int64_t>(*e);
    }
    if (auto ref = Entry(index); ref && *ref <= bound) {
      mark.commentRef = *ref & 0x7FFFFFFF;
      ++index;
    }
    mark.end = index;
    return mark;
  }
  return MarkSlot{};
}

// The mark that ends at entry index `end`.
MarkSlot TimePositions::DecodeBackward(std::uint64_t end) {
  const std::int64_t bound = EntryCommentBound(file_);
  MarkSlot mark;
  std::uint64_t index = end;
  std::optional<std::int32_t> ref;
  while (index > 0) {
    auto e = Entry(index - 1);
    if (!e) return MarkSlot{};
    if (*e <= bound) {
      ref = *e;
      --index;
      continue;
    }
    break;
  }
  if (index == 0) return MarkSlot{};
  const std::int32_t last = *Entry(index - 1);
  if (last < 0) {
    mark.markScan = -static_cast<std::int64_t>(last);
    mark.begin = index - 1;
  } else {
    auto scan = index >= 2 ? Entry(index - 2) : std::nullopt;
    if (!scan || *scan < 0) {  // a scan without its stamp
      mark.markScan = last;
      mark.begin = index - 1;
    } else {
      mark.markScan = *scan;
      mark.stampTime = static_cast<std::int64_t>(file_.startTime()) + last;
      mark.begin = index - 2;
    }
  }
  if (ref) mark.commentRef = *ref & 0x7FFFFFFF;
  mark.end = end;
  return mark;
}

void TimePositions::FindReferenceBefore(std::uint64_t end) {
  refTime_ = file_.startTime();
  refScan_ = 0;
  refKnown_ = true;
  while (end > 0) {
    const MarkSlot mark = DecodeBackward(end);
    if (!mark.present()) return;
    if (mark.stamped()) {
      refTime_ = mark.stampTime;
      refScan_ = mark.markScan;
      return;
    }
    end = mark.begin;
  }
}

void TimePositions::AdvanceMarkWindow(int steps) {
  const EntryBurst burst(*this);
  CheckGeneration();
  for (int step = 0; step < steps; ++step) {
    if (!slot(6).present() && nextForward_ >= EntryCount() && count_ >= 0) return;
    const MarkSlot& leaving = slot(0);
    if (leaving.stamped()) {
      refTime_ = leaving.stampTime;
      refScan_ = leaving.markScan;
      refKnown_ = true;
    }
    slots_[static_cast<std::size_t>(head_)] = DecodeForward(nextForward_);  // becomes head+11 after the move
    if (!slots_[static_cast<std::size_t>(head_)].present()) nextForward_ = EntryCount();
    head_ = (head_ + 1) % kMarkWindowSlots;
    ++count_;
  }
}

void TimePositions::RetreatMarkWindow(int steps) {
  const EntryBurst burst(*this);
  CheckGeneration();
  for (int step = 0; step < steps; ++step) {
    if (count_ <= -4) return;
    const MarkSlot& last = slot(11);
    if (last.present()) nextForward_ = last.begin;
    const bool oldHeadPresent = slot(0).present();
    const std::uint64_t before = slot(0).present() ? slot(0).begin : (slot(1).present() ? slot(1).begin : 0);
    head_ = (head_ + kMarkWindowSlots - 1) % kMarkWindowSlots;
    slots_[static_cast<std::size_t>(head_)] = before > 0 ? DecodeBackward(before) : MarkSlot{};
    --count_;
    // The nearest stamp before the window stays what it was while marks without a stamp come in
    // at its head; a stamped one was that stamp, so the one before it is looked for only when it
    // is needed (reading back every step would read the entries over and over: minutes of reads
    // for a few thousand marks without stamps).
    if (!slot(0).present() || slot(0).stamped() || !oldHeadPresent) refKnown_ = false;
  }
}

void TimePositions::PositionFor(std::int64_t scan, const PositionView& view) {
  if (count_ == -11) AdvanceMarkWindow(11);
  const std::int64_t reach = scan + (view.fileFitsScreen ? view.compression - 1 : 0);
  while (slot(4).present() && !(slot(4).markScan < scan && slot(5).present() && slot(5).markScan <= reach)) {
    const std::int64_t before = count_;
    RetreatMarkWindow(1);
    if (count_ == before) break;
  }
  while (slot(6).present() && slot(6).markScan <= reach && (!slot(5).present() || slot(5).markScan < scan)) {
    const std::int64_t before = count_;
    AdvanceMarkWindow(1);
    if (count_ == before) break;
  }
}

std::pair<std::int64_t, std::int64_t> TimePositions::ReferenceFor(std::int64_t scan) {
  // Marks later in the file on the same scan wait after head+5 (the window stops at the first
  // mark of the scan): a start entry written where a mark or an earlier start entry lies, after
  // a Record that stored nothing or a mark in the last scan before a pause. The scan's samples
  // were stored after the last of them, so its stamp dates them; the entries past the window
  // are read without moving it.
  std::optional<std::pair<std::int64_t, std::int64_t>> later;
  int i = 6;
  for (; i < kMarkWindowSlots && slot(i).present() && slot(i).markScan <= scan; ++i) {
    if (slot(i).stamped()) later = {slot(i).stampTime, slot(i).markScan};
  }
  if (i == kMarkWindowSlots) {
    std::uint64_t index = nextForward_;
    for (MarkSlot m = DecodeForward(index); m.present() && m.markScan <= scan; m = DecodeForward(index)) {
      if (m.stamped()) later = {m.stampTime, m.markScan};
    }
  }
  if (later) return *later;
  for (int i = 5; i >= 0; --i) {
    const MarkSlot& s = slot(i);
    if (s.present() && s.stamped() && s.markScan <= scan) return {s.stampTime, s.markScan};
  }
  if (!refKnown_) FindReferenceBefore(slot(0).present() ? slot(0).begin : 0);
  return {refTime_, refScan_};
}

std::pair<std::int64_t, std::int64_t> TimePositions::ReferenceAt(std::int64_t scan, const PositionView& view) {
  const EntryBurst burst(*this);
  CheckGeneration();
  if (EntryCount() == 0) return {static_cast<std::int64_t>(file_.startTime()) + file_.timeBaseOffset, 0};
  PositionFor(scan, view);
  return ReferenceFor(scan);
}

std::uint64_t TimePositions::TimeOfScan(std::int64_t scan, const PositionView& view) {
  const auto [refTime, refScan] = ReferenceAt(scan, view);
  // Saturated: an interval no recording has must not overflow the conversion.
  const double elapsed = std::clamp(static_cast<double>(scan - refScan) * file_.sampleInterval() * kFixedOne, -9.0e18, 9.0e18);
  return static_cast<std::uint64_t>(refTime) * (1ull << 32) + static_cast<std::uint64_t>(static_cast<std::int64_t>(elapsed));
}

std::uint64_t TimePositions::SampleToTime(std::int64_t sampleOffset, const PositionView& view) {
  HeldForAccess held(file_);
  const std::int64_t N = std::max<unsigned>(1, file_.N);
  return TimeOfScan(sampleOffset / N, view);
}

GoToTimeResult TimePositions::GoToTime(std::uint64_t time, std::int64_t cursorScan, const PositionView& view, bool quiet) {
  HeldForAccess held(file_);
  const EntryBurst burst(*this);
  GoToTimeResult result;
  const std::int64_t total = static_cast<std::int64_t>(file_.totalScans());
  const std::int64_t lastScan = std::max<std::int64_t>(0, total - 1);
  auto finish = [&](std::int64_t scan, std::optional<PbString> message) {
    result.scan = std::clamp<std::int64_t>(scan, 0, lastScan);
    result.fileOffset = file_.headerSize() + static_cast<std::uint64_t>(result.scan) * file_.scanBytes;
    if (message) {
      result.message = static_cast<std::uint32_t>(*message);
      if (!quiet) MessageById(file_.owner, *message);
    }
    return result;
  };
  if (time == TimeOfScan(cursorScan, view)) return finish(cursorScan, std::nullopt);
  const std::int64_t seconds = static_cast<std::int64_t>(time >> 32);
  // The reference: the latest stamped mark at or before the time, else the start.
  std::int64_t refTime = static_cast<std::int64_t>(file_.startTime()) + (EntryCount() ? 0 : file_.timeBaseOffset);
  std::int64_t refScan = 0;
  std::optional<MarkSlot> following;
  std::uint64_t index = 0;
  for (MarkSlot mark = DecodeForward(index); mark.present(); mark = DecodeForward(index)) {
    if (!mark.stamped()) continue;
    if (mark.stampTime > seconds) {
      following = mark;
      break;
    }
    refTime = mark.stampTime;
    refScan = mark.markScan;
  }
  if (seconds < refTime) return finish(refScan, PbString::timeBeforeData);
  const double interval = file_.sampleInterval() > 0 ? file_.sampleInterval() : 1.0;
  // Whole seconds and the fraction apart: a calendar time in fixed point has more bits than a
  // double keeps, and the fraction just below the next second would round up to it.
  const double elapsed = static_cast<double>(seconds - refTime) + static_cast<double>(time & 0xFFFFFFFFu) / kFixedOne;
  const double scans = elapsed / interval;
  std::int64_t scan = scans < static_cast<double>(total) ? refScan + static_cast<std::int64_t>(std::max(0.0, scans)) : total;
  if (scan >= total) {
    if (following) return finish(following->markScan, PbString::timeInGap);
    std::int64_t last = lastScan - (view.compression - 1);
    if (view.fileFitsScreen && view.expansion == 1 && view.wholeFileCompression > 0) {
      last = lastScan - lastScan % view.wholeFileCompression;
    }
    return finish(std::max<std::int64_t>(0, last), PbString::timeAfterData);
  }
  if (TimeOfScan(scan, view) > time) {
    if (following && following->markScan <= scan) return finish(following->markScan, PbString::timeInGap);
    while (scan > refScan && TimeOfScan(scan, view) > time) --scan;
    return finish(scan, std::nullopt);
  }
  while (scan + 1 < total && TimeOfScan(scan + 1, view) <= time) ++scan;
  return finish(scan, std::nullopt);
}

std::array<std::uint64_t, 256> FileIndexTable(const OpenFileState& file) {
  std::array<std::uint64_t, 256> table{};
  const std::uint64_t scans = file.totalScans();
  for (std::size_t k = 0; k < table.size(); ++k) table[k] = file.dataStart + (scans * k / table.size()) * file.scanBytes;
  return table;
}

std::uint64_t EditionSampleTime(OpenFileState& file, TimePositions& positions, std::int64_t sampleOffset) {
  if (const auto own = EditionOf(file).SampleTime(file, positions, sampleOffset)) return *own;
  return positions.SampleToTime(sampleOffset);
}

std::uint64_t EditionSampleTimeAfter(OpenFileState& file, TimePositions& positions, std::int64_t sampleOffset,
                                     std::int64_t scans) {
  if (const auto own = EditionOf(file).SampleTimeAfter(file, positions, sampleOffset, scans)) return *own;
  return EditionSampleTime(file, positions, sampleOffset + scans * static_cast<std::int64_t>(file.N));
}

}  // namespace kx::pb
