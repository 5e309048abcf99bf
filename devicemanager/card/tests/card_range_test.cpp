// Card recording header values, file time range, byte selection and the range window's texts.
#include "devicemanager/card/card_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/byte_order.h"
#include "devicemanager/card/tests/support/image_reader.h"
#include "sim/card_image.h"

namespace kx::dm {
namespace {

// Checks the path from a recording's header to the bytes to upload: ReadCardFileInfo reads rate,
// length and times from a card image, CardFileRangeOf turns them into a range of seconds,
// CheckRangeTimes vets a choice within it, and SelectCardRange maps that choice to bytes and
// 512-byte blocks. The later steps are fed hand-made CardFileInfo values, so their numbers don't
// depend on the reader. This fixture holds one generated recording as a spec and the card image
// built from it. The image is a snapshot: after the spec's bytes change, the card has to be built
// again.
struct CardFixture {
  explicit CardFixture(sim::CardRecordingSpec recording) {
    spec.files.push_back({"LOG00001", "KVD", 1599990000, sim::GenerateCardRecording(recording)});
    card = std::make_unique<test::ImageReader>(sim::BuildCardImage(spec));
  }
  std::uint32_t address() const { return sim::CardImageFileAddress(spec, 0); }
  // Edits the spec's copy of the file, which the existing reader does not see.
  std::vector<std::uint8_t>& file() { return spec.files[0].bytes; }
  sim::CardImageSpec spec;
  std::unique_ptr<test::ImageReader> card;
};

TEST(CardFileInfo, HeaderValuesAndDerivedRateAndDuration) {
  struct Case { unsigned channels; bool marker; bool remote; std::size_t reads; };
  // The number of reads shows how far the header reaches: up to 11 channels it fits in the first
  // block, from 12 on a second one is needed. 29 is the largest count accepted here, and the next
  // test refuses 30.
  for (const Case& c : {Case{2, false, false, 1}, Case{3, true, true, 1}, Case{11, true, true, 1},
                        Case{12, true, true, 2}, Case{15, false, false, 2}, Case{29, true, true, 2}}) {
    SCOPED_TRACE(c.channels);
    CardFixture f({.channels = c.channels, .interval = 0.01, .scans = 500, .markerChannel = c.marker});
    const CardFileInfoResult r = ReadCardFileInfo(f.card->reader(), f.address());
    ASSERT_TRUE(r.info.has_value()) << r.message;
    EXPECT_EQ(r.info->channels, c.channels);
    // 1 / 0.01 s gives 100 scans a second, and the rate counts samples over all channels: 3
    // channels make 300.
    EXPECT_DOUBLE_EQ(r.info->rate, c.channels * 100.0);
    EXPECT_EQ(r.info->dataBytes, 500u * c.channels * 2);
    // 500 scans of 0.01 s. The header's start and stop times lie 10 seconds apart, so the duration
    // has to come from the data size and not from those times.
    EXPECT_DOUBLE_EQ(r.info->duration, 5.0);
    EXPECT_EQ(r.info->startTime, 1600000000u);
    EXPECT_EQ(r.info->stopTime, 1600000010u);
    EXPECT_EQ(r.info->remoteStorage, c.remote);
    EXPECT_EQ(f.card->asked.size(), c.reads);
  }
}

TEST(CardFileInfo, UnusableHeadersAndFailedReadsAreReported) {
  struct Case { const char* what; std::function<void(std::vector<std::uint8_t>&)> spoil; const char* message; };
  const auto interval = [](double v) {
    // The scan interval is a little-endian double at byte 28 of the header.
    return [v](std::vector<std::uint8_t>& file) { storeLe<double>(file, 28, v); };
  };
  // Not-a-number needs its own case because comparisons such as "not above 0" are false for it.
  // The smallest denormal is positive and finite, but dividing by it overflows the rate to
  // infinity.
  const std::vector<Case> cases = {
      {"no channels", [](auto& file) { file[0] = 0; }, kHeaderReadFailed},
      {"30 channels", [](auto& file) { file[0] = 30; }, kHeaderReadFailed},
      {"interval 0", interval(0.0), kHeaderReadFailed},
      {"negative interval", interval(-0.01), kHeaderReadFailed},
      {"interval not a number", interval(std::nan("")), kHeaderReadFailed},
      {"infinite interval", interval(std::numeric_limits<double>::infinity()), kHeaderReadFailed},
      {"rate past any number", interval(std::numeric_limits<double>::denorm_min()), kHeaderReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f({});
    c.spoil(f.file());
    // Builds the image again, since the fixture's first one was made before the header was
    // spoiled.
    f.card = std::make_unique<test::ImageReader>(sim::BuildCardImage(f.spec));
    const CardFileInfoResult r = ReadCardFileInfo(f.card->reader(), f.address());
    EXPECT_FALSE(r.info.has_value());
    EXPECT_EQ(r.message, c.message);
  }
  // 20 channels need both header blocks, so a failure in either one is reached. It gets the
  // transfer message, which keeps a failed read apart from an unusable header.
  for (std::uint32_t failing : {0u, 512u}) {
    CardFixture f({.channels = 20});
    f.card->failing = {f.address() + failing};
    EXPECT_EQ(ReadCardFileInfo(f.card->reader(), f.address()).message, kBlockTransferFailed);
  }
}

TEST(CardFileRange, EndsAtTheStopTimeOrStartsAtTheStartTime) {
  struct Case { const char* what; std::uint32_t start, stop; bool remote; std::int64_t from, to; std::int64_t saved = 777; };
  // With a stop time the range ends there and its start is worked out; without one it runs forward
  // from the start time. A remote-storage file with a stop time starts at its directory time,
  // unless that lies after the stop. Then, as for other files, the header's start counts if
  // usable, and otherwise the length is taken back from the stop.
  for (const Case& c : {Case{"stopped", 1000, 5000, false, 5000 - 12, 5000},
                        Case{"stopped remote-storage file", 1000, 5000, true, 777, 5000},
                        // A directory time after the stop would leave no time to choose.
                        Case{"remote-storage file saved after its stop", 1000, 5000, true, 1000, 5000, 5002},
                        Case{"remote-storage file saved after its stop, start unknown", 0, 5000, true, 4988, 5000,
                             5002},
                        Case{"remote-storage file saved at its stop", 1000, 5000, true, 5000, 5000, 5000},
                        // 12.5 s stopped at 5000: the first scan lies in the part second before 4988.
                        Case{"stopped, started in the part second", 4987, 5000, false, 4987, 5000},
                        Case{"stopped, start unknown", 0, 5000, false, 4988, 5000},
                        Case{"stopped, a start the length does not reach", 4980, 5000, false, 4988, 5000},
                        // The last of 1250 scans lies at 12.49 s: the second after it is the 13th.
                        Case{"no stop time", 1000, 0, false, 1000, 1013},
                        Case{"no stop time, remote storage", 1000, 0, true, 1000, 1013}}) {
    SCOPED_TRACE(c.what);
    // 2500 bytes are 1250 two-byte scans, 12.5 s at 0.01 s each. Counted back from 5000 that gives
    // 4987.5, so a start of 4987 is believable while 4980 is not, and the fallback uses 12 whole
    // seconds: 4988.
    CardFileInfo info{.channels = 1, .interval = 0.01, .rate = 100, .dataBytes = 2500, .duration = 12.5,
                      .startTime = c.start, .stopTime = c.stop, .remoteStorage = c.remote};
    const CardFileRange range = CardFileRangeOf(info, c.saved);
    EXPECT_EQ(range.start, c.from);
    EXPECT_EQ(range.end, c.to);
  }
}

TEST(CardFileRange, StartAndEndChecks) {
  const CardFileRange range{1000, 1010};
  struct Case { std::int64_t start, end; RangeError error; };
  // Both ends of the range are allowed, and so is a single second. The checks go in a fixed order:
  // start, then end, then their sequence. So 999 to 2000 reports the start, and 1000 to 999
  // reports an end outside the range, not one before the start.
  for (const Case& c : {Case{1000, 1010, RangeError::None}, Case{1005, 1005, RangeError::None},
                        Case{999, 1005, RangeError::StartOutside}, Case{1011, 1011, RangeError::StartOutside},
                        Case{999, 2000, RangeError::StartOutside}, Case{1000, 1011, RangeError::EndOutside},
                        Case{1000, 999, RangeError::EndOutside}, Case{1005, 1004, RangeError::EndBeforeStart}}) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    EXPECT_EQ(CheckRangeTimes(range, c.start, c.end), c.error);
  }
  EXPECT_EQ(OutsideRangeText("1/2/2020 3:04:05"), "1/2/2020 3:04:05 is outside acquired date and time range.");
}

TEST(CardSelection, BytesOffsetsAndBlocksAddUpToTheSelection) {
  struct Case {
    const char* what; unsigned n; double interval; std::int64_t s, e; std::optional<double> percent;
    std::uint32_t s0, s1, offset, first, whole, last;
  };
  // Two channels at 0.01 s make 400 bytes a second, so seconds 1 to 3 are bytes 400 to 1200: 112
  // bytes finish the first block, one whole block follows and 176 are left. At 0.007 s the ends
  // fall between scans: 142.86 becomes scan 143 and 285.7 becomes 285, at 6 bytes a scan. An empty
  // selection keeps its offset but has no bytes to take.
  const std::vector<Case> cases = {
      {"from the start", 2, 0.01, 0, 5, {}, 0, 2000, 0, 512, 2, 464},
      {"offset inside a block", 2, 0.01, 1, 3, {}, 400, 1200, 400, 112, 1, 176},
      {"rest past a whole block", 2, 0.01, 1, 4, {}, 400, 1600, 400, 112, 2, 64},
      {"block-aligned start", 1, 1.0 / 256, 1, 3, {}, 512, 1536, 0, 512, 1, 0},
      {"inside the first block", 2, 0.01, 0, 1, {}, 0, 400, 0, 400, 0, 0},
      {"inside the first block, offset", 3, 0.01, 1, 1, {}, 600, 600, 88, 0, 0, 0},
      {"three channels round to whole scans", 3, 0.007, 1, 2, {}, 858, 1710, 346, 166, 1, 174},
      {"leading half", 3, 0.01, 0, 0, 50.0, 0, 3000, 0, 512, 4, 440},
      {"whole file", 3, 0.01, 0, 0, 100.0, 0, 6000, 0, 512, 10, 368},
      {"a third, whole scans", 3, 0.01, 0, 0, 33.3, 0, 1992, 0, 512, 2, 456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFileInfo info{.channels = c.n, .interval = c.interval, .rate = c.n / c.interval, .dataBytes = 6000};
    // A percentage takes a leading part of the data and overrides the times: both are 0 in those
    // rows, yet 50 selects 3000 of the 6000 bytes.
    const CardSelection sel = SelectCardRange(info, {5000, 5010}, 5000 + c.s, 5000 + c.e, c.percent);
    EXPECT_EQ(sel.startByte, c.s0);
    EXPECT_EQ(sel.endByte, c.s1);
    EXPECT_EQ(sel.bytes, c.s1 - c.s0);
    EXPECT_EQ(sel.offset, c.offset);
    EXPECT_EQ(sel.firstBytes, c.first);
    EXPECT_EQ(sel.wholeBlocks, c.whole);
    EXPECT_EQ(sel.lastBytes, c.last);
    // The three parts must cover the selection exactly; otherwise an upload following them would
    // drop or repeat bytes.
    EXPECT_EQ(sel.firstBytes + 512u * sel.wholeBlocks + sel.lastBytes, sel.bytes);
  }
}

TEST(CardSelection, EndIsKeptInsideTheData) {
  // Ten seconds at 400 bytes a second would be 4000 bytes, four times what the file holds.
  CardFileInfo info{.channels = 2, .interval = 0.01, .rate = 200, .dataBytes = 1000};
  const CardSelection sel = SelectCardRange(info, {0, 10}, 0, 10, {});
  EXPECT_EQ(sel.endByte, 1000u);
  EXPECT_EQ(sel.bytes, 1000u);
}

TEST(CardRangeTexts, PercentageChecks) {
  const std::string notNumber =
      "The value entered is not a valid number.  Please enter a number greater than 0 and less than 100.";
  const std::string outside = "The number entered is invalid.  Please enter a number greater than 0 and less than 100.";
  struct Case { const char* text; std::optional<double> value; std::string message; };
  // 0 is refused and 100 is accepted. Surrounding spaces are ignored, but a trailing percent sign
  // makes the text no number, and so does an empty text; that decides which of the two messages
  // appears.
  for (const Case& c : {Case{"100", 100.0, ""}, Case{" 50 ", 50.0, ""}, Case{"0.5", 0.5, ""},
                        Case{"0", {}, outside}, Case{"100.01", {}, outside}, Case{"-5", {}, outside},
                        Case{"", {}, notNumber}, Case{"50%", {}, notNumber}, Case{"abc", {}, notNumber}}) {
    SCOPED_TRACE(c.text);
    const PercentageCheck check = CheckPercentage(c.text);
    EXPECT_EQ(check.value, c.value);
    EXPECT_EQ(check.message, c.message);
  }
}

TEST(CardRangeTexts, ElapsedSizeAndProgress) {
  // Hours, minutes and seconds carry no leading zeros, and a part second is kept: 7322.5 is 2 h, 2
  // min and 2.5 s.
  EXPECT_EQ(ElapsedTimeText(3700), "1:1:40");
  EXPECT_EQ(ElapsedTimeText(0), "0:0:0");
  EXPECT_EQ(ElapsedTimeText(7322.5), "2:2:2.5");
  // 1024 is the last size given in bytes; one more switches to KB with two decimals.
  EXPECT_EQ(SelectionSizeText(1024), "1024 Bytes");
  EXPECT_EQ(SelectionSizeText(1025), "1.00 KB");
  EXPECT_EQ(SelectionSizeText(1536), "1.50 KB");
  EXPECT_EQ(UploadProgressText(50, 200), "25.00% Complete.");
  EXPECT_EQ(UploadProgressText(200, 200), "100.00% Complete.");
}

}  // namespace
}  // namespace kx::dm
