// PAIRVIEW's document: channel groups from the published header and the messages when they
// cannot be resolved, the ring copy (where the trail starts, the depth reduction), values and
// texts, the export and the template file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "addons/xyview/tests/support/fake_driver.h"
#include "addons/xyview/xy_document.h"
#include "common/control_block.h"
#include "stream/ring_writer.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"
#include "ui/host/scripted_host.h"
#include "ui/window/host.h"

namespace kx::xy {
namespace {

using test::FakeDriver;
using test::HeaderFields;
using test::MakeHeader;

class XyDocTest : public ::testing::Test {
 protected:
  XyDocTest() {
    doc_.showMessage = [this](const std::string& text, bool forced) { messages_.push_back(text + (forced ? "!" : "")); };
    doc_.stopAcquisition = [this] { ++stops_; };
  }
  void publish(const HeaderFields& fields, std::size_t ringSamples = 31494) {
    driver_.header = MakeHeader(fields);
    driver_.ring.assign(ringSamples, 0);
    for (std::size_t i = 0; i < ringSamples; ++i) driver_.ring[i] = static_cast<std::int16_t>(i * 4);
  }

  XySettings settings_;
  FakeDriver driver_;
  XyDoc doc_{settings_, driver_};
  std::vector<std::string> messages_;
  int stops_ = 0;
};

TEST_F(XyDocTest, ConfigurationStatesAndTheirMessages) {
  struct Case {
    const char* name;
    bool running;
    HeaderFields fields;
    std::array<int, 4> x, y;
    bool valid;
    std::vector<std::string> messages;
  };
  HeaderFields wide;
  wide.inputs.assign(30, 0);
  for (int i = 0; i < 30; ++i) wide.inputs[static_cast<std::size_t>(i)] = i % 29 + 1;
  const Case cases[] = {
      {"no acquisition", false, {}, {0, 0, 0, 0}, {1, 0, 0, 0}, false, {kNotRunning, kTwoChannels}},
      {"one channel", true, HeaderFields{{1}}, {0, 0, 0, 0}, {1, 0, 0, 0}, false, {kTwoChannels}},
      {"group 1 not found", true, HeaderFields{{1, 3}}, {0, 0, 0, 0}, {1, 0, 0, 0}, false, {kChannelsNotFound}},
      {"found", true, HeaderFields{{3, 1, 2}}, {0, 0, 0, 0}, {1, 0, 0, 0}, true, {}},
      {"30 records: the whole word counts", true, wide, {28, 0, 0, 0}, {27, 0, 0, 0}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    driver_ = FakeDriver();
    if (c.running) publish(c.fields);
    settings_.XChannel = c.x;
    settings_.YChannel = c.y;
    doc_.ReadConfiguration();
    EXPECT_EQ(doc_.IsConfigValid(), c.valid);
    EXPECT_EQ(messages_, c.messages);
  }
  EXPECT_EQ(doc_.ScanWidth(), 30) << "N from the whole word when the header is longer than 1156 bytes";
}

TEST_F(XyDocTest, GroupsResolveToScanPositions) {
  publish(HeaderFields{{5, 1, 2, 3}});
  settings_.XChannel = {0, 2, 2, 4};  // inputs 1, 3, 3, 5
  settings_.YChannel = {1, 2, 7, 4};  // inputs 2, 3, 8 (none), 5
  doc_.ReadConfiguration();
  ASSERT_TRUE(doc_.IsConfigValid());
  EXPECT_EQ((std::array{doc_.XIndex(0), doc_.YIndex(0)}), (std::array{1, 2}));
  EXPECT_FALSE(doc_.GroupEnabled(1)) << "X = Y: off";
  EXPECT_EQ((std::array{doc_.XIndex(2), doc_.YIndex(2)}), (std::array{3, 0})) << "a missing Y is the first record";
  EXPECT_TRUE(doc_.GroupEnabled(2));
  EXPECT_EQ(doc_.GetYTrail(1), nullptr);
  EXPECT_FALSE(doc_.GroupEnabled(3)) << "both on the first record";
}

// A header of more than 29 records numbers the inputs with the whole byte: input 33 is not
// input 1, and input 41 can be chosen; a shorter one keeps flags above the input number.
TEST_F(XyDocTest, InputNumbersByTheHeadersRecordCount) {
  struct Case {
    const char* name;
    std::vector<int> inputs;
    int records;
    int x, y;  // the settings: channels from 0
    int xIndex, yIndex;
  };
  const Case cases[] = {
      {"144 records", {1, 33, 2, 41}, 144, 40, 0, 3, 0},
      {"144 records, input 33 chosen", {33, 1, 2}, 144, 32, 1, 0, 2},
      {"29 records: a differential input 1", {2, 0x41}, 29, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderFields fields;
    fields.inputs = c.inputs;
    fields.records = c.records;
    publish(fields);
    settings_.XChannel = {c.x, 0, 0, 0};
    settings_.YChannel = {c.y, 0, 0, 0};
    doc_.ReadConfiguration();
    ASSERT_TRUE(doc_.IsConfigValid()) << ::testing::PrintToString(messages_);
    EXPECT_EQ((std::array{doc_.XIndex(0), doc_.YIndex(0)}), (std::array{c.xIndex, c.yIndex}));
  }
}

// The scans as the acquisition's server stores them in the ring, whole and one after another, a
// scan that reaches the ring's end going on at its start; each sample tells its scan (modulo
// 256) and its position in the scan.
std::int16_t Sample(std::uint32_t scan, std::uint32_t position) {
  return static_cast<std::int16_t>(((scan % 256) * 32 + position) * 4);
}
void StoreScans(FakeDriver& driver, std::uint32_t ringSamples, std::uint32_t n, std::uint32_t scans) {
  AcquisitionControlBlock cb{};
  cb.ringSamples = static_cast<std::uint16_t>(ringSamples);
  cb.armIndex = static_cast<std::uint16_t>(ringSamples);  // no reader holds the writer back
  driver.ring.assign(ringSamples, 0);
  std::vector<std::int16_t> scan(n);
  for (std::uint32_t k = 0; k < scans; ++k) {
    for (std::uint32_t p = 0; p < n; ++p) scan[p] = Sample(k, p);
    ASSERT_TRUE(stream::WriteScan(cb, driver.ring.data(), scan, {}));
  }
  driver.writePosition = cb.writeIndex;
}

// Each trail point pairs two samples of one scan, the X and the Y position of its group, and the
// points are the newest scans in order, also after the ring has wrapped in the middle of a scan.
TEST_F(XyDocTest, TheTrailPairsSamplesOfTheNewestScansAfterEveryWrap) {
  struct Case {
    const char* name;
    std::uint32_t ringSamples, n, scans;
  };
  const Case cases[] = {
      {"a ring of whole scans", 31492, 4, 3 * 7873 + 100},
      {"a ring two samples over whole scans, one lap on", 31494, 4, 7873 + 300},
      {"two laps on", 31494, 4, 2 * 7873 + 300},
      {"the newest scan runs over the ring's end", 31494, 4, 7874},
      {"7 channels, several laps", 31494, 7, 5 * 4499 + 17},
      {"the first lap", 31494, 7, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_ = FakeDriver();
    HeaderFields fields;
    fields.inputs.clear();
    for (std::uint32_t i = 1; i <= c.n; ++i) fields.inputs.push_back(static_cast<int>(i));
    driver_.header = MakeHeader(fields);
    ASSERT_NO_FATAL_FAILURE(StoreScans(driver_, c.ringSamples, c.n, c.scans));
    settings_.XChannel = {2, 3, 0, 0};  // group 1: input 3 against input 1; group 2: input 4 against input 2
    settings_.YChannel = {0, 1, 0, 0};
    settings_.XYDepth = 64;
    doc_.ReadConfiguration();
    ASSERT_EQ(doc_.AcquireTrail(), 0);
    ASSERT_EQ(doc_.PointCount(), 64);
    EXPECT_EQ(driver_.copies.back().second, 64 * c.n);
    for (int k = 0; k < 64; ++k) {
      const std::uint32_t scan = c.scans - 64 + static_cast<std::uint32_t>(k);
      const std::array<std::int16_t, 4> pairs = {doc_.GetXTrail(0)[k], doc_.GetYTrail(0)[k], doc_.GetXTrail(1)[k],
                                                 doc_.GetYTrail(1)[k]};
      const std::array<std::int16_t, 4> stored = {Sample(scan, 2), Sample(scan, 0), Sample(scan, 3), Sample(scan, 1)};
      if (pairs != stored) {
        ADD_FAILURE() << "point " << k << ": " << ::testing::PrintToString(pairs) << ", scan " << scan << " holds "
                      << ::testing::PrintToString(stored);
        break;
      }
    }
  }
  EXPECT_TRUE(messages_.empty());
}

// A template loaded after the configuration was read brings another depth: the next step copies
// that many scans, deeper (cut to half the ring) or shallower, and the trail holds them all.
TEST_F(XyDocTest, TheNextStepFollowsADepthThatATemplateChanged) {
  publish(HeaderFields{{1, 2, 3}}, 3000);
  doc_.ReadConfiguration();
  ASSERT_EQ(doc_.AcquireTrail(), 0);
  ASSERT_EQ(doc_.PointCount(), 64);
  struct Case {
    int templateDepth, points;
  };
  for (const Case c : {Case{2048, 500}, Case{16, 16}, Case{400, 400}}) {
    SCOPED_TRACE(c.templateDepth);
    XySettings fromFile = settings_;
    fromFile.XYDepth = c.templateDepth;
    ASSERT_TRUE(doc_.Load(WriteTemplate(fromFile)));
    driver_.copies.clear();
    ASSERT_EQ(doc_.AcquireTrail(), 0);
    EXPECT_EQ(settings_.XYDepth, c.points);
    EXPECT_EQ(doc_.PointCount(), c.points);
    ASSERT_EQ(driver_.copies.size(), 1u);
    EXPECT_EQ(driver_.copies[0].second, 3u * static_cast<std::uint32_t>(c.points));
    // The newest scans end at the write position (0): the last one starts 3 samples before the ring's end.
    EXPECT_EQ(doc_.GetXTrail(0)[c.points - 1], driver_.ring[2997]);
    EXPECT_EQ(doc_.GetYTrail(0)[c.points - 1], driver_.ring[2998]);
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(XyDocTest, TheDepthShrinksToHalfTheRingAndFailuresStopTheLoop) {
  HeaderFields sixteen;
  sixteen.inputs.clear();
  for (int i = 1; i <= 16; ++i) sixteen.inputs.push_back(i);
  publish(sixteen);
  settings_.XYDepth = 2048;
  doc_.ReadConfiguration();
  EXPECT_EQ(settings_.XYDepth, 984);

  driver_ = FakeDriver();  // the acquisition has gone; the header copy stays as it was
  messages_.clear();
  doc_.ReadConfiguration();
  EXPECT_EQ(messages_, std::vector<std::string>{kNotRunning});
  EXPECT_FALSE(doc_.IsConfigValid()) << "an old header copy does not make it valid";
  EXPECT_EQ(settings_.XYDepth, 984) << "the depth is not reduced to nothing";
  messages_.clear();
  stops_ = 0;
  EXPECT_EQ(doc_.AcquireTrail(), -1);
  EXPECT_EQ(messages_.back(), kBadConfiguration);
  EXPECT_GE(stops_, 1);
}

TEST_F(XyDocTest, ValuesAndTexts) {
  struct Case {
    double slope;
    int decimals;
  };
  for (const Case& c : {Case{0.1, 1}, Case{25, 0}, Case{20.0 / 32768, 4}, Case{0, 0}}) EXPECT_EQ(DecimalPlaces(c.slope), c.decimals) << c.slope;

  HeaderFields fields{{1, 2}};
  fields.slope = 0.1;
  publish(fields);
  doc_.ReadConfiguration();
  EXPECT_EQ(doc_.FormatX(123 * 4, true, 0), "12.3Volt");
  EXPECT_EQ(doc_.FormatY(-7, false, 0), "-0.2") << "word -7: count -2 with flag 1";

  fields.slope = 20.0 / 32768;
  publish(fields);
  doc_.ReadConfiguration();
  EXPECT_EQ(doc_.ValueToRaw(90, true), 32764) << "the count is limited to 8191";
  EXPECT_EQ(doc_.ValueToRaw(-90, false), -32768);
  EXPECT_DOUBLE_EQ(doc_.RawToDisplayValue(32764, true), 4.9994) << "rounded to the 4 places of the slope";
}

// The printout's "X: ... /div" and "Y: ... /div" state how far apart in engineering units two
// grid lines one division apart are: the values the axis labels show there differ by that much,
// on a rising and a falling line, with and without an intercept.
TEST_F(XyDocTest, APerDivisionTextIsTheDistanceBetweenTheValuesOneDivisionApart) {
  struct Case {
    double slope, intercept;
  };
  const int division = 4096;  // raw words: 1024 counts
  for (const Case& c : {Case{0.01, 0}, Case{0.01, 25}, Case{-0.01, 0}, Case{-0.01, 25}, Case{-2.5, -40}}) {
    SCOPED_TRACE(std::to_string(c.slope) + " " + std::to_string(c.intercept));
    HeaderFields fields{{1, 2}};
    fields.slope = c.slope;
    fields.intercept = c.intercept;
    fields.unit = "bar";
    publish(fields);
    doc_.ReadConfiguration();
    for (const int from : {-8000, 0, 12000}) {
      const double here = std::atof(doc_.FormatX(from, false, 0).c_str());
      const double there = std::atof(doc_.FormatX(from + division, false, 0).c_str());
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.*fbar", DecimalPlaces(c.slope), std::fabs(there - here));
      EXPECT_EQ(doc_.FormatXSpan(division, 0), expected);
      EXPECT_EQ(doc_.FormatYSpan(division, 0), expected);
    }
  }
}

// Each set-up of the acquisition (its start, other channels, another rate) stores its scans from
// the ring's start again with the wrap count at 0. Until the ring has wrapped, the trail is made
// of this set-up's scans only: never of the ring past the write position, which holds nothing
// yet or the scans of the set-up before in their own channel layout.
TEST_F(XyDocTest, TheTrailHoldsOnlyScansOfTheAcquisitionsSetUp) {
  constexpr std::int16_t kEarlierSetUp = 0x7FFC;
  struct Case {
    const char* name;
    std::uint32_t scans;  // stored since the set-up
    int points;           // trail points taken
  };
  const Case cases[] = {
      {"five scans since the set-up", 5, 5},
      {"more scans than the depth", 100, 64},
      {"the ring has wrapped since", 31492 / 4 + 10, 64},
      {"no whole scan yet", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_ = FakeDriver();
    driver_.header = MakeHeader(HeaderFields{});  // four inputs
    AcquisitionControlBlock cb{};
    cb.ringSamples = 31492;
    cb.armIndex = cb.ringSamples;
    driver_.ring.assign(cb.ringSamples, kEarlierSetUp);
    std::vector<std::int16_t> scan(4);
    for (std::uint32_t k = 0; k < c.scans; ++k) {
      for (std::uint32_t p = 0; p < 4; ++p) scan[p] = Sample(k, p);
      ASSERT_TRUE(stream::WriteScan(cb, driver_.ring.data(), scan, {}));
    }
    driver_.writePosition = cb.writeIndex;
    driver_.wrapCount = static_cast<std::uint16_t>(cb.wrapCount);
    settings_.XChannel = {2, 0, 0, 0};
    settings_.YChannel = {0, 0, 0, 0};
    settings_.XYDepth = 64;
    doc_.OnNewDocument();  // Clear: no frame taken yet
    ASSERT_TRUE(doc_.IsConfigValid());
    ASSERT_EQ(doc_.AcquireTrail(), 0);
    ASSERT_EQ(doc_.PointCount(), c.points);
    EXPECT_EQ(doc_.DataPresent(), c.points > 0);
    const std::uint32_t first = c.scans - static_cast<std::uint32_t>(c.points);
    for (int k = 0; k < c.points; ++k) {
      SCOPED_TRACE("point " + std::to_string(k));
      EXPECT_EQ(doc_.GetXTrail(0)[k], Sample(first + static_cast<std::uint32_t>(k), 2));
      EXPECT_EQ(doc_.GetYTrail(0)[k], Sample(first + static_cast<std::uint32_t>(k), 0));
    }
    settings_.UseIndex = 1;
    const std::string exported = doc_.ExportText();
    EXPECT_EQ(static_cast<int>(std::count(exported.begin(), exported.end(), '\n')), c.points + 1) << "rows: the points";
  }
}

// A sample word carries event, gap and digital flags in its two low bits. Every road that shows a
// sample (cursor panes, Save Data, the plot's value scale) reads the word's count through the
// channel's line, as the acquisition and the playback read the same sample: for every flag value,
// negative counts included, with an offset and a falling line.
TEST_F(XyDocTest, AFlaggedSampleReadsAsItsCountThroughTheLine) {
  const int counts[] = {-8192, -3, -2, -1, 0, 1, 8191};
  std::vector<std::int16_t> words;
  for (int count : counts)
    for (int flags = 0; flags < 4; ++flags) words.push_back(static_cast<std::int16_t>(count * 4 + flags));
  HeaderFields fields{{1, 2}};
  fields.slope = -0.5;
  fields.intercept = 1.5;
  fields.unit = "psi";
  publish(fields, 2 * words.size() * 4);
  for (std::size_t k = 0; k < words.size(); ++k) driver_.ring[2 * k] = driver_.ring[2 * k + 1] = words[k];
  settings_.XChannel = {0, 0, 0, 0};
  settings_.YChannel = {1, 0, 0, 0};
  settings_.XYDepth = static_cast<int>(words.size());
  settings_.UseIndex = 1;
  driver_.writePosition = static_cast<std::uint16_t>(2 * words.size());
  doc_.ReadConfiguration();
  ASSERT_EQ(doc_.AcquireTrail(), 0);

  const std::string exported = doc_.ExportText();
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = exported.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(exported.substr(at, end - at));
  ASSERT_EQ(lines.size(), words.size() + 1);
  for (std::size_t k = 0; k < words.size(); ++k) {
    const double count = std::floor(words[k] / 4.0);
    const double value = -0.5 * count + 1.5;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.1f", value);  // slope 0.5: one decimal place
    SCOPED_TRACE("word " + std::to_string(words[k]));
    ASSERT_EQ(doc_.GetXTrail(0)[k], words[k]);
    doc_.SetCursorIndex(static_cast<int>(k));
    EXPECT_EQ(doc_.CursorXText(0), std::string(shown) + "psi");
    EXPECT_EQ(doc_.CursorYText(0), std::string(shown) + "psi");
    EXPECT_EQ(lines[k + 1], std::to_string(k) + "," + shown + "," + shown);
    EXPECT_EQ(doc_.TemplateXValue(words[k], 0), value);
    EXPECT_EQ(doc_.TemplateYValue(words[k], 0), value);
  }
}

TEST_F(XyDocTest, ExportInIndexAndTimeModes) {
  HeaderFields fields{{1, 2, 3}};
  fields.slope = 0.5;
  fields.interval = 0.001;
  publish(fields, 60);
  for (std::size_t i = 0; i < 60; ++i) driver_.ring[i] = static_cast<std::int16_t>(4 * i);
  settings_.XChannel = {0, 2, 0, 0};
  settings_.YChannel = {1, 0, 0, 0};  // group 2: input 3 against input 1; groups 3 and 4 off
  settings_.XYDepth = 2;
  driver_.writePosition = 6;  // the newest two scans start at 0
  doc_.ReadConfiguration();
  ASSERT_EQ(doc_.AcquireTrail(), 0);
  settings_.UseIndex = 1;
  EXPECT_EQ(doc_.ExportText(),
            "index, Volt,Volt,Volt,Volt,Volt,Volt,Volt,Volt\n"
            "0,0.0,0.5,1.0,0.0\n"
            "1,1.5,2.0,2.5,1.5\n");
  settings_.UseIndex = 0;
  EXPECT_EQ(doc_.ExportText(),
            "sec, Volt,Volt,Volt,Volt,Volt,Volt,Volt,Volt,\n"
            "0.000000,0.0,0.5,1.0,0.0\n"
            "0.001000,1.5,2.0,2.5,1.5\n");
}

// A document holding 2000 points of a running acquisition, for Save Data in a child process.
struct PointsDocument {
  PointsDocument() {
    HeaderFields fields{{1, 2, 3}};
    fields.slope = 0.5;
    driver.header = MakeHeader(fields);
    driver.ring.assign(6000, 0);
    for (std::size_t i = 0; i < driver.ring.size(); ++i) driver.ring[i] = static_cast<std::int16_t>(i * 4);
    settings.XChannel = {0, 0, 0, 0};
    settings.YChannel = {1, 0, 0, 0};
    settings.XYDepth = 2000;
    settings.UseIndex = 1;
    driver.writePosition = 6000;
    doc.showMessage = [](const std::string&, bool) {};
    doc.stopAcquisition = [] {};
    doc.ReadConfiguration();
    doc.AcquireTrail();
  }
  XySettings settings;
  FakeDriver driver;
  XyDoc doc{settings, driver};
};

using kxtest::SaveStop;

// Child: Save Data of the points to args[0], stopped as args[1] says (markers in args[2]).
int saveDataStopped(const std::vector<std::string>& args) {
  PointsDocument points;
  const std::string text = points.doc.ExportText();
  ui::ScriptedHost host;
  ui::SetHost(&host);
  host.answerFileDialog(args.at(0));
  kxtest::stopSaveAt(static_cast<SaveStop>(std::stoi(args.at(1))), text.size(), args.at(2));
  return points.doc.SaveData(0) ? 0 : 1;
}

const bool kRoles = kxtest::runChildRoleIfRequested({{"save-data", saveDataStopped}});

class StoppedSaveData : public ::testing::TestWithParam<SaveStop> {};

// Save Data over an earlier export by a viewer killed part-way (in the middle of writing, or with
// the points written and not yet in place) or held before putting them in place: the earlier file
// stays whole until the new one is whole, and the next Save Data puts its file in place with
// nothing left beside it.
TEST_P(StoppedSaveData, TheEarlierFileStaysWholeUntilTheNewOneIsWhole) {
  (void)kRoles;
  const SaveStop stop = GetParam();
  kxtest::TempFolder folder, markers;
  const std::string path = folder / "POINTS.txt", earlier = "index, Volt,Volt\n0,1.0,2.0\n";
  std::ofstream(path, std::ios::binary) << earlier;
  const auto contents = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  PointsDocument points;
  const std::string text = points.doc.ExportText();
  const plat::ProcessRef saver =
      kxtest::startChild("save-data", {path, std::to_string(static_cast<int>(stop)), markers.path()});
  ASSERT_NO_FATAL_FAILURE(kxtest::awaitSaveStop(saver, stop, markers.path()));
  EXPECT_TRUE(contents() == earlier) << "the earlier file is whole while the new one is not in place";
  if (stop == SaveStop::heldBeforeRename) {
    EXPECT_EQ(kxtest::releaseHeldSave(saver, markers.path()), 0u);
  } else {
    ui::ScriptedHost host;
    ui::SetHost(&host);
    host.answerFileDialog(path);
    EXPECT_TRUE(points.doc.SaveData(0));
    ui::SetHost(nullptr);
  }
  EXPECT_TRUE(contents() == text) << "the points whole";
  EXPECT_EQ(kxtest::folderEntries(folder.path()), std::vector<std::string>{"POINTS.txt"});
}

std::string StopName(const ::testing::TestParamInfo<SaveStop>& info) { return kxtest::saveStopName(info.param); }

INSTANTIATE_TEST_SUITE_P(Stops, StoppedSaveData,
                         ::testing::Values(SaveStop::killedWhileWriting, SaveStop::killedBeforeRename,
                                           SaveStop::heldBeforeRename),
                         StopName);

// The faults of the next test: the Nth write or sync of the exported file fails as on a full disk
// (writes of other files go through).
long gExportFailAt = 0, gExportSeen = 0;

bool ExportFailsNow(int fd) {
  std::error_code error;
  const std::string path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
  return path.find("POINTS.txt") != std::string::npos && ++gExportSeen == gExportFailAt;
}

plat::Syscalls FailingExportWrites() {
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int fd, const void* b, size_t n) -> long {
    return ExportFailsNow(fd) ? (errno = ENOSPC, -1) : plat::realSyscalls().write(fd, b, n);
  };
  calls.fsync = [](int fd) -> int { return ExportFailsNow(fd) ? (errno = EIO, -1) : plat::realSyscalls().fsync(fd); };
  return calls;
}

// Save Data over an earlier export on a disk that fills up at its Nth write or sync (N = 1, 2,
// ... until it gets through): each failure is told and leaves the earlier file byte for byte with
// nothing beside it; the save that gets through leaves the points whole.
TEST(XySaveData, OntoAFullDiskLeavesTheEarlierFileWhole) {
  PointsDocument document;
  XyDoc& doc_ = document.doc;
  const std::string points = doc_.ExportText();
  ASSERT_GT(points.size(), 10000u);

  kxtest::TempFolder folder;
  const std::string path = folder / "POINTS.txt", earlier = "index, Volt,Volt\n0,1.0,2.0\n";
  ui::ScriptedHost host;
  ui::SetHost(&host);
  const auto contents = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  bool through = false;
  for (long n = 1; n < 50 && !through; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << earlier;
    host.answerFileDialog(path);
    const std::size_t boxes = host.boxes().size();
    gExportFailAt = n;
    gExportSeen = 0;
    bool saved = false;
    {
      plat::ScopedSyscalls faults(FailingExportWrites());
      saved = doc_.SaveData(0);
    }
    through = gExportSeen < n;
    EXPECT_EQ(saved, through);
    EXPECT_TRUE(contents() == (through ? points : earlier)) << "the earlier file or the new one, whole";
    EXPECT_EQ(host.boxes().size(), boxes + (through ? 0 : 1)) << "a failure is told";
    EXPECT_EQ(kxtest::folderEntries(folder.path()), std::vector<std::string>{"POINTS.txt"});
  }
  EXPECT_TRUE(through);
  ui::SetHost(nullptr);
}

// A frame keeps the calibration and interval it was taken under: when the acquisition publishes
// another configuration (another rate, a channel gone, the inputs moved) and the trails are not
// taken again, the cursor panes and Save Data still give the stored samples' own values and times.
TEST_F(XyDocTest, ATakenFrameReadsAsStoredAfterAConfigurationUpdate) {
  // Each input has its own calibration: input 1 0.5 Volt, input 2 0.1 Amp, input 3 2 Bar a count.
  const auto header = [](std::vector<int> inputs, double interval, double input1Slope = 0.5) {
    HeaderFields fields;
    fields.inputs = inputs;
    fields.interval = interval;
    std::vector<std::uint8_t> h = MakeHeader(fields);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const double slopes[] = {input1Slope, 0.1, 2};
      static constexpr const char* kUnits[] = {"Volt", "Amp", "Bar"};
      const std::size_t r = 110 + 36 * i, input = static_cast<std::size_t>(inputs[i] - 1);
      std::memcpy(&h[r + 8], &slopes[input], sizeof(double));
      std::memset(&h[r + 24], 0, 6);
      std::memcpy(&h[r + 24], kUnits[input], std::strlen(kUnits[input]));
    }
    return h;
  };
  const char* const kIndexExport =
      "index, Volt,Amp,Bar,Volt,Volt,Volt,Volt,Volt\n"
      "0,0.0,0.1,4,0.0\n"
      "1,1.5,0.4,10,1.5\n";
  const char* const kTimeExport =
      "sec, Volt,Amp,Bar,Volt,Volt,Volt,Volt,Volt,\n"
      "0.000000,0.0,0.1,4,0.0\n"
      "0.001000,1.5,0.4,10,1.5\n";
  struct Case {
    const char* name;
    std::vector<int> inputs;
    double interval;
    double input1Slope = 0.5;
  };
  const Case cases[] = {
      {"the same configuration", {1, 2, 3}, 0.001},
      {"ten times slower", {1, 2, 3}, 0.01},
      {"input 1 is gone", {2, 3}, 0.001},
      {"the inputs moved", {3, 1, 2}, 0.001},
      {"input 1 recalibrated", {1, 2, 3}, 0.001, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_ = FakeDriver();
    driver_.header = header({1, 2, 3}, 0.001);
    driver_.ring.resize(60);
    for (std::size_t i = 0; i < 60; ++i) driver_.ring[i] = static_cast<std::int16_t>(4 * i);
    driver_.writePosition = 6;  // the newest two scans hold counts 0 1 2 and 3 4 5
    settings_.XChannel = {0, 2, 0, 0};
    settings_.YChannel = {1, 0, 0, 0};  // group 1: input 1 against input 2; group 2: input 3 against input 1
    settings_.XYDepth = 2;
    settings_.UseIndex = 0;
    doc_.ReadConfiguration();
    ASSERT_EQ(doc_.AcquireTrail(), 0);
    const int x1 = doc_.GetXTrail(0)[1], y1 = doc_.GetYTrail(0)[1], x2 = doc_.GetXTrail(1)[1], y2 = doc_.GetYTrail(1)[1];

    driver_.header = header(c.inputs, c.interval, c.input1Slope);
    doc_.ReadConfiguration();  // what KivrelUpdate does; the trails stay
    // The frame on screen: its points placed on a value scale and its axis labelled.
    EXPECT_EQ(doc_.TemplateXValue(x1, 0), 1.5);
    EXPECT_EQ(doc_.TemplateYValue(y1, 0), 0.4);
    EXPECT_EQ(doc_.TemplateXValue(x2, 1), 10);
    EXPECT_EQ(doc_.TemplateYValue(y2, 1), 1.5);
    EXPECT_EQ(doc_.FormatX(400, true, 0) + " " + doc_.FormatY(400, true, 0), "50.0Volt 10.0Amp") << "axis ends";
    std::string xAxis, yAxis;
    ASSERT_TRUE(doc_.XAxisFormat(xAxis, true) && doc_.YAxisFormat(yAxis, true));
    EXPECT_EQ(xAxis + " " + yAxis, "%-.1f%s %-.1f%s");
    doc_.SetCursorIndex(1);
    EXPECT_EQ(doc_.IndexOrTimeText(), "0.001000sec");
    EXPECT_EQ(doc_.CursorXText(0) + " " + doc_.CursorYText(0), "1.5Volt 0.4Amp");
    EXPECT_EQ(doc_.CursorXText(1) + " " + doc_.CursorYText(1), "10Bar 1.5Volt");
    EXPECT_EQ(doc_.ExportText(), kTimeExport);
    settings_.UseIndex = 1;
    EXPECT_EQ(doc_.ExportText(), kIndexExport);
  }

  // The next frame is taken, and read, under the configuration now published.
  settings_.UseIndex = 0;
  driver_.header = header({2, 1, 3}, 0.01);
  doc_.ReadConfiguration();
  ASSERT_EQ(doc_.AcquireTrail(), 0);
  doc_.SetCursorIndex(1);
  EXPECT_EQ(doc_.IndexOrTimeText(), "0.010000sec");
  EXPECT_EQ(doc_.CursorXText(0) + " " + doc_.CursorYText(0), "2.0Volt 0.3Amp") << "input 1 now second in the scan";
}

// The groups of a taken frame are those it was taken with: a configuration update that finds a
// group's channels now (or no longer) neither adds a trace made of other samples to the frame on
// screen, its cursor and Save Data, nor drops a trace the frame holds.
TEST_F(XyDocTest, ATakenFramesGroupsStayAfterAConfigurationUpdate) {
  struct Case {
    const char* name;
    std::vector<int> takenWith, updatedTo;
    bool group2;
    const char* rows;
  };
  const Case cases[] = {
      {"group 2's inputs arrive", {1, 2, 3}, {1, 2, 3, 4, 5}, false, "0,0.0,0.5\n1,1.5,2.0\n"},
      {"group 2's inputs go", {1, 2, 3, 4, 5}, {1, 2, 3}, true, "0,0.0,0.5,1.5,2.0\n1,2.5,3.0,4.0,4.5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_ = FakeDriver();
    HeaderFields fields;
    fields.slope = 0.5;
    fields.inputs = c.takenWith;
    driver_.header = MakeHeader(fields);
    driver_.ring.resize(60);
    for (std::size_t i = 0; i < 60; ++i) driver_.ring[i] = static_cast<std::int16_t>(4 * i);
    driver_.writePosition = static_cast<std::uint16_t>(2 * c.takenWith.size());  // two scans, counts from 0 up
    settings_.XChannel = {0, 3, 0, 0};
    settings_.YChannel = {1, 4, 0, 0};  // group 1: input 1 against 2; group 2: input 4 against 5
    settings_.XYDepth = 2;
    settings_.UseIndex = 1;
    doc_.ReadConfiguration();
    ASSERT_EQ(doc_.AcquireTrail(), 0);

    fields.inputs = c.updatedTo;
    driver_.header = MakeHeader(fields);
    doc_.ReadConfiguration();  // what KivrelUpdate does; the trails stay
    EXPECT_EQ(doc_.GroupEnabled(1), c.group2) << "its data cursor";
    EXPECT_EQ(doc_.GetYTrail(1) != nullptr, c.group2) << "its trace";
    EXPECT_EQ(doc_.ExportText(), std::string("index, Volt,Volt,Volt,Volt,Volt,Volt,Volt,Volt\n") + c.rows);
  }
  // Group 2 switched off in Channel Selection: the frame no longer shows it.
  settings_.YChannel[1] = settings_.XChannel[1];
  doc_.ReadConfiguration();
  EXPECT_FALSE(doc_.GroupEnabled(1));
  EXPECT_EQ(doc_.ExportText(), "index, Volt,Volt,Volt,Volt,Volt,Volt,Volt,Volt\n0,0.0,0.5\n1,2.5,3.0\n");
  // A cleared document reads the groups of the configuration now published.
  settings_.YChannel[1] = 4;
  doc_.OnNewDocument();
  EXPECT_FALSE(doc_.GroupEnabled(1));
}

TEST(XyTemplateFile, RoundTripAtItsOffsets) {
  XySettings s;
  s.TemplateMaxX = 2.5;
  s.TemplateMinY = -1.25;
  s.TemplateX = "mV";
  s.ViewBoxTop = 0x8000;
  s.ViewBoxBottom = -300;
  s.ViewBoxLeft = -0x8000;
  s.XChannel[3] = 17;
  s.XYDepth = 512;
  s.Limits[15] = {-4, 8, -12, 16};
  s.TemplateLimits[2] = {1.5, 2.5, 3.5, 4.5};
  s.Lines = {"one", "two", "three"};
  const std::vector<std::uint8_t> bytes = WriteTemplate(s);
  ASSERT_EQ(bytes.size(), 778u);
  const auto u16 = [&](std::size_t at) { std::uint16_t v; std::memcpy(&v, &bytes[at], 2); return v; };
  const auto f32 = [&](std::size_t at) { float v; std::memcpy(&v, &bytes[at], 4); return v; };
  EXPECT_EQ(f32(0), 2.5f);
  EXPECT_EQ(f32(12), -1.25f);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[16]), "mV");
  EXPECT_EQ(f32(52 + 8), 1.5f) << "the first four template lines repeated at 48";
  EXPECT_EQ((std::array{u16(140), u16(158), u16(164)}), (std::array<std::uint16_t, 3>{1, 0x8000, 0x8000}));
  EXPECT_EQ(u16(184 + 12), 17);
  EXPECT_EQ(u16(200), 512);
  EXPECT_EQ(u16(202 + 8 * 15), 0xFFFC);
  EXPECT_EQ(f32(330 + 16 * 2 + 4), 2.5f);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[714]), "three");

  XySettings read;
  std::vector<std::uint8_t> other = bytes;
  const std::uint16_t deep = 5000;
  std::memcpy(&other[200], &deep, 2);
  ASSERT_TRUE(ReadTemplate(other, read));
  EXPECT_EQ(read.XYDepth, 2048) << "kept within 16 .. 2048";
  EXPECT_EQ(read.TemplateMaxX, 2.5);
  EXPECT_EQ(read.TemplateX, "mV");
  EXPECT_EQ((std::array{read.ViewBoxTop, read.ViewBoxBottom, read.ViewBoxLeft}), (std::array{0x8000, -300, -0x8000}));
  EXPECT_EQ(read.Limits[15].sx, -4);
  EXPECT_EQ(read.TemplateLimits[2].ey, 4.5);
  EXPECT_EQ(read.XChannel[3], 17);
  EXPECT_EQ(read.Lines, XySettings().Lines) << "the remark lines stay";
  EXPECT_FALSE(ReadTemplate(std::vector<std::uint8_t>(777), read));
}

}  // namespace
}  // namespace kx::xy
