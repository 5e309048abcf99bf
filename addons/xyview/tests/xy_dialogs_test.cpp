// PAIRVIEW's dialogs under the scripted host: channel numbering from 0 or 1 and the refusals,
// the depth range, limit lines through group 1's calibration, the template check, Full Range,
// Grid Setup in tens and the colour buttons' outlines.
#include <gtest/gtest.h>

#include "addons/framework/data_exchange.h"
#include "addons/xyview/tests/support/fake_driver.h"
#include "addons/xyview/xy_dialogs.h"
#include "ui/host/scripted_host.h"
#include "ui/window/controls.h"

namespace kx::xy {
namespace {

class XyDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetHost(&host_);
    doc_.showMessage = [this](const std::string& text, bool) { messages_.push_back(text); };
  }
  void TearDown() override { ui::SetHost(nullptr); }
  void publish(std::uint16_t flags100) {
    test::HeaderFields fields{{1, 2, 3, 4}};
    fields.flags100 = flags100;
    driver_.header = test::MakeHeader(fields);
    driver_.ring.assign(6000, 0);
    doc_.ReadConfiguration();
  }
  const ui::ShownDialog& lastDialog() const { return host_.dialogs().back(); }

  ui::ScriptedHost host_;
  XySettings s_;
  test::FakeDriver driver_;
  XyDoc doc_{s_, driver_};
  std::vector<std::string> messages_;
};

TEST_F(XyDialogsTest, ChannelSelectionNumbersFromOneOrZero) {
  publish(0);  // numbering from 1
  host_.scriptDialog(std::string(kChannelBox) + ": 1000=3, 1001=3, OK");
  EXPECT_FALSE(RunChannelDialog(0, doc_));
  EXPECT_EQ(lastDialog().initial.at(1000).text, "1");
  EXPECT_EQ(lastDialog().initial.at(1001).text, "2");
  EXPECT_EQ(messages_, std::vector<std::string>{kChannelsSame});
  EXPECT_EQ(s_.XChannel[0], 0) << "nothing stored";

  host_.scriptDialog(std::string(kChannelBox) + ": 1000=0, OK");
  EXPECT_FALSE(RunChannelDialog(0, doc_));
  EXPECT_EQ(messages_.back(), kChannelsFromOne);

  host_.scriptDialog(std::string(kChannelBox) + ": 1000=3, 1001=1, 1003=0, 1002=32, OK");
  EXPECT_TRUE(RunChannelDialog(0, doc_));
  EXPECT_EQ((std::array{s_.XChannel[0], s_.YChannel[0], s_.XChannel[1], s_.XYDepth}), (std::array{2, 0, -1, 32}));
  EXPECT_TRUE(doc_.IsConfigValid()) << "the configuration was read again";

  s_.XChannel[1] = 0;
  publish(0x200);  // numbering from 0: shown and stored as they are; group 1's X takes up to 243
  host_.scriptDialog(std::string(kChannelBox) + ": 1000=243, 1001=0, OK");
  EXPECT_TRUE(RunChannelDialog(0, doc_));
  EXPECT_EQ(lastDialog().initial.at(1000).text, "2");
  EXPECT_EQ(s_.XChannel[0], 243);
}

TEST_F(XyDialogsTest, OutOfRangeFieldsKeepTheDialogOpen) {
  publish(0);
  struct Case {
    const char* script;
    std::string message;
  };
  const Case cases[] = {
      {": 1002=10, OK, 1002=16, OK", addons::IntegerRangeMessage(16, 2048)},
      {": 1001=29, OK, 1001=2, OK", addons::IntegerRangeMessage(0, 28)},
      {": 1003=x, OK, 1003=1, OK", addons::IntegerRangeMessage(0, 28)},
  };
  for (const Case& c : cases) {
    const std::size_t boxes = host_.boxes().size();
    host_.scriptDialog(std::string(kChannelBox) + c.script);
    EXPECT_TRUE(RunChannelDialog(0, doc_)) << c.script;
    ASSERT_EQ(host_.boxes().size(), boxes + 1) << c.script;
    EXPECT_EQ(host_.boxes().back().request.text, c.message);
  }
  EXPECT_EQ(s_.XYDepth, 16);
}

TEST_F(XyDialogsTest, LimitLinesGoThroughGroupOnesCalibration) {
  publish(0);  // slope 20/32768 V per count, intercept 0
  host_.scriptDialog(std::string(kLimitLinesBox) + ": 1008=90, 1009=-1.5, 1068=2, OK");
  EXPECT_TRUE(RunLimitLinesDialog(0, doc_));
  EXPECT_EQ(lastDialog().initial.at(1011).text, "Volt");
  EXPECT_EQ(s_.Limits[0].sx, 32764) << "the count is limited to 8191";
  EXPECT_EQ(s_.Limits[0].sy, -2457 * 4) << "-2457.6 counts, truncated";
  EXPECT_EQ(s_.Limits[15].ey, 3276 * 4);

  s_.UseTemplate = 1;
  host_.scriptDialog(std::string(kLimitLinesBox) + ": 1008=90, OK");
  EXPECT_TRUE(RunLimitLinesDialog(0, doc_));
  EXPECT_EQ(s_.TemplateLimits[0].sx, 90);
}

TEST_F(XyDialogsTest, TemplateMinEqualToMaxAsksAgainAndFullRangeSetsTheDefaultArea) {
  publish(0);
  s_.UseTemplate = 1;
  host_.scriptDialog(std::string(kViewAreaBox) + ": 1028=3, 1029=3, OK");
  host_.scriptDialog(std::string(kViewAreaBox) + ": 1028=4, 1029=-4, 1011=mV, OK");
  EXPECT_TRUE(RunViewAreaDialog(0, doc_));
  EXPECT_EQ(messages_, std::vector<std::string>{kTemplateMinMax});
  EXPECT_EQ(host_.dialogs().size(), 2u) << "the dialog opened again";
  EXPECT_EQ(host_.dialogs()[1].initial.at(1028).text, "5") << "with the stored values";
  EXPECT_EQ((std::array{s_.TemplateMaxX, s_.TemplateMinX}), (std::array{4.0, -4.0}));
  EXPECT_EQ(s_.TemplateX, "mV");

  s_.UseTemplate = 0;
  s_.ViewBoxLeft = 0;
  s_.ViewBoxRight = 400;
  host_.scriptDialog(std::string(kViewAreaBox) + ": 1024");
  EXPECT_TRUE(RunViewAreaDialog(0, doc_));
  EXPECT_EQ((std::array{s_.ViewBoxTop, s_.ViewBoxBottom, s_.ViewBoxLeft, s_.ViewBoxRight}),
            (std::array{0x7FFF, -0x8000, -0x8000, 0x7FFF}));

  host_.scriptDialog(std::string(kViewAreaBox) + ": 1028=1, 1029=0.95, OK");
  EXPECT_TRUE(RunViewAreaDialog(0, doc_));
  EXPECT_EQ(s_.ViewBoxRight - s_.ViewBoxLeft, 400) << "normalised to at least 400 raw units";
}

TEST_F(XyDialogsTest, GridSetupInTensAndColourOutlines) {
  int x = 100, y = 80;
  host_.scriptDialog(std::string(kGridSetupBox) + ": expect 1030=10, 1030=14, 1031=6, OK");
  EXPECT_TRUE(RunGridSetupDialog(0, x, y));
  EXPECT_EQ((std::array{x, y}), (std::array{140, 60}));
  host_.scriptDialog(std::string(kGridSetupBox) + ": 1030=4, OK, 1030=5, OK");
  EXPECT_TRUE(RunGridSetupDialog(0, x, y));
  EXPECT_EQ(host_.boxes().back().request.text, addons::IntegerRangeMessage(5, 20));

  int colour = 3;
  host_.scriptDialog(std::string(kColourBox) + ": 124, OK");
  EXPECT_TRUE(RunColourDialog(0, colour));
  EXPECT_EQ(colour, 13);
  EXPECT_EQ(ColourButtonOutline(11, 0, 0), ui::RGB(160, 160, 160));
  EXPECT_EQ(ColourButtonOutline(4, 0, 0), PaletteColour(4));
  EXPECT_EQ(ColourButtonOutline(4, ui::ODS_SELECTED, 0x123456), 0x123456u);

  std::array<std::string, 3> lines{"a", "b", "c"};
  host_.scriptDialog(std::string(kRemarksBox) + ": 1002=second, OK");
  EXPECT_TRUE(RunRemarksDialog(0, lines));
  EXPECT_EQ(lines[1], "second");
}

}  // namespace
}  // namespace kx::xy
