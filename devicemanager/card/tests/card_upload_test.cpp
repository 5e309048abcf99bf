// Copy of a card recording's range: the written file is the recording's header with the
// selection's patches followed by exactly the selected sample bytes, and it reads back as a card
// recording of the expected scans; failed reads, failed writes and a cancel stop the copy.
#include "devicemanager/card/card_upload.h"

#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "common/card_recording.h"
#include "devicemanager/card/tests/support/image_reader.h"
#include "sim/card_image.h"

namespace kx::dm {
namespace {

// It lies 10000 seconds before the 1600000000 at which the first test's recordings start, so an
// expected start or stop time cannot be met by the directory time instead.
constexpr std::int64_t kSaved = 1599990000;

// One card holding one recording, with everything a copy of it produces. Output, progress and the
// write budget are not reset between runs, so each instance serves a single run.
struct Upload {
  explicit Upload(const sim::CardRecordingSpec& recording) {
    spec.files.push_back({"LOG00001", "KVD", kSaved, sim::GenerateCardRecording(recording)});
    // The image is built from the spec, so the file has to be in it first. The reader's callback
    // keeps a pointer to the ImageReader, which must outlive the copy.
    card = std::make_unique<test::ImageReader>(sim::BuildCardImage(spec));
    info = *ReadCardFileInfo(card->reader(), address()).info;
    // Reading the file info has already asked for blocks; forgetting them lets a test count only
    // the copy's own reads.
    card->asked.clear();
  }
  std::uint32_t address() const { return sim::CardImageFileAddress(spec, 0); }
  const std::vector<std::uint8_t>& recording() const { return spec.files[0].bytes; }

  // Runs the copy with callbacks that record into this instance. Reads go to the image, and the
  // two limits below decide when a write fails or a cancel is seen.
  UploadResult run(const CardSelection& selection, bool whole) {
    CardUploadIo io;
    io.read = card->reader();
    io.write = [this](std::span<const std::uint8_t> bytes) {
      // The budget counts calls, not bytes: 0 refuses the first write, 3 accepts three and refuses
      // the fourth. Only that one call fails, so a copy that carried on would leave extra bytes in
      // the output.
      if (writesLeft-- == 0) return false;
      out.insert(out.end(), bytes.begin(), bytes.end());
      return true;
    };
    io.progress = [this](std::uint64_t written) { progress.push_back(written); };
    // Cancel is tied to the number of progress reports, which makes the stopping point the same on
    // every run; the default limit is never reached.
    io.cancelled = [this] { return progress.size() >= cancelAfter; };
    return UploadCardRange(io, address(), info, selection, whole);
  }

  sim::CardImageSpec spec;
  std::unique_ptr<test::ImageReader> card;
  CardFileInfo info;
  std::vector<std::uint8_t> out;
  std::vector<std::uint64_t> progress;
  int writesLeft = 1 << 30;
  std::size_t cancelAfter = ~std::size_t{0};
};

// Two channels at 100 scans a second take 400 bytes a second, three take 600: seconds 1 to 4 of a
// two-channel file are bytes 400 to 1600, the end exclusive.
TEST(CardUpload, FileIsThePatchedHeaderAndTheSelectedSlice) {
  struct Case {
    const char* what; unsigned n; bool marker; std::int64_t s, e; std::optional<double> percent;
    std::uint32_t s0, s1; std::uint32_t start, stop;
  };
  // 1000 scans at 10 ms, stopped at 1600000010: the file covers 1600000000..1600000010.
  const std::vector<Case> cases = {
      {"offset zero", 2, false, 0, 5, {}, 0, 2000, 1600000000, 1600000005},
      {"offset inside a block", 2, false, 1, 4, {}, 400, 1600, 1600000001, 1600000004},
      {"inside the first block", 2, false, 0, 1, {}, 0, 400, 1600000000, 1600000001},
      {"inside the first block at an offset", 3, false, 1, 2, {}, 600, 1200, 1600000001, 1600000002},
      {"to the end", 3, false, 9, 10, {}, 5400, 6000, 1600000009, 1600000010},
      {"remote storage, leading half", 3, true, 0, 0, 50.0, 0, 3000, 1600000000, 0},
      // 33.3 % of 6000 bytes ends inside scan 333: the copy ends at the last whole scan before it.
      {"remote storage, a third", 3, true, 0, 0, 33.3, 0, 1992, 1600000000, 0},
      {"remote storage, whole file", 3, true, 0, 0, 100.0, 0, 6000, 1600000000, 1600000010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Upload up({.channels = c.n, .interval = 0.01, .scans = 1000, .markerChannel = c.marker});
    const CardFileRange range = CardFileRangeOf(up.info, kSaved);
    const std::int64_t from = c.percent ? range.start : 1600000000 + c.s;
    const CardSelection sel = SelectCardRange(up.info, range, from, 1600000000 + c.e, c.percent);
    // The expected file is built from these offsets, so a wrong selection ends the test here
    // instead of showing up as a wrong copy.
    ASSERT_EQ(sel.startByte, c.s0);
    ASSERT_EQ(sel.endByte, c.s1);
    // An empty percentage compares unequal to 100.0, so selections by time pass false, as do the
    // partial percentages, whose expected stop time is 0.
    ASSERT_EQ(up.run(sel, c.percent == 100.0), UploadResult::Done);

    // Starting from the source's own header means that any byte changed outside the five patched
    // fields fails the comparison.
    std::vector<std::uint8_t> expected(up.recording().begin(), up.recording().begin() + CARD_HEADER_BYTES);
    const std::uint32_t bytes = c.s1 - c.s0;
    storeLe<std::uint32_t>(expected, 8, bytes);
    storeLe<std::uint32_t>(expected, 36, c.start);
    storeLe<std::uint32_t>(expected, 40, c.stop);
    // Both fields take the number of scans copied: 2000 bytes of two channels are 2000 / 4 = 500.
    storeLe<std::uint32_t>(expected, 52, bytes / (2 * c.n));
    storeLe<std::uint32_t>(expected, 56, bytes / (2 * c.n));
    expected.insert(expected.end(), up.recording().begin() + CARD_HEADER_BYTES + c.s0,
                    up.recording().begin() + CARD_HEADER_BYTES + c.s1);
    EXPECT_EQ(up.out, expected);

    const auto header = readCardRecordingHeader(up.out);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(cardScanCount(*header), bytes / (2 * c.n));
    EXPECT_EQ(up.out.size(), CARD_HEADER_BYTES + header->fixed.dataBytes);
    EXPECT_EQ(header->fixed.dataBytes % (2 * c.n), 0u) << "the copy holds whole scans only";
    ASSERT_FALSE(up.progress.empty());
    // Progress counts sample bytes only; the header's 1536 are not in it.
    EXPECT_EQ(up.progress.back(), bytes);
    // Three header blocks, then one read per block the slice touches.
    EXPECT_EQ(up.card->asked.size(), 3 + (c.s1 - 1) / 512 - c.s0 / 512 + 1);
  }
}

TEST(CardUpload, ACircularRecordingIsCopiedOldestScanFirst) {
  // 1000 scans of 2 channels in a ring whose oldest scan is 377: seconds 2 to 7 are logical scans
  // 200..699, physical 577..999 and then 0..76.
  Upload up({.channels = 2, .scans = 1000, .recordingState = kCardCircularComplete, .writePosition = 377});
  const CardFileRange range = CardFileRangeOf(up.info, kSaved);
  const CardSelection sel = SelectCardRange(up.info, range, range.start + 2, range.start + 7, {});
  ASSERT_EQ(sel.bytes, 2000u);
  ASSERT_EQ(up.run(sel, false), UploadResult::Done);
  const auto header = readCardRecordingHeader(up.out);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(cardRecordingState(*header), kCardCircularComplete);
  // The copy is already in time order, so its oldest scan is scan 0. Keeping the source's 377
  // would make a reader start in the middle of it.
  EXPECT_EQ(cardWritePosition(*header), 0u);
  EXPECT_EQ(header->fixed.dataBytes, 2000u);
  const auto data = up.recording().begin() + CARD_HEADER_BYTES;
  // The slice is in two pieces: 423 scans up to the ring's end, then 77 from its beginning,
  // together 500 scans or 2000 bytes.
  std::vector<std::uint8_t> expected(data + 4 * 577, data + 4 * 1000);
  expected.insert(expected.end(), data, data + 4 * 77);
  EXPECT_EQ(std::vector<std::uint8_t>(up.out.begin() + CARD_HEADER_BYTES, up.out.end()), expected);
  EXPECT_EQ(up.progress.back(), 2000u);
}

// The selection still has a start to count from, but the copy's header keeps the 0 of the source,
// while the stop time is patched as usual.
TEST(CardUpload, StartTimeUnknownStaysUnknown) {
  Upload up({.channels = 2, .startTime = 0, .stopTime = 1600000010});
  const CardFileRange range = CardFileRangeOf(up.info, kSaved);
  const CardSelection sel = SelectCardRange(up.info, range, range.start + 2, range.start + 3, {});
  ASSERT_EQ(up.run(sel, false), UploadResult::Done);
  EXPECT_EQ(loadLe<std::uint32_t>(up.out, 36), 0u);
  EXPECT_EQ(loadLe<std::uint32_t>(up.out, 40), static_cast<std::uint32_t>(range.start + 3));
}

// The sizes written show the order of work: the whole header is read before it goes out as one
// write of 1536 bytes, and each data block is then read, written and reported in turn.
TEST(CardUpload, FailuresAndCancelStopTheCopy) {
  struct Case {
    const char* what; std::uint32_t failingBlock; int writesLeft; std::size_t cancelAfter;
    UploadResult result; std::size_t written;
  };
  // Selection 400..3600 of a 2-channel file: first block 112 bytes, then 6 whole blocks, then 16.
  const std::vector<Case> cases = {
      {"header block unreadable", 1, 1 << 30, ~std::size_t{0}, UploadResult::HeaderUnreadable, 0},
      {"first data block unreadable", 3, 1 << 30, ~std::size_t{0}, UploadResult::BlockUnreadable, 1536},
      {"a later block unreadable", 6, 1 << 30, ~std::size_t{0}, UploadResult::BlockUnreadable, 1536 + 112 + 1024},
      {"header not written", 99, 0, ~std::size_t{0}, UploadResult::WriteFailed, 0},
      {"data not written", 99, 3, ~std::size_t{0}, UploadResult::WriteFailed, 1536 + 112 + 512},
      {"cancelled after two blocks", 99, 1 << 30, 2, UploadResult::Cancelled, 1536 + 112 + 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Upload up({.channels = 2});
    // Set only after construction, which reads the header itself; the failure then meets the copy
    // and not the setup.
    up.card->failing = {up.address() + 512 * c.failingBlock};
    up.writesLeft = c.writesLeft;
    up.cancelAfter = c.cancelAfter;
    const CardFileRange range = CardFileRangeOf(up.info, kSaved);
    const CardSelection sel = SelectCardRange(up.info, range, range.start + 1, range.start + 9, {});
    // The written sizes in the table hold for this selection only: 112 + 6 x 512 + 16 = 3200.
    ASSERT_EQ(sel.bytes, 3200u);
    EXPECT_EQ(up.run(sel, false), c.result);
    EXPECT_EQ(up.out.size(), c.written);
  }
}

}  // namespace
}  // namespace kx::dm
