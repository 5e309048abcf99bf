// The search of the event marks held in a card recording's samples.
#include "playback/card/event_search.h"

#include <algorithm>
#include <new>
#include <optional>

#include "playback/file/sample_reader.h"

namespace kx::pb::card {
namespace {

constexpr std::size_t kFirstCapacity = 1024;

class WordReader {
 public:
  WordReader(OpenFileState& state, const std::function<bool()>& cancelled) : state_(state), cancelled_(cancelled) {}
  // The word at index i; false when the search is cancelled before a new block.
  bool Read(std::int64_t i, std::int16_t& word, bool mayCancel) {
    const std::int64_t inBlock = static_cast<std::int64_t>(state_.dataStart) + 2 * i - buffer_.blockStart[0];
    const bool loaded = buffer_.blockStart[0] != kBlockEmpty && inBlock >= 0 && inBlock < buffer_.blockSize;
    if (!loaded && mayCancel && cancelled_ && cancelled_()) return false;
    word = SampleWordAt(state_, buffer_, i);
    return true;
  }

 private:
  OpenFileState& state_;
  const std::function<bool()>& cancelled_;
  SampleBlockBuffer buffer_;
};

// The scan recorded after `scan` in a recording of S scans, or -1 where the recording ends: a
// ring still wrapping (`ringWrite` its write position, else -1) goes on from its last stored scan
// at scan 0 and ends before its write position, where its oldest scans are stored.
std::int64_t NextScanRecorded(std::int64_t scan, std::int64_t S, std::int64_t ringWrite) {
  std::int64_t next = scan + 1;
  if (ringWrite < 0) return next < S ? next : -1;
  if (next == S) next = 0;
  return next == ringWrite ? -1 : next;
}

}  // namespace

std::uint32_t CompleteStamp(std::uint32_t stamp, unsigned bytesRead, std::uint32_t startTime, std::uint32_t stopTime) {
  const std::uint32_t mask = (1u << (8 * bytesRead)) - 1;
  const std::uint32_t d = stopTime - startTime;
  const std::uint32_t high = (d & mask) < stamp ? d - (1u << (8 * bytesRead)) : d;
  return (stamp & mask) | (high & ~mask);
}

int SearchEventMarks(OpenFileState& state, bool markerChannel, bool stopStated, const std::function<bool()>& cancelled,
                     SearchProgress& progress, std::int64_t ringWrite) {
  std::vector<EventMarkEntry>& image = state.markImage;
  if (!state.markImageLoaded || progress.entries > image.size()) progress = {};
  image.resize(progress.entries);
  state.markImageLoaded = false;
  const std::int64_t N = state.N;
  const std::int64_t total = static_cast<std::int64_t>(state.totalScans()) * N;
  const std::uint32_t start = state.startTime(), stop = state.field<std::uint32_t>(40);
  WordReader reader(state, cancelled);
  const auto release = [&] {
    image = {};
    progress = {};
  };
  try {
    image.reserve(std::max(kFirstCapacity, image.size()));
    std::int64_t p = progress.nextWord;
    std::int16_t word = 0;
    std::optional<SearchProgress> cut;  // set when the end of the data cut a stamp
    while (p < total) {
      if (!reader.Read(p, word, true)) {
        release();
        return -1;
      }
      if ((word & 3) != 3) {
        p += N;
        continue;
      }
      const auto scan = static_cast<EventMarkEntry>(p / N);
      if (!markerChannel) {
        if (scan == 0) {
          image.insert(image.end(), {0, 0});
        } else {
          image.push_back(-scan);
        }
        p += N;
        continue;
      }
      p += N - 1;
      reader.Read(p, word, false);
      const int kind = word & 3;
      if (kind == 2) {
        const SearchProgress atMark{p - (N - 1), image.size()};
        image.push_back(scan);
        std::uint32_t stamp = (static_cast<std::uint16_t>(word) >> 8) & 0xFF;
        unsigned bytes = 1;
        std::int64_t at = scan;  // the scan of the last stamp byte read
        for (; bytes < 4; ++bytes) {
          const std::int64_t next = NextScanRecorded(at, total / N, ringWrite);
          if (next < 0) break;
          at = next;
          reader.Read(at * N + N - 1, word, false);
          stamp |= ((static_cast<std::uint32_t>(static_cast<std::uint16_t>(word)) >> 8) & 0xFF) << (8 * bytes);
        }
        // Past the last stamp byte; a stamp that went on at scan 0 ends the search (the scans
        // from 0 on were searched first).
        p = at < scan ? total - 1 : at * N + N - 1;
        if (bytes < 4) {
          stamp = CompleteStamp(stamp, bytes, start, stop);
          cut = atMark;
        }
        // Compared in 64 bits: startTime + stamp must not wrap around past stopTime.
        if (static_cast<std::int32_t>(stamp) >= 0 && (!stopStated || static_cast<std::uint64_t>(start) + stamp <= stop)) {
          image.push_back(static_cast<EventMarkEntry>(stamp));
        } else if (scan != 0) {
          image.back() = -scan;
        } else {
          image.push_back(0);
        }
      } else if (kind == 1) {
        if (scan == 0) {
          image.insert(image.end(), {0, 0});
        } else {
          image.push_back(-scan);
        }
      }
      p += 1;
    }
    progress = cut.value_or(SearchProgress{p, image.size()});
  } catch (const std::bad_alloc&) {
    release();
    return 1;
  }
  state.markImageLoaded = true;
  return 0;
}

void RebaseFoundMarks(std::vector<EventMarkEntry>& image, std::uint64_t S, std::uint64_t W, std::uint32_t startShift) {
  if (S == 0) return;
  struct Mark {
    std::uint64_t scan;
    std::optional<std::uint32_t> stamp;
  };
  std::vector<Mark> marks;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const EventMarkEntry e = image[i];
    if (e < 0) {
      marks.push_back({static_cast<std::uint64_t>(-static_cast<std::int64_t>(e)), std::nullopt});
    } else if (i + 1 < image.size() && image[i + 1] >= 0) {
      marks.push_back({static_cast<std::uint64_t>(e), static_cast<std::uint32_t>(image[++i])});
    }
  }
  for (Mark& m : marks) {
    m.scan = (m.scan % S + S - W % S) % S;
    if (m.stamp) *m.stamp += startShift;
  }
  std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.scan < b.scan; });
  image.clear();
  for (const Mark& m : marks) {
    const auto scan = static_cast<EventMarkEntry>(m.scan);
    if (m.stamp) {
      image.insert(image.end(), {scan, static_cast<EventMarkEntry>(*m.stamp)});
    } else if (scan == 0) {
      image.insert(image.end(), {0, 0});
    } else {
      image.push_back(-scan);
    }
  }
}

}  // namespace kx::pb::card
