// PAIRVIEW's document: channel groups from the published header and the messages when they
// cannot be resolved, the ring copy (where the trail starts, the depth reduction), values and
// texts, the export and the template file.
#include <gtest/gtest.h>

#include <cstring>

#include "addons/xyview/tests/support/fake_driver.h"
#include "addons/xyview/xy_document.h"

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

TEST_F(XyDocTest, TheTrailIsTheNewestScansFromTheWrappedStart) {
  publish(HeaderFields{{1, 2, 3, 4}});
  settings_.XYDepth = 16;
  driver_.writePosition = 5;
  doc_.ReadConfiguration();
  ASSERT_EQ(doc_.AcquireTrail(), 0);
  ASSERT_EQ(driver_.copies.size(), 1u);
  EXPECT_EQ(driver_.copies[0], (std::pair<std::uint32_t, std::uint32_t>{31434, 64}));
  EXPECT_EQ(doc_.PointCount(), 16);
  // Scan k starts at ring sample 31434 + 4k (wrapping at 31494): X is its first sample, Y its second.
  for (int k = 0; k < 16; ++k) {
    const std::size_t first = (31434 + 4 * static_cast<std::size_t>(k)) % 31494;
    EXPECT_EQ(doc_.GetXTrail(0)[k], driver_.ring[first]) << k;
    EXPECT_EQ(doc_.GetYTrail(0)[k], driver_.ring[(first + 1) % 31494]) << k;
  }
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
  EXPECT_EQ(doc_.FormatY(-7, false, 0), "-0.1") << "raw / 4 truncates toward zero";

  fields.slope = 20.0 / 32768;
  publish(fields);
  doc_.ReadConfiguration();
  EXPECT_EQ(doc_.ValueToRaw(90, true), 32764) << "the count is limited to 8191";
  EXPECT_EQ(doc_.ValueToRaw(-90, false), -32768);
  EXPECT_DOUBLE_EQ(doc_.RawToDisplayValue(32764, true), 4.9994) << "rounded to the 4 places of the slope";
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
