// "Upload Data" against a simulated instrument whose card holds generated recordings: the file
// list over the transport, and copies by time and by percentage that give the recording's header
// with its patches followed by exactly the selected samples.
#include "devicemanager/card/upload_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/byte_order.h"
#include "common/card_recording.h"
#include "devicemanager/card/card_listing.h"
#include "devicemanager/card/card_range.h"
#include "devicemanager/globals/number_text.h"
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

  // Copies the first file with the range window's `steps`, then the path and OK, into `path`
  // (removed first); any message shown on the way is a failure.
  void copyFirstFile(const TMyGlobals& e, std::vector<std::string> steps, const std::string& path) {
    std::filesystem::remove(path);
    steps.insert(steps.end(), {Type(kRangePathEdit, path), "OK"});
    const std::size_t boxes = host_.boxes().size();
    host_.scriptDialog(kUploadFirstFile);
    host_.scriptDialog(Script(kSelectFileTemplate, steps));
    ShowCardFileList(0, *transport_, e, 1);
    for (std::size_t i = boxes; i < host_.boxes().size(); ++i) ADD_FAILURE() << host_.boxes()[i].request.text;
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
    std::filesystem::remove(path);  // each case writes its own copy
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

// A recording of 10.5 s: the window's own start and end (or an end typed at the file's end) copy
// every scan it holds, the copy starting at the time of its first scan.
TEST_F(UploadDialogsTest, TheFilesWholeRangeCopiesEveryRecordedScan) {
  struct Case { const char* what; std::uint32_t stop; std::vector<std::string> steps; std::uint32_t from, to; };
  const std::vector<Case> cases = {
      {"stopped, default times", 1600000011, {}, 1600000000, 1600000011},
      {"stopped, the end typed", 1600000011, {Type(kRangeEndEdit, "9/13/20 12:26:51")}, 1600000000, 1600000011},
      {"stop time unknown, default times", 0, {}, 1600000000, 1600000011},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TMyGlobals e = instrumentWith({{.scans = 1050, .startTime = 1600000000, .stopTime = c.stop}});
    const std::string path = folder() + "whole.KVD";
    std::filesystem::remove(path);  // each case writes its own copy
    std::vector<std::string> steps = c.steps;
    steps.insert(steps.end(), {Type(kRangePathEdit, path), "OK"});
    host_.scriptDialog(kUploadFirstFile);
    host_.scriptDialog(Script(kSelectFileTemplate, steps));
    ShowCardFileList(0, *transport_, e, 1);
    EXPECT_EQ(fileBytes(path), expected(0, 0, 4200, 2, c.from, c.to));
    EXPECT_TRUE(host_.boxes().empty());
  }
}

// The copy's time axis: scan k of a recording lies at its start time + k x interval, and its stop
// time is the second after its last scan. A copy keeps the source's interval; its start time is
// its first scan's time to the nearest second (the very time of that scan when a scan falls on
// the second) and its stop time follows its last scan, whatever part second the recording's
// length ends in.
// Every source starts at 1600000000 (9/13/20 12:26:40) and stops the second after its last scan.
TEST_F(UploadDialogsTest, TheCopysHeaderTimesAreTheTimesOfItsFirstAndLastScan) {
  struct Case {
    const char* what; sim::CardRecordingSpec recording;
    std::optional<std::int64_t> from, to;  // typed seconds after the start (none: the window's own time)
    std::optional<double> percent;         // remote storage: the leading part
  };
  constexpr std::uint32_t kStart = 1600000000;
  const auto recording = [](unsigned n, double interval, std::uint32_t scans, bool marker = false, bool stopped = true) {
    const auto lastSecond = static_cast<std::uint32_t>(std::floor((scans - 1) * interval + 1e-9));
    return sim::CardRecordingSpec{.channels = n, .interval = interval, .scans = scans, .startTime = kStart,
                                  .stopTime = stopped ? kStart + lastSecond + 1 : 0, .markerChannel = marker};
  };
  const std::vector<Case> cases = {
      {"whole seconds, from the file's start", recording(2, 0.01, 1000), 0, 5, {}},
      {"whole seconds, from the middle", recording(2, 0.01, 1000), 3, 7, {}},
      {"whole seconds, default times", recording(2, 0.01, 1000), {}, {}, {}},
      {"10.5 s, default times", recording(2, 0.01, 1050), {}, {}, {}},
      {"10.5 s, from the file's start", recording(2, 0.01, 1050), 0, 4, {}},
      {"10.5 s, from the middle to the end", recording(2, 0.01, 1050), 3, {}, {}},
      {"10.5 s, in the middle", recording(2, 0.01, 1050), 3, 7, {}},
      {"no stop time, default times", recording(2, 0.01, 1000, false, false), {}, {}, {}},
      {"no stop time 10.5 s, default times", recording(2, 0.01, 1050, false, false), {}, {}, {}},
      {"no stop time 10.5 s, from the middle to the end", recording(2, 0.01, 1050, false, false), 3, {}, {}},
      // 3 channels at 0.3 s a scan: scans fall on every third second only.
      {"odd rate, from a scan on the second", recording(3, 0.3, 35), 3, {}, {}},
      {"odd rate, from a part second", recording(3, 0.3, 35), 1, 7, {}},
      {"odd rate, from another part second", recording(3, 0.3, 35), 2, {}, {}},
      // 2.5 s a scan: the second after the last scan comes before the end of T.
      {"long interval, default times", recording(1, 2.5, 5), {}, {}, {}},
      {"long interval, from a scan on the second", recording(1, 2.5, 5), 5, {}, {}},
      {"remote storage, half", recording(3, 0.01, 1000, true), {}, {}, 50.0},
      {"remote storage 10.5 s, half", recording(3, 0.01, 1050, true), {}, {}, 50.0},
      {"remote storage 10.5 s, whole", recording(3, 0.01, 1050, true), {}, {}, 100.0},
  };
  const auto timeText = [](std::int64_t seconds) {
    const std::int64_t s = 40 + seconds;  // 12:26:40 + seconds, inside the minute's next one
    return "9/13/2020 12:" + std::to_string(26 + s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TMyGlobals e = instrumentWith({c.recording});
    const std::string path = folder() + "axis.KVD";
    std::vector<std::string> steps;
    if (c.from) steps.push_back(Type(kRangeStartEdit, timeText(*c.from)));
    if (c.to) steps.push_back(Type(kRangeEndEdit, timeText(*c.to)));
    if (c.percent) steps.push_back(Type(kRangePercentEdit, GeneralNumberText(*c.percent, 3)));
    copyFirstFile(e, steps, path);

    // The scans the user named: from the one in progress at the typed start to the one before
    // the one in progress at the typed end (or the leading part, or all).
    const double iv = c.recording.interval;
    const std::uint32_t n = c.recording.channels, all = c.recording.scans;
    const auto scanAt = [&](std::int64_t seconds) {
      return static_cast<std::uint32_t>(std::floor(seconds / iv + 1e-9));
    };
    const std::uint32_t first = c.from ? scanAt(*c.from) : 0;
    const std::uint32_t end = c.percent ? static_cast<std::uint32_t>(*c.percent / 100 * all) : c.to ? scanAt(*c.to) : all;
    const auto copy = fileBytes(path);
    const auto header = readCardRecordingHeader(copy);
    const auto& source = spec_.files[0].bytes;
    EXPECT_EQ(copy.size(), CARD_HEADER_BYTES + (end - first) * 2 * n);
    if (!header || copy.size() != CARD_HEADER_BYTES + (end - first) * 2 * n) continue;
    EXPECT_TRUE(std::equal(copy.begin() + CARD_HEADER_BYTES, copy.end(),
                           source.begin() + CARD_HEADER_BYTES + first * 2 * n))
        << "the copy holds scans " << first << " to " << end - 1;
    EXPECT_EQ(loadLe<double>(copy, 28), iv) << "the copy keeps the source's interval";
    EXPECT_EQ(copy[0], source[0]) << "and its channels";
    const double firstTime = kStart + first * iv;
    const double startError = header->fixed.startTime - firstTime;
    EXPECT_LE(std::fabs(startError), 0.5)
        << "start " << header->fixed.startTime << ", first scan at " << std::fixed << firstTime;
    const auto stopAfter = static_cast<std::uint32_t>(std::floor(kStart + (end - 1) * iv + 1e-9)) + 1;
    if (c.percent && *c.percent < 100)
      EXPECT_EQ(header->fixed.stopTime, 0u) << "a part of a remote-storage file has no stop time yet";
    else
      EXPECT_EQ(header->fixed.stopTime, stopAfter) << "the last scan lies at " << std::fixed << kStart + (end - 1) * iv;
  }
}

// Slow recordings (a scan every 2.5 s, every minute): the copy starts with a scan next to the
// typed start (less than a scan from it), and its header's start time is that scan's time, so
// that every copied scan reads within half a second of its time on the card. A recording's stop
// time may be the second after its last scan, which lies up to a scan less a second before the
// end of its length: its range still starts at its first scan.
TEST_F(UploadDialogsTest, SlowRecordingsCopiesKeepTheTimesOfTheirScans) {
  constexpr std::uint32_t kStart = 1600000000;  // 9/13/2020 12:26:40 UTC
  struct Case {
    const char* what; unsigned n; double interval; std::uint32_t scans;
    bool stopAfterLastScan;                 // else the stop ends the last scan's interval
    std::optional<std::int64_t> from, to;   // typed seconds after the start
  };
  const std::vector<Case> cases = {
      {"a scan a minute, default times", 1, 60, 10, true, {}, {}},
      {"a scan a minute, stopped at the end of the length", 1, 60, 10, false, {}, {}},
      {"a scan a minute, from between two scans", 1, 60, 10, true, 90, 400},
      {"a scan a minute, from just after a scan", 1, 60, 10, true, 70, {}},
      {"two channels every 2.5 s, from a part scan", 2, 2.5, 12, true, 4, 21},
      {"two channels every 2.5 s, default times", 2, 2.5, 12, true, {}, {}},
      {"0.3 s a scan, from a part second", 1, 0.3, 35, true, 2, {}},
  };
  const auto timeText = [](std::int64_t utc) {
    using namespace std::chrono;
    const sys_seconds at{seconds{utc}};
    const year_month_day d{floor<days>(at)};
    const hh_mm_ss t{at - floor<days>(at)};
    char text[48];
    std::snprintf(text, sizeof text, "%u/%u/%d %d:%02d:%02d", unsigned(d.month()), unsigned(d.day()), int(d.year()),
                  int(t.hours().count()), int(t.minutes().count()), int(t.seconds().count()));
    return std::string(text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lastScan = static_cast<std::uint32_t>(std::floor((c.scans - 1) * c.interval + 1e-9));
    const std::uint32_t stop =
        kStart + (c.stopAfterLastScan ? lastScan + 1 : static_cast<std::uint32_t>(std::lround(c.scans * c.interval)));
    const sim::CardRecordingSpec recording{.channels = c.n, .interval = c.interval, .scans = c.scans,
                                           .startTime = kStart, .stopTime = stop};
    const TMyGlobals e = instrumentWith({recording});
    std::vector<std::string> steps;
    if (c.from) steps.push_back(Type(kRangeStartEdit, timeText(kStart + *c.from)));
    if (c.to) steps.push_back(Type(kRangeEndEdit, timeText(kStart + *c.to)));
    const std::string path = folder() + "slow.KVD";
    copyFirstFile(e, steps, path);

    const auto copy = fileBytes(path);
    const auto header = readCardRecordingHeader(copy);
    ASSERT_TRUE(header.has_value());
    const std::size_t scanBytes = 2 * c.n;
    const std::size_t copied = (copy.size() - CARD_HEADER_BYTES) / scanBytes;
    ASSERT_GT(copied, 0u);
    EXPECT_EQ(header->fixed.dataBytes, copied * scanBytes);
    // The card scan the copy starts with, found by its samples.
    const auto& source = spec_.files[0].bytes;
    std::vector<std::uint32_t> firsts;
    for (std::uint32_t k = 0; k + copied <= c.scans; ++k)
      if (std::equal(copy.begin() + CARD_HEADER_BYTES, copy.end(), source.begin() + CARD_HEADER_BYTES + k * scanBytes))
        firsts.push_back(k);
    ASSERT_EQ(firsts.size(), 1u) << "the copy holds one run of the card's scans";
    const std::uint32_t first = firsts[0];
    const double typed = c.from.value_or(0);
    EXPECT_LT(std::fabs(first * c.interval - typed), c.interval) << "a scan next to the typed start";
    // Every copied scan j lies at start + j x interval in the copy and at kStart + (first + j) x
    // interval on the card: the two start times differ by no more than half a second.
    const double cardTime = kStart + first * c.interval;
    EXPECT_LE(std::fabs(header->fixed.startTime - cardTime), 0.5)
        << "copy starts at " << header->fixed.startTime << ", its first scan lies at " << std::fixed << cardTime;
    EXPECT_DOUBLE_EQ(header->fixed.sampleInterval, c.interval);
  }
}

// A remote-storage file is uploaded by the leading percentage the user types, also when the
// card's directory saved it after its stop time (an entry written at the close).
TEST_F(UploadDialogsTest, RemoteStorageFileByPercentage) {
  struct Case { const char* percent; std::uint32_t s1; std::uint32_t stop; std::int64_t saved; };
  for (const Case& c : {Case{"50", 3000, 0, kSaved}, Case{"100", 6000, 1600000010, kSaved},
                        Case{"50", 3000, 0, 1600000012}, Case{"100", 6000, 1600000010, 1600000012}}) {
    SCOPED_TRACE(std::string(c.percent) + "%, saved at " + std::to_string(c.saved));
    const std::size_t boxes = host_.boxes().size();
    const TMyGlobals e = instrumentWith({{.channels = 3, .markerChannel = true}}, c.saved);
    const std::string path = folder() + "remote.KVD";
    std::filesystem::remove(path);  // each case writes its own copy
    host_.scriptDialog(kUploadFirstFile);
    host_.scriptDialog(Script(kSelectFileTemplate, {Type(kRangePercentEdit, c.percent), Type(kRangePathEdit, path), "OK"}));
    ShowCardFileList(0, *transport_, e, 1);
    EXPECT_EQ(fileBytes(path), expected(0, 0, c.s1, 3, 1600000000, c.stop));
    for (std::size_t i = boxes; i < host_.boxes().size(); ++i) ADD_FAILURE() << host_.boxes()[i].request.text;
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
    copyFirstFile(e, c.steps, path);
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

// A recording whose data-byte count is 0 has nothing to upload, and no file is written. The user
// is told why by its state: one still being written has no final length yet; a finished one (its
// instrument stopped before it wrote its length) is not still being recorded.
TEST_F(UploadDialogsTest, ARecordingWithoutItsLengthIsNotUploadedAndTheUserIsToldWhy) {
  struct Case { const char* what; std::uint8_t state; const char* message; };
  for (const Case& c : {Case{"growing", kCardGrowing, kLengthNotFinal},
                        Case{"wrapping", kCardWrapping, kLengthNotFinal},
                        Case{"complete", kCardComplete, kLengthNotWritten},
                        Case{"circular, complete", kCardCircularComplete, kLengthNotWritten}}) {
    SCOPED_TRACE(c.what);
    const std::size_t shown = host_.boxes().size();
    const TMyGlobals e = instrumentWith({{.recordingState = c.state, .writePosition = 600}});
    serial_->with([](sim::UnitInstrument& i) {
      storeLe<std::uint32_t>(std::span<std::uint8_t>(i.card().image), sim::CardImageFileAddress({}, 0) + 8, 0u);
    });
    host_.scriptDialog(kUploadFirstFile);
    const std::string path = folder() + "nolength.KVD";
    host_.scriptDialog(Script(kSelectFileTemplate, {Type(kRangePathEdit, path), "OK", "Cancel"}));
    ShowCardFileList(0, *transport_, e, 1);
    ASSERT_EQ(host_.boxes().size(), shown + 1);
    EXPECT_EQ(host_.boxes()[shown].request.text, c.message);
    EXPECT_FALSE(std::ifstream(path).good()) << "no copy is written";
  }
}

// A file already at the copy's path is kept unless the user agrees to replace it, and then it is
// only replaced by a whole copy: an upload that fails part-way leaves it as it was.
TEST_F(UploadDialogsTest, AFileAtTheCopysPathIsReplacedOnlyWhenAskedAndByAWholeCopy) {
  struct Case { const char* what; int answer; bool cutBlock; bool replaced; std::vector<std::string> boxes; };
  const std::string path = folder() + "earlier.KVD";
  const std::string question = "Confirm Save As|" + ReplaceFileText(path);
  const std::vector<Case> cases = {
      {"declined", ui::IDNO, false, false, {question}},
      {"agreed", ui::IDYES, false, true, {question}},
      {"agreed, a block read fails", ui::IDYES, true, false,
       {question, std::string("|") + kBlockTransferFailed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TMyGlobals e = instrumentWith({{}});  // 10 s of two channels
    if (c.cutBlock)
      serial_->with([](sim::UnitInstrument& i) {
        i.faults().add({.kind = sim::FaultKind::CutReply, .letter = 'm', .argument = '0', .skip = 10, .count = 100});
      });
    const std::vector<std::uint8_t> earlier(700, 0x5A);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(earlier.data()), static_cast<std::streamsize>(earlier.size()));
    }
    const std::size_t shown = host_.boxes().size();
    host_.answerBox(c.answer);
    host_.scriptDialog(kUploadFirstFile);
    host_.scriptDialog(Script(kSelectFileTemplate, {Type(kRangePathEdit, path), "OK", "Cancel"}));
    ShowCardFileList(0, *transport_, e, 1);
    std::vector<std::string> boxes;
    for (std::size_t i = shown; i < host_.boxes().size(); ++i)
      boxes.push_back(host_.boxes()[i].request.caption + "|" + host_.boxes()[i].request.text);
    EXPECT_EQ(boxes, c.boxes);
    // The whole file: 1000 scans of two channels from 1600000000, stopped at 1600000010.
    EXPECT_EQ(fileBytes(path), c.replaced ? expected(0, 0, 4000, 2, 1600000000, 1600000010) : earlier);
    EXPECT_FALSE(std::filesystem::exists(path + ".new")) << "no part copy is left beside it";
  }
}

// A path that names no file the copy can be written to is refused before anything is read, and
// the window stays open for another path.
TEST_F(UploadDialogsTest, APathThatNamesNoFileIsRefusedAndTheWindowStays) {
  for (const std::string& bad : {folder() + "missing/copy.KVD", folder() + "adir", std::string()}) {
    SCOPED_TRACE(bad);
    const TMyGlobals e = instrumentWith({{}});
    std::filesystem::create_directories(folder() + "adir");
    const std::string good = folder() + "good.KVD";
    std::filesystem::remove(good);
    const std::size_t shown = host_.boxes().size();
    host_.scriptDialog(kUploadFirstFile);
    host_.scriptDialog(
        Script(kSelectFileTemplate, {Type(kRangePathEdit, bad), "OK", Type(kRangePathEdit, good), "OK"}));
    ShowCardFileList(0, *transport_, e, 1);
    ASSERT_EQ(host_.boxes().size(), shown + 1);
    EXPECT_EQ(host_.boxes()[shown].request.text, "Error Opening " + bad + ".");
    EXPECT_EQ(fileBytes(good), expected(0, 0, 4000, 2, 1600000000, 1600000010));
    EXPECT_TRUE(std::filesystem::is_directory(folder() + "adir"));
    EXPECT_FALSE(std::filesystem::exists(bad + ".new"));
  }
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
