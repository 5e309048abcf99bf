// The round trip through both programs: a recording on the simulator's card, uploaded by the
// device manager into a .KVD file, opens in the memory-card edition and reads back the card's
// samples in logical order, for a complete recording and for a complete circular one (whose copy
// the upload writes oldest scan first), whole and in part; and a ring the instrument still wraps
// round, whose copy reads back every scan in the card's order with the card's time and ends just
// after its latest scan, and whose time range offered for the upload starts at the time the
// edition shows for its oldest scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/byte_order.h"

#include "devicemanager/card/card_upload.h"
#include "devicemanager/card/tests/support/image_reader.h"
#include "playback/card/card_time.h"
#include "playback/card/tests/support/card_test_env.h"
#include "playback/file/sample_reader.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "sim/card_image.h"

namespace kx::pb::card::test {
namespace {

constexpr std::int64_t kSaved = 1599990000;
constexpr std::uint32_t kStart = 1600000000;

class CardUploadRoundTrip : public CardFileTest {
 protected:
  // Uploads seconds [from, to) of the card's only recording (counted from the start of its time
  // range), or of a remote-storage recording the leading `percentage`, into `path`.
  void Upload(const sim::CardRecordingSpec& recording, std::int64_t from, std::int64_t to, const std::string& path,
              std::optional<double> percentage = {}) {
    Upload(sim::GenerateCardRecording(recording), from, to, path, percentage);
  }
  // The same for a card file of the given bytes.
  void Upload(std::vector<std::uint8_t> file, std::int64_t from, std::int64_t to, const std::string& path,
              std::optional<double> percentage = {}) {
    sim::CardImageSpec card;
    card.files.push_back({"LOG00001", "KVD", kSaved, std::move(file)});
    dm::test::ImageReader image(sim::BuildCardImage(card));
    const std::uint32_t address = sim::CardImageFileAddress(card, 0);
    const auto info = dm::ReadCardFileInfo(image.reader(), address).info;
    ASSERT_TRUE(info.has_value());
    const dm::CardFileRange range = dm::CardFileRangeOf(*info, kSaved);
    fileRange = range;
    const dm::CardSelection selection =
        dm::SelectCardRange(*info, range, range.start + from, range.start + to, percentage);
    const auto [result, out] = image.upload(address, *info, selection, percentage == 100.0);
    ASSERT_EQ(result, dm::UploadResult::Done);
    pb::test::WriteBytes(path, out);
  }
  dm::CardFileRange fileRange;  // the time range the device manager offered at the last upload
};

TEST_F(CardUploadRoundTrip, TheUploadedCopyReadsBackTheCardsSamples) {
  struct Case {
    const char* what;
    std::uint8_t state;
    std::uint32_t writePosition;
    std::int64_t from, to;  // seconds from the file's start
  };
  // 3 channels, 1000 scans at 10 ms: 10 seconds.
  const std::vector<Case> cases = {
      {"complete, whole", 0x00, 1000, 0, 10},
      {"complete, seconds 2 to 7", 0x00, 1000, 2, 7},
      {"circular, whole", 0xC0, 377, 0, 10},
      {"circular, seconds 2 to 7 (across the ring's end)", 0xC0, 377, 2, 7},
      {"circular, seconds 0 to 5 (before the ring's end)", 0xC0, 377, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const sim::CardRecordingSpec recording{.channels = 3, .interval = 0.01, .scans = 1000, .startTime = kStart,
                                           .stopTime = kStart + 10, .recordingState = c.state,
                                           .writePosition = c.writePosition};
    Upload(recording, c.from, c.to, "UP.KVD");
    ASSERT_EQ(OpenFileLayer(state, "UP.KVD"), 0) << LastBox();
    const std::uint32_t firstScan = static_cast<std::uint32_t>(c.from * 100);
    const std::uint32_t oldest = c.state == 0xC0 ? c.writePosition : 0;
    ASSERT_EQ(state.totalScans(), static_cast<std::uint64_t>((c.to - c.from) * 100));
    SampleBlockBuffer buffer;
    std::size_t wrong = 0;
    for (std::uint32_t k = 0; k < state.totalScans(); ++k) {
      for (unsigned ch = 0; ch < 3; ++ch) {
        const std::int16_t expected = sim::GeneratedSample(recording, ch, (oldest + firstScan + k) % 1000);
        if (SampleWordAt(state, buffer, 3 * k + ch) != expected && ++wrong < 5) ADD_FAILURE() << k << " " << ch;
      }
    }
    EXPECT_EQ(wrong, 0u);
    TimePositions positions(state);
    EXPECT_EQ(SampleToTime(state, positions, 0), kStart + c.from);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    CloseFileLayer(state);
  }
}

// A complete recording the instrument closed with a trailer (two marks and the channels'
// annotations after its samples): a copy of a part of it holds samples only, and opens as such.
TEST_F(CardUploadRoundTrip, ACopyOfARecordingWithATrailerClaimsNoTrailer) {
  const sim::CardRecordingSpec recording{.channels = 3, .interval = 0.01, .scans = 1000, .startTime = kStart,
                                         .stopTime = kStart + 10};
  std::vector<std::uint8_t> file = sim::GenerateCardRecording(recording);
  const std::vector<std::int32_t> marks = {100, 5, -700, 0};
  for (const std::int32_t entry : marks)
    for (int b = 0; b < 4; ++b) file.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(entry) >> (8 * b)));
  const std::string annotations = std::string("first") + '\0' + "second" + '\0' + "third" + '\0';
  file.insert(file.end(), annotations.begin(), annotations.end());
  storeLe<std::uint32_t>(file, 12, static_cast<std::uint32_t>(4 * marks.size()));
  storeLe<std::uint16_t>(file, 16, static_cast<std::uint16_t>(annotations.size()));
  struct Case {
    const char* what;
    std::int64_t from, to;
  };
  for (const Case& c : {Case{"whole", 0, 10}, Case{"seconds 2 to 7", 2, 7}}) {
    SCOPED_TRACE(c.what);
    Upload(file, c.from, c.to, "UP.KVD");
    ASSERT_EQ(OpenFileLayer(state, "UP.KVD"), 0) << LastBox();
    EXPECT_EQ(state.totalScans(), static_cast<std::uint64_t>((c.to - c.from) * 100));
    EXPECT_EQ(state.eventMarkBytes(), 0u);
    EXPECT_EQ(state.annotationBytes(), 0u);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    CloseFileLayer(state);
  }
}

// A scan as the memory-card edition shows it: its words and its time.
struct ShownScan {
  std::vector<std::int16_t> words;
  std::uint32_t time = 0;
  bool operator==(const ShownScan&) const = default;
};

// The scans of the open file in recording order: a ring still wrapping begins at its write
// position.
std::vector<ShownScan> ScansInRecordingOrder(OpenFileState& state) {
  const std::uint64_t S = state.totalScans();
  const std::uint64_t W = S != 0 && RecordingState(state) == 0x80 ? WritePosition(state) % S : 0;
  SampleBlockBuffer buffer;
  TimePositions positions(state);
  std::vector<ShownScan> scans;
  for (std::uint64_t k = 0; k < S; ++k) {
    const std::int64_t physical = static_cast<std::int64_t>((W + k) % S);
    ShownScan scan;
    for (unsigned c = 0; c < state.N; ++c) scan.words.push_back(SampleWordAt(state, buffer, physical * state.N + c));
    scan.time = SampleToTime(state, positions, physical * state.N);
    scans.push_back(scan);
  }
  return scans;
}

// The scans the memory-card edition shows, in recording order, for `recording` on the card.
std::vector<ShownScan> ShownCardScans(OpenFileState& state, const sim::CardRecordingSpec& recording) {
  const std::vector<std::uint8_t> bytes = sim::GenerateCardRecording(recording);
  pb::test::WriteBytes("CARD.KVD", std::string(bytes.begin(), bytes.end()));
  if (OpenFileLayer(state, "CARD.KVD") != 0) return {};
  std::vector<ShownScan> scans = ScansInRecordingOrder(state);
  CloseFileLayer(state);
  return scans;
}

// Copied scan k shows the words and the time of the card's scan firstScan + k.
void ExpectTheCardsScans(const std::vector<ShownScan>& copy, const std::vector<ShownScan>& card,
                         std::uint32_t firstScan) {
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < copy.size(); ++k) {
    const bool same = firstScan + k < card.size() && copy[k] == card[firstScan + k];
    if (!same && ++wrong < 5)
      ADD_FAILURE() << "copy scan " << k << ": time " << copy[k].time << ", card "
                    << (firstScan + k < card.size() ? card[firstScan + k].time : 0u);
  }
  EXPECT_EQ(wrong, 0u);
}

// A complete circular recording whose stop holds a count of ring lengths started that many
// lengths before its header's start time: the range offered starts at its oldest scan's time, and
// a copy, whole or in part, by times or (remote storage) by a leading percentage, shows every
// copied scan with the card's words and time.
TEST_F(CardUploadRoundTrip, ACircularRecordingsCopyKeepsTheTimesItsRingCountGives) {
  struct Case {
    const char* what;
    std::uint32_t stopTime;
    bool remoteStorage;
    std::int64_t from, to;           // seconds from the oldest scan (times mode)
    std::optional<double> percentage;  // remote storage
    std::uint32_t firstScan, scans;  // recording-order scans of the card the copy holds
  };
  // 3 channels (the last the event-marker channel for remote storage), 1000 scans at 10 ms, the
  // oldest at scan 377.
  const std::vector<Case> cases = {
      {"whole, stop -1", 0xFFFFFFFFu, false, 0, 10, {}, 0, 1000},
      {"seconds 2 to 7, stop -2", 0xFFFFFFFEu, false, 2, 7, {}, 200, 500},
      {"remote storage, half, stop -1", 0xFFFFFFFFu, true, 0, 0, 50.0, 0, 500},
      {"remote storage, whole, stop -2", 0xFFFFFFFEu, true, 0, 0, 100.0, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const sim::CardRecordingSpec recording{.channels = 3, .interval = 0.01, .scans = 1000, .startTime = kStart,
                                           .stopTime = c.stopTime, .markerChannel = c.remoteStorage,
                                           .recordingState = 0xC0, .writePosition = 377};
    const std::vector<ShownScan> card = ShownCardScans(state, recording);
    ASSERT_EQ(card.size(), 1000u);

    Upload(recording, c.from, c.to, "UP.KVD", c.percentage);
    if (!c.remoteStorage) { EXPECT_EQ(fileRange.start, card.front().time) << "the range offered starts at the oldest scan"; }
    ASSERT_EQ(OpenFileLayer(state, "UP.KVD"), 0) << LastBox();
    const std::vector<ShownScan> copy = ScansInRecordingOrder(state);
    CloseFileLayer(state);
    ASSERT_EQ(copy.size(), c.scans);
    ExpectTheCardsScans(copy, card, c.firstScan);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
  }
}

TEST_F(CardUploadRoundTrip, AWrappingRingsCopyShowsTheCardsOrderAndTimes) {
  struct Case {
    const char* what;
    double interval;
    std::uint32_t stopTime;
    std::int64_t from, to;  // seconds from the ring's oldest scan
    std::uint32_t firstScan, scans;  // recording-order scans of the card the copy holds
  };
  // 600 scans of 2 channels; the instrument writes next at scan 200, so scans 200..599 are the
  // older part (40 s at 0.1 s per scan, before the start time) and scans 0..199 the newest.
  const std::vector<Case> cases = {
      {"whole ring", 0.1, 0, 0, 60, 0, 600},
      {"across the write position", 0.1, 0, 30, 50, 300, 200},
      {"the older part only", 0.1, 0, 10, 25, 100, 150},
      {"the newer part only", 0.1, 0, 45, 55, 450, 100},
      {"whole ring, stop time -1: the start one ring length back", 0.1, 0xFFFFFFFFu, 0, 60, 0, 600},
      {"whole ring at 0.3 s per scan", 0.3, 0, 0, 180, 0, 600},
      {"across the write position at 0.3 s per scan", 0.3, 0, 90, 150, 300, 200},
      // At 0.3 s a second boundary falls inside a scan: these selections end between whole
      // seconds of the card (31 s from the oldest scan is scan 103).
      {"the older part only at 0.3 s per scan", 0.3, 0, 31, 46, 103, 50},
      {"the older part to its end at 0.3 s per scan", 0.3, 0, 100, 120, 333, 67},
      {"the newer part only at 0.3 s per scan", 0.3, 0, 125, 140, 416, 50},
      {"most of the newer part at 0.3 s per scan", 0.3, 0, 121, 179, 403, 193},
      // Slower than a scan a second: the older part ends one interval before the start time.
      {"across the write position at 2.5 s per scan", 2.5, 0, 900, 1100, 360, 80},
      {"the older part only at 2.5 s per scan", 2.5, 0, 100, 300, 40, 80},
      {"whole ring at 60 s per scan", 60.0, 0, 0, 36000, 0, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const sim::CardRecordingSpec recording{.channels = 2, .interval = c.interval, .scans = 600,
                                           .startTime = kStart, .stopTime = c.stopTime,
                                           .recordingState = 0x80, .writePosition = 200};
    const std::vector<ShownScan> card = ShownCardScans(state, recording);
    ASSERT_EQ(card.size(), 600u);

    Upload(recording, c.from, c.to, "UP.KVD");
    EXPECT_EQ(fileRange.start, card.front().time) << "the range offered starts at the oldest scan's time";
    ASSERT_EQ(OpenFileLayer(state, "UP.KVD"), 0) << LastBox();
    const std::vector<ShownScan> copy = ScansInRecordingOrder(state);
    const std::uint32_t copyStop = state.field<std::uint32_t>(40);
    CloseFileLayer(state);
    ASSERT_EQ(copy.size(), c.scans);
    // The copy's stop ("E:") is the end of its latest scan.
    std::uint32_t latest = 0;
    for (const ShownScan& scan : copy) latest = std::max(latest, scan.time);
    EXPECT_GT(copyStop, latest);
    EXPECT_LE(copyStop, latest + static_cast<std::uint32_t>(std::ceil(c.interval))) << "the latest scan lies at " << latest;
    ExpectTheCardsScans(copy, card, c.firstScan);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
  }
}

}  // namespace
}  // namespace kx::pb::card::test
