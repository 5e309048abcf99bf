// "Upload Data" against a simulated instrument whose card holds generated recordings: the file
// list over the transport, and copies by time and by percentage that give the recording's header
// with its patches followed by exactly the selected samples.
#include "devicemanager/card/upload_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/byte_order.h"
#include "common/card_recording.h"
#include "devicemanager/card/card_listing.h"
#include "devicemanager/card/card_range.h"
#include "devicemanager/devices/entry_link.h"
#include "devicemanager/card/tests/support/utc_zone.h"
#include "testing/devicemanager/desk_fixture.h"
#include "sim/card_image.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::dm {
namespace {

constexpr std::int64_t kSaved = 1599999990;

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// The file list: Upload on the first file, then Cancel once the range window has closed.
const std::string kUploadFirstFile = Script(kFileListTemplate, {Click(kFileListUpload), "Cancel"});

class UploadDialogsTest : public test::DeskFixture {
 protected:
  test::UtcZone utc_;
  // A serial instrument whose card holds the given recordings as LOG0000n.KVD.
  TMyGlobals instrumentWith(const std::vector<sim::CardRecordingSpec>& recordings, std::int64_t saved = kSaved) {
    spec_ = {};
    for (std::size_t i = 0; i < recordings.size(); ++i)
      spec_.files.push_back({"LOG0000" + std::to_string(i + 1), "KVD", saved + 2 * static_cast<int>(i),
                             sim::GenerateCardRecording(recordings[i])});
    test::SerialUnit& unit = serialUnit();
    unit.with([&](sim::UnitInstrument& i) {
      i.card().present = true;
      i.card().freeSpace = 900000;
      i.card().image = sim::BuildCardImage(spec_);
    });
    TMyGlobals e;
    e.portType = PORT_SERIAL;
    e.address = test::kComPort;
    e.addressText = std::to_string(test::kComPort);
    e.firmwareRevision = 2.07;
    e.description = "Logger one";
    return e;
  }
  std::vector<std::uint8_t> fileBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::uint8_t> expected(std::size_t file, std::uint32_t s0, std::uint32_t s1, unsigned n,
                                     std::uint32_t start, std::uint32_t stop) const {
    const auto& recording = spec_.files[file].bytes;
    std::vector<std::uint8_t> bytes(CARD_HEADER_BYTES + (s1 - s0));
    std::copy(recording.begin(), recording.begin() + CARD_HEADER_BYTES, bytes.begin());
    std::copy(recording.begin() + CARD_HEADER_BYTES + s0, recording.begin() + CARD_HEADER_BYTES + s1,
              bytes.begin() + CARD_HEADER_BYTES);
    storeLe<std::uint32_t>(bytes, 8, s1 - s0);
    storeLe<std::uint32_t>(bytes, 36, start);
    storeLe<std::uint32_t>(bytes, 40, stop);
    storeLe<std::uint32_t>(bytes, 52, (s1 - s0) / (2 * n));
    storeLe<std::uint32_t>(bytes, 56, (s1 - s0) / (2 * n));
    return bytes;
  }

  sim::CardImageSpec spec_;

};

TEST_F(UploadDialogsTest, ListingOverTheTransportNamesEveryFileWithItsTime) {
  const TMyGlobals e = instrumentWith({{}, {.channels = 3, .markerChannel = true}});
  OpenEntryPort(*transport_, e.address);
  const CardListing listing = ReadCardListing(ExchangeOf(*transport_, PORT_SERIAL),
                                              [](const std::string& text) { ADD_FAILURE() << text; }, 2.07);
  ASSERT_EQ(listing.files.size(), 2u);
  EXPECT_EQ(listing.volume.kind, 1);
  EXPECT_EQ(listing.files[0].name, "LOG00001.KVD");
  EXPECT_EQ(listing.files[0].timeText, "12:26:30 9/13/2020 UTC");
  EXPECT_EQ(listing.files[1].timeText, "12:26:32 9/13/2020 UTC");
  EXPECT_EQ(listing.files[1].size, 1536u + 1000u * 6);
}

TEST_F(UploadDialogsTest, RangeByTimeGivesThePatchedHeaderAndTheSlice) {
  struct Case { const char* what; const char* start; const char* end; std::uint32_t s0, s1, from, to; };
  // 1000 scans of two channels at 10 ms, stopped at 1600000010 (9/13/2020 12:26:50 UTC).
  for (const Case& c : {Case{"offset zero", "9/13/2020 12:26:40", "9/13/2020 12:26:45", 0, 2000, 1600000000, 1600000005},
                        Case{"offset inside a block", "9/13/2020 12:26:41", "9/13/2020 12:26:44", 400, 1600,
                             1600000001, 1600000004},
                        Case{"inside the first block", "9/13/2020 12:26:40", "9/13/2020 12:26:41", 0, 400,
                             1600000000, 1600000001}}) {
    SCOPED_TRACE(c.what);
    const TMyGlobals e = instrumentWith({{}});
    const std::string path = folder() + "copy.KVD";
    host_.scriptDialog(kUploadFirstFile);
    host_.scriptDialog(
        Script(kSelectFileTemplate, {Type(kRangeStartEdit, c.start), Type(kRangeEndEdit, c.end), Type(kRangePathEdit, path), "OK"}));
    ShowCardFileList(0, *transport_, e, 1);
    const auto bytes = fileBytes(path);
    EXPECT_EQ(bytes, expected(0, c.s0, c.s1, 2, c.from, c.to));
    const auto header = readCardRecordingHeader(bytes);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(cardScanCount(*header), (c.s1 - c.s0) / 4);
    EXPECT_FALSE(comm_->PortOpen());  // the list closed the port
    EXPECT_TRUE(host_.boxes().empty());
  }
}

// A recording of 10.5 s: its range counts whole seconds, and the window's own start and end (or an
// end typed at the file's end) copy every scan it holds.
TEST_F(UploadDialogsTest, TheFilesWholeRangeCopiesEveryRecordedScan) {
  struct Case { const char* what; std::uint32_t stop; std::vector<std::string> steps; std::uint32_t from, to; };
  const std::vector<Case> cases = {
      {"stopped, default times", 1600000011, {}, 1600000001, 1600000011},
      {"stopped, the end typed", 1600000011, {Type(kRangeEndEdit, "9/13/20 12:26:51")}, 1600000001, 1600000011},
      {"stop time unknown, default times", 0, {}, 1600000000, 1600000010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TMyGlobals e = instrumentWith({{.scans = 1050, .startTime = 1600000000, .stopTime = c.stop}});
    const std::string path = folder() + "whole.KVD";
    std::vector<std::string> steps = c.steps;
    steps.insert(steps.end(), {Type(kRangePathEdit, path), "OK"});
    host_.scriptDialog(kUploadFirstFile);
    host_.scriptDialog(Script(kSelectFileTemplate, steps));
    ShowCardFileList(0, *transport_, e, 1);
    EXPECT_EQ(fileBytes(path), expected(0, 0, 4200, 2, c.from, c.to));
    EXPECT_TRUE(host_.boxes().empty());
  }
}

TEST_F(UploadDialogsTest, RemoteStorageFileByPercentage) {
  struct Case { const char* percent; std::uint32_t s1; std::uint32_t stop; };
  for (const Case& c : {Case{"50", 3000, 0}, Case{"100", 6000, 1600000010}}) {
    SCOPED_TRACE(c.percent);
    const TMyGlobals e = instrumentWith({{.channels = 3, .markerChannel = true}});
    const std::string path = folder() + "remote.KVD";
    host_.scriptDialog(kUploadFirstFile);
    host_.scriptDialog(Script(kSelectFileTemplate, {Type(kRangePercentEdit, c.percent), Type(kRangePathEdit, path), "OK"}));
    ShowCardFileList(0, *transport_, e, 1);
    EXPECT_EQ(fileBytes(path), expected(0, 0, c.s1, 3, 1600000000, c.stop));
  }
}

// Entering the end or the path edit shows the size of the selection as Refresh would.
TEST_F(UploadDialogsTest, EnteringTheEndOrPathEditRefreshesTheSelectedSize) {
  for (const int entered : {int{kRangeEndEdit}, int{kRangePathEdit}}) {
    SCOPED_TRACE(entered);
    const TMyGlobals e = instrumentWith({{}});
    host_.scriptDialog(kUploadFirstFile);
    // 5 s of the 10 s file: 500 scans of two channels.
    host_.scriptDialog(Script(kSelectFileTemplate, {Expect(kRangeSizeText, "3.91 KB"),
                                                    Type(kRangeStartEdit, "9/13/2020 12:26:45"),
                                                    Type(entered, entered == kRangePathEdit ? folder() + "x.KVD"
                                                                                            : "9/13/2020 12:26:50"),
                                                    Expect(kRangeSizeText, "1.95 KB"), "Cancel"}));
    ShowCardFileList(0, *transport_, e, 1);
    EXPECT_TRUE(host_.boxes().empty());
  }
}

// In the hour a clock is set back every local time names two moments. The times the window shows
// stand for the moments it took them from, and a time typed there is read as the moment inside
// the file: recordings in or across that hour are copied whole by default, by the range typed,
// and by percentage, with the header's times of the samples copied.
TEST_F(UploadDialogsTest, TimesInTheHourTheClockIsSetBackSelectTheRecordedSamples) {
  test::UtcZone eastern("EST5EDT,M3.2.0,M11.1.0");
  // The clock goes from 1:59:59 EDT back to 1:00:00 EST at 1604210400 (11/1/2020 6:00:00 UTC).
  constexpr std::uint32_t kSecondOneThirty = 1604212200;  // 1:30:00 EST, the second 1:30
  const auto tenSeconds = [](std::uint32_t start, unsigned n = 2) {
    return sim::CardRecordingSpec{.channels = n, .startTime = start, .stopTime = start + 10, .markerChannel = n == 3};
  };
  struct Case {
    const char* what; sim::CardRecordingSpec recording; std::int64_t saved;
    std::vector<std::string> steps; std::uint32_t s0, s1, from, to;
  };
  const std::vector<Case> cases = {
      {"the whole file in the second hour", tenSeconds(kSecondOneThirty), kSaved, {}, 0, 4000, kSecondOneThirty,
       kSecondOneThirty + 10},
      {"a range typed in the second hour", tenSeconds(kSecondOneThirty), kSaved,
       {Type(kRangeStartEdit, "11/1/2020 1:30:02"), Type(kRangeEndEdit, "11/1/2020 1:30:05")}, 800, 2000,
       kSecondOneThirty + 2, kSecondOneThirty + 5},
      {"the whole file across the change", tenSeconds(1604210395), kSaved, {}, 0, 4000, 1604210395, 1604210405},
      // 1:20 EDT to 1:40 EST: the end's text names also a moment an hour earlier, inside the file.
      {"80 minutes across the change",
       {.channels = 1, .interval = 1.0, .scans = 4800, .startTime = 1604208000, .stopTime = 1604212800}, kSaved, {},
       0, 9600, 1604208000, 1604212800},
      {"a remote-storage file saved in the second hour", tenSeconds(kSecondOneThirty, 3), kSecondOneThirty, {}, 0,
       6000, kSecondOneThirty, kSecondOneThirty + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TMyGlobals e = instrumentWith({c.recording}, c.saved);
    const std::string path = folder() + "dst.KVD";
    std::filesystem::remove(path);
    std::vector<std::string> steps = c.steps;
    steps.insert(steps.end(), {Type(kRangePathEdit, path), "OK"});
    const std::size_t boxes = host_.boxes().size();
    host_.scriptDialog(kUploadFirstFile);
    host_.scriptDialog(Script(kSelectFileTemplate, steps));
    ShowCardFileList(0, *transport_, e, 1);
    for (std::size_t i = boxes; i < host_.boxes().size(); ++i) ADD_FAILURE() << host_.boxes()[i].request.text;
    EXPECT_EQ(fileBytes(path), expected(0, c.s0, c.s1, c.recording.channels, c.from, c.to));
  }
}

TEST_F(UploadDialogsTest, TimesOutsideTheFileAreRefusedAndReset) {
  const TMyGlobals e = instrumentWith({{}});
  host_.scriptDialog(kUploadFirstFile);
  host_.scriptDialog(Script(kSelectFileTemplate,
                            {Type(kRangeStartEdit, "9/13/2020 12:26:39"), Click(kRangeRefresh),
                             Expect(kRangeStartEdit, "9/13/2020 12:26:40"), Type(kRangeEndEdit, "9/13/2020 12:26:39"),
                             Click(kRangeRefresh), "Cancel"}));
  ShowCardFileList(0, *transport_, e, 1);
  ASSERT_EQ(host_.boxes().size(), 2u);
  EXPECT_EQ(host_.boxes()[0].request.caption, "Enter Start Time");
  EXPECT_EQ(host_.boxes()[0].request.text, "9/13/2020 12:26:39 is outside acquired date and time range.");
  EXPECT_EQ(host_.boxes()[1].request.caption, "Enter End Time");
}

TEST_F(UploadDialogsTest, UnreadableHeaderIsReportedAndNothingIsCopied) {
  const TMyGlobals e = instrumentWith({{}});
  serial_->with([](sim::UnitInstrument& i) {
    storeLe<double>(std::span<std::uint8_t>(i.card().image), sim::CardImageFileAddress({}, 0) + 28, 0.0);
  });
  host_.scriptDialog(kUploadFirstFile);
  const std::string path = folder() + "copy.KVD";
  host_.scriptDialog(Script(kSelectFileTemplate, {Type(kRangePathEdit, path), "OK", "Cancel"}));
  ShowCardFileList(0, *transport_, e, 1);
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text, "Error reading Kivrel Header.");
  EXPECT_FALSE(std::ifstream(path).good()) << "no copy is written";
}

// A recording whose length is not written yet (growing, data bytes 0) has nothing to upload: the
// user is told so and no file is written.
TEST_F(UploadDialogsTest, AGrowingRecordingIsNotUploadedAndTheUserIsToldWhy) {
  const TMyGlobals e = instrumentWith({{.recordingState = kCardGrowing, .writePosition = 600}});
  serial_->with([](sim::UnitInstrument& i) {
    storeLe<std::uint32_t>(std::span<std::uint8_t>(i.card().image), sim::CardImageFileAddress({}, 0) + 8, 0u);
  });
  host_.scriptDialog(kUploadFirstFile);
  const std::string path = folder() + "growing.KVD";
  host_.scriptDialog(Script(kSelectFileTemplate, {Type(kRangePathEdit, path), "OK", "Cancel"}));
  ShowCardFileList(0, *transport_, e, 1);
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text, kLengthNotFinal);
  EXPECT_FALSE(std::ifstream(path).good()) << "no copy is written";
}

// Cancel while the blocks come in: the copy stops before the next block, the part copy (whose
// header would claim the whole range) goes, and the user is told that nothing was kept.
TEST_F(UploadDialogsTest, CancelDuringTheUploadKeepsNoFileAndSaysSo) {
  const TMyGlobals e = instrumentWith({{}});  // 10 s of two channels: 16 blocks of samples
  host_.scriptDialog(kUploadFirstFile);
  const std::string path = folder() + "cancelled.KVD";
  host_.scriptDialog(Script(kSelectFileTemplate, {Type(kRangePathEdit, path)}));
  // Cancel waits in the queue when OK is clicked: the upload meets it at its first progress.
  host_.queueAction([this] {
    const ui::HWND range = host_.dialogs().back().hwnd;
    ui::PostMessage(range, ui::WM_COMMAND, ui::IDCANCEL, 0);
    ui::UserClick(ui::GetDlgItem(range, ui::IDOK));
  });
  ShowCardFileList(0, *transport_, e, 1);
  const auto blocksRead = serial_->with([](sim::UnitInstrument& i) {
    return std::count(i.commands().begin(), i.commands().end(), "m0");
  });
  EXPECT_LT(blocksRead, 3 + 16) << "the copy stopped before the end";
  EXPECT_FALSE(std::ifstream(path).good()) << "no part copy is kept";
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text, kUploadCancelled);
}

TEST_F(UploadDialogsTest, PcCopyNamesAreKeptPlain) {
  struct Case { const char* card; const char* pc; };
  for (const Case& c : {Case{"LOG00001.KVD", "LOG00001.KVD"}, Case{"SHORT   .KVD", "SHORT.KVD"},
                        Case{"../X    .KVD", "CARDFILE.KVD"}, Case{"A/B     .KVD", "CARDFILE.KVD"},
                        Case{"        .   ", "CARDFILE.KVD"}}) {
    SCOPED_TRACE(c.card);
    EXPECT_EQ(PcCopyName(c.card), c.pc);
  }
}

}  // namespace
}  // namespace kx::dm
