// Header and trailer of a saved range.
#include "playback/save/range_file.h"

#include <algorithm>
#include <cstring>

#include "common/recording_format.h"
#include "playback/file/side_files.h"

namespace kx::pb {
namespace {

struct SourceMark {
  std::int64_t scan = 0;
  std::optional<std::int64_t> stamp;  // seconds after the source's startTime
  std::optional<EventMarkEntry> reference;
};

// The marks of the viewed file's entries (the .KVE image of an unfinished recording, else the
// trailer's), with stray references passed over.
std::vector<SourceMark> SourceMarks(OpenFileState& file) {
  std::vector<SourceMark> marks;
  const bool side = file.marksInSideFile();
  if (!side && !file.hasTrailerMarks) return marks;
  if (LoadEventMarks(file) != 0) return marks;
  const std::int64_t bound = EntryCommentBound(file);
  const std::vector<EventMarkEntry>& e = file.markImage;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (isCommentReference(e[i], bound)) {
      if (!marks.empty() && !marks.back().reference) marks.back().reference = e[i];
      continue;
    }
    SourceMark m;
    if (e[i] >= 0) {
      m.scan = e[i];
      if (i + 1 < e.size() && e[i + 1] >= 0) m.stamp = e[++i];
    } else {
      m.scan = -static_cast<std::int64_t>(e[i]);
    }
    marks.push_back(m);
  }
  return marks;
}

}  // namespace

std::vector<std::int64_t> StampedMarkScans(OpenFileState& file) {
  std::vector<std::int64_t> scans;
  for (const SourceMark& m : SourceMarks(file))
    if (m.stamp) scans.push_back(m.scan);
  return scans;
}

int RangeWriter::WriteRangeHeader(unsigned channels, std::uint64_t samples, const RangeChoice& choice) {
  const unsigned N = file_.N;
  const std::int32_t K = std::max<std::int32_t>(1, choice.compression);
  CloseViewedFile(file_, choice.view, false);
  std::vector<std::uint8_t> image(file_.image.begin(), file_.image.end());
  const auto set = [&](std::size_t at, auto value) { storeLe(image, at, value); };
  const std::uint64_t scans = N ? samples / N : 0;
  set(28, file_.sampleInterval() * K);
  set(44, std::int32_t{1});
  set(8, static_cast<std::uint32_t>(channels * 2 * scans));
  const std::uint32_t last = scans ? static_cast<std::uint32_t>(scans - 1) : 0;
  if (choice.markerBeforeCursor) {
    set(48, last);
    set(52, std::uint32_t{0});
    image[67] |= 0x40;
  } else {
    set(48, std::uint32_t{0});
    set(52, last);
    image[67] &= ~0x40;
  }
  const std::uint32_t start = static_cast<std::uint32_t>(EditionSampleTime(file_, positions_, choice.firstSample) >> 32);
  const std::int32_t lastRowScans = choice.lastRowScans > 0 ? choice.lastRowScans : K;
  const std::uint32_t stop =
      static_cast<std::uint32_t>(EditionSampleTimeAfter(file_, positions_, choice.lastSample, lastRowScans) >> 32);
  set(36, start);
  set(40, stop);
  if (choice.spectrumShown) set(108, static_cast<std::uint16_t>(loadLe<std::uint16_t>(image, 108).value_or(0) & ~0x3Fu));
  set(104, static_cast<std::uint16_t>(loadLe<std::uint16_t>(image, 104).value_or(0) & ~0xF0u));
  set(100, static_cast<std::uint16_t>(loadLe<std::uint16_t>(image, 100).value_or(0) & ~0xC000u));

  outputChannels_.clear();
  if (choice.visibleChannelsOnly) {
    outputChannels_ = choice.slotChannels;
    std::uint8_t selected = 255;
    if (choice.selectedSlot >= 0 && static_cast<std::size_t>(choice.selectedSlot) < choice.slotChannels.size()) {
      selected = static_cast<std::uint8_t>(choice.selectedSlot);
    }
    image[66] = selected;
    for (unsigned k = 0; k < 32; ++k) image[68 + k] = static_cast<std::uint8_t>(k);
  } else {
    for (unsigned i = 0; i < EditionOf(file_).displayChannels(file_); ++i) outputChannels_.push_back(i);
  }
  // Records: the output channels', then zeros up to the source's header size and the end mark.
  const unsigned R = file_.R;
  const FileEdition& edition = EditionOf(file_);
  for (std::size_t k = 0; k < outputChannels_.size(); ++k) {
    std::uint8_t* to = image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * k;
    if (outputChannels_[k] < R) {
      const ChannelRecord record = edition.CopyRecord(file_, outputChannels_[k]);
      std::memcpy(to, &record, CHANNEL_RECORD_BYTES);
    } else {
      std::memmove(to, file_.image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * outputChannels_[k],
                   CHANNEL_RECORD_BYTES);
    }
  }
  std::fill(image.begin() + static_cast<std::ptrdiff_t>(DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * outputChannels_.size()),
            image.end(), 0);
  const std::uint64_t endMarkAt = DATA_FILE_HEADER_BYTES + 36ull * R;
  storeLe<std::uint16_t>(image, endMarkAt, HEADER_END_MARK);
  edition.AdjustCopyHeader(file_, image);

  const std::int64_t startScan = N ? choice.firstSample / N : 0;
  const std::int64_t lastScan = N ? choice.lastSample / N : 0;
  BuildTrailer(startScan, lastScan, start, K, choice);
  set(12, static_cast<std::uint32_t>(eventMarkBytes_));
  set(16, static_cast<std::uint16_t>(annotationBytes_));
  dataStart_ = endMarkAt + 2;
  trailerAt_ = dataStart_ + channels * 2 * scans;
  if (WriteHeaderAndRecords(out_, image, static_cast<unsigned>(outputChannels_.size())) != 0) return 1;
  const std::size_t rest = DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * outputChannels_.size();
  return WriteFileAt(out_, rest, image.data() + rest, endMarkAt + 2 - rest) ? 0 : 1;
}

void RangeWriter::BuildTrailer(std::int64_t startScan, std::int64_t lastScan, std::uint32_t outputStart, std::int32_t K,
                               const RangeChoice& choice) {
  // The output channels' texts, when the source has annotation text at all.
  std::string annotations;
  for (unsigned channel : file_.annotationText.empty() ? std::vector<unsigned>{} : outputChannels_) {
    annotations += ChannelAnnotation(file_, channel);
    annotations.push_back('\0');
  }
  std::vector<EventMarkEntry> entries;
  std::string pool;
  std::int64_t lastStamp = 0;
  bool commentFailureReported = false;
  const std::int64_t shift = static_cast<std::int64_t>(file_.startTime()) - outputStart;
  // A range whose last column starts before its first scan runs past the end of the data (a ring
  // read in its recording order) and on from scan 0: its marks after the start come first. Its
  // last column may reach past the start again; those scans are the range's first ones.
  const std::int64_t total = static_cast<std::int64_t>(file_.totalScans());
  const std::int64_t endScan = lastScan + (choice.lastRowScans > 0 ? choice.lastRowScans : K);
  const bool across = lastScan < startScan;
  std::vector<std::pair<std::int64_t, SourceMark>> inRange;  // scans after the range's start
  for (const SourceMark& m : SourceMarks(file_)) {
    if (m.scan >= startScan && (across || m.scan < endScan)) {
      inRange.emplace_back(m.scan - startScan, m);
    } else if (across && m.scan < endScan) {
      inRange.emplace_back(total - startScan + m.scan, m);
    }
  }
  std::stable_sort(inRange.begin(), inRange.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [offset, m] : inRange) {
    const std::int64_t scan = choice.rowOf ? choice.rowOf(offset) : offset / K;
    if (m.stamp) {
      // A stamp is seconds after the copy's start, never before it: a negative one would read
      // as a mark without its stamp and the stamp as another mark. A mark stamped before the
      // time of its scan (set while the recording stood still, before the start entry that
      // times the scan) is told at the copy's start when the copy begins on that scan.
      lastStamp = std::max<std::int64_t>(0, *m.stamp + shift);
      entries.push_back(static_cast<EventMarkEntry>(scan));
      entries.push_back(static_cast<EventMarkEntry>(lastStamp));
    } else if (scan == 0) {
      entries.push_back(0);  // scan 0 cannot be told without a stamp: the last stamp written
      entries.push_back(static_cast<EventMarkEntry>(lastStamp));
    } else {
      entries.push_back(static_cast<EventMarkEntry>(-scan));
    }
    if (!m.reference) continue;
    // A text that cannot be read is reported; its mark is kept without a comment.
    const std::optional<std::string> text = CommentTextOrReport(file_, *m.reference, commentFailureReported);
    if (!text) continue;
    entries.push_back(trailerCommentReference(static_cast<std::uint32_t>(annotations.size()),
                                              static_cast<std::uint32_t>(pool.size())));
    pool += *text;
    pool.push_back('\0');
  }
  KeepLoneStartMark(entries, static_cast<std::uint32_t>(annotations.size()), pool);
  eventMarkBytes_ = 4 * entries.size();
  annotationBytes_ = annotations.size();
  trailer_ = EntryBytes(entries) + annotations + pool;
}

int RangeWriter::WriteRangeTrailer() {
  return WriteFileAt(out_, trailerAt_, trailer_.data(), trailer_.size()) ? 0 : 1;
}

}  // namespace kx::pb
