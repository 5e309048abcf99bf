// PAIRVIEW's dialogs under the scripted host: channel numbering from 0 or 1 and the refusals,
// the depth range, limit lines through group 1's calibration, the template check, Full Range,
// Grid Setup in tens and the colour buttons' outlines; the 64 limit fields under column heads
// and beside row heads, and the about box's icon (its pixels the Qt gallery checks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "addons/framework/data_exchange.h"
#include "addons/xyview/tests/support/fake_driver.h"
#include "addons/xyview/xy_dialogs.h"
#include "platform/tests/support/child_process.h"
#include "ui/host/scripted_host.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"

namespace kx::xy {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// Each test gets its own scripted host, settings, fake driver and document. The document works on
// s_ itself, so a test can set s_ before a dialog and read it afterwards. Refusals come out in two
// places: those the document reports through showMessage land in messages_, while a field's range
// message is a message box and lands in host_.boxes().
class XyDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetHost(&host_);
    doc_.showMessage = [this](const std::string& text, bool) { messages_.push_back(text); };
  }
  // The host is a member and dies with the fixture, so the global pointer to it is cleared first.
  void TearDown() override { ui::SetHost(nullptr); }
  // Publishes four channels and a filled ring, then has the document read them. Without the last
  // call it would go on with the configuration it had before. Called again within a test, it
  // switches the numbering flag and leaves s_ to the test.
  void publish(std::uint16_t flags100) {
    test::HeaderFields fields{{1, 2, 3, 4}};
    fields.flags100 = flags100;
    driver_.header = test::MakeHeader(fields);
    driver_.ring.assign(6000, 0);
    doc_.ReadConfiguration();
  }
  // Needs at least one dialog shown. Its initial texts are those the fields had on opening, before
  // the script typed anything.
  const ui::ShownDialog& lastDialog() const { return host_.dialogs().back(); }

  ui::ScriptedHost host_;
  XySettings s_;
  test::FakeDriver driver_;
  // Must stay declared after s_ and driver_: members are constructed in this order, and the
  // document is given both.
  XyDoc doc_{s_, driver_};
  std::vector<std::string> messages_;
};

TEST_F(XyDialogsTest, ChannelSelectionNumbersFromOneOrZero) {
  publish(0);  // numbering from 1
  // Stored channels count from 0, so the untouched 0 and 1 are shown as 1 and 2. Typing 3 for both
  // X and Y of group 1 is refused as the same channel.
  host_.scriptDialog(Script(kChannelBox, {Type(kChannelX[0], "3"), Type(kChannelY[0], "3"), "OK"}));
  EXPECT_FALSE(RunChannelDialog(0, doc_));
  EXPECT_EQ(lastDialog().initial.at(kChannelX[0]).text, "1");
  EXPECT_EQ(lastDialog().initial.at(kChannelY[0]).text, "2");
  EXPECT_EQ(messages_, std::vector<std::string>{kChannelsSame});
  EXPECT_EQ(s_.XChannel[0], 0) << "nothing stored";

  // With numbering from 1, a 0 in group 1 is refused. messages_ still holds the earlier refusal,
  // so only its last entry is looked at.
  host_.scriptDialog(Script(kChannelBox, {Type(kChannelX[0], "0"), "OK"}));
  EXPECT_FALSE(RunChannelDialog(0, doc_));
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(), kChannelsFromOne);

  // In group 2 the same 0 is allowed and means no channel, stored as -1. The typed 3 and 1 are
  // stored as 2 and 0.
  host_.scriptDialog(Script(kChannelBox, {Type(kChannelX[0], "3"), Type(kChannelY[0], "1"), Type(kChannelX[1], "0"),
                                      Type(kDepthEdit, "32"), "OK"}));
  EXPECT_TRUE(RunChannelDialog(0, doc_));
  EXPECT_EQ((std::array{s_.XChannel[0], s_.YChannel[0], s_.XChannel[1], s_.XYDepth}), (std::array{2, 0, -1, 32}));
  EXPECT_TRUE(doc_.IsConfigValid()) << "the configuration was read again";

  // Group 2's X is still -1 from the dialog above; it gets a real channel again before the
  // numbering changes.
  s_.XChannel[1] = 0;
  publish(0x200);  // numbering from 0: shown and stored as they are; group 1's X takes up to 243
  host_.scriptDialog(Script(kChannelBox, {Type(kChannelX[0], "243"), Type(kChannelY[0], "0"), "OK"}));
  EXPECT_TRUE(RunChannelDialog(0, doc_));
  // The 2 stored above is shown unchanged; numbering from 1 would have shown 3.
  EXPECT_EQ(lastDialog().initial.at(kChannelX[0]).text, "2");
  EXPECT_EQ(s_.XChannel[0], 243);
}

// A channel of groups 2 to 4 typed as 0 (numbering from 1: no channel) is kept through the
// profile, which holds only a channel's low byte, shows as that 0 at the next start, and OK
// keeps it.
TEST_F(XyDialogsTest, AGroupTypedOffComesBackAsTypedAtTheNextStart) {
  const kxtest::TempFolder folder;
  const std::string file = folder.path() + "PAIRVIEW.INI";
  // Group 1 is left out because a 0 typed there is refused.
  const int fields[] = {kChannelX[1], kChannelY[1], kChannelX[2], kChannelY[2], kChannelX[3], kChannelY[3]};
  for (const int field : fields) {
    SCOPED_TRACE(field);
    s_ = XySettings{};
    // X and Y differ within each group, so no group is refused for using one channel twice. Shown
    // from 1, these are the texts in expected below.
    s_.XChannel = {0, 2, 1, 3};
    s_.YChannel = {1, 3, 2, 0};
    publish(0);
    host_.scriptDialog(Script(kChannelBox, {Type(field, "0"), "OK"}));
    ASSERT_TRUE(RunChannelDialog(0, doc_));
    // Taken before the profile is written: the final comparison is with what the dialog stored,
    // not with the form the profile gives back.
    const auto typedX = s_.XChannel, typedY = s_.YChannel;
    std::array<std::string, 8> expected = {"1", "3", "2", "4", "2", "4", "3", "1"};  // X1..X4, Y1..Y4
    for (std::size_t g = 1; g < kGroups; ++g) {
      if (kChannelX[g] == field) expected[g] = "0";
      if (kChannelY[g] == field) expected[4 + g] = "0";
    }

    ASSERT_TRUE(WriteSettings(s_, "Setting", file));
    // Assigning to s_ in place stands for the next start, since the document keeps working on this
    // same object.
    s_ = ReadSettings("Setting", file);
    doc_.ReadConfiguration();
    const std::size_t boxes = host_.boxes().size();
    host_.scriptDialog(Script(kChannelBox, {"OK"}));
    EXPECT_TRUE(RunChannelDialog(0, doc_));
    for (std::size_t g = 0; g < kGroups; ++g) {
      EXPECT_EQ(lastDialog().initial.at(kChannelX[g]).text, expected[g]) << "X of group " << g + 1;
      EXPECT_EQ(lastDialog().initial.at(kChannelY[g]).text, expected[4 + g]) << "Y of group " << g + 1;
    }
    EXPECT_EQ(host_.boxes().size(), boxes) << "nothing typed was refused";
    // OK alone must turn whatever the profile gave back into the stored form again, so a
    // switched-off channel ends as it was after typing.
    EXPECT_EQ(s_.XChannel, typedX);
    EXPECT_EQ(s_.YChannel, typedY);
  }
}

TEST_F(XyDialogsTest, OutOfRangeFieldsKeepTheDialogOpen) {
  publish(0);
  struct Case {
    std::string script;
    std::string message;
  };
  // Each script types a bad value, presses OK, then corrects it and presses OK again in the same
  // dialog. One extra box and a true result together show that the first OK was refused without
  // closing. The bad values are one below the range, one above it and one that is no number; the
  // last gets the same range message.
  const Case cases[] = {
      {Script(kChannelBox, {Type(kDepthEdit, "10"), "OK", Type(kDepthEdit, "16"), "OK"}),
       addons::IntegerRangeMessage(16, 2048)},
      {Script(kChannelBox, {Type(kChannelY[0], "29"), "OK", Type(kChannelY[0], "2"), "OK"}),
       addons::IntegerRangeMessage(0, 28)},
      {Script(kChannelBox, {Type(kChannelX[1], "x"), "OK", Type(kChannelX[1], "1"), "OK"}),
       addons::IntegerRangeMessage(0, 28)},
  };
  for (const Case& c : cases) {
    const std::size_t boxes = host_.boxes().size();
    host_.scriptDialog(c.script);
    EXPECT_TRUE(RunChannelDialog(0, doc_)) << c.script;
    ASSERT_EQ(host_.boxes().size(), boxes + 1) << c.script;
    EXPECT_EQ(host_.boxes().back().request.text, c.message);
  }
  // The first case left the lowest allowed depth, and the later cases confirmed it unchanged.
  EXPECT_EQ(s_.XYDepth, 16);
}

TEST_F(XyDialogsTest, LimitLinesGoThroughGroupOnesCalibration) {
  publish(0);  // slope 20/32768 V per count, intercept 0
  // LimitControl takes group, line and field, the fields in the order sx, sy, ex, ey. Line l of
  // group g is Limits[4 * g + l], so (3, 3, 3) is Limits[15].ey.
  host_.scriptDialog(Script(kLimitLinesBox, {Type(LimitControl(0, 0, 0), "90"), Type(LimitControl(0, 0, 1), "-1.5"),
                                         Type(LimitControl(3, 3, 3), "2"), "OK"}));
  EXPECT_TRUE(RunLimitLinesDialog(0, doc_));
  EXPECT_EQ(lastDialog().initial.at(kXUnitEdit).text, "Volt");
  // 90 V would be 147456 counts. Raw values are four times the count, so the largest is 8191 * 4 =
  // 32764.
  EXPECT_EQ(s_.Limits[0].sx, 32764) << "the count is limited to 8191";
  EXPECT_EQ(s_.Limits[0].sy, -2458 * 4) << "-2457.6 counts, to the nearest";
  EXPECT_EQ(s_.Limits[15].ey, 3277 * 4) << "3276.8 counts";

  // In template mode the typed number is stored as it is: 90 stays 90, with neither calibration
  // nor the count limit.
  s_.UseTemplate = 1;
  host_.scriptDialog(Script(kLimitLinesBox, {Type(LimitControl(0, 0, 0), "90"), "OK"}));
  EXPECT_TRUE(RunLimitLinesDialog(0, doc_));
  EXPECT_EQ(s_.TemplateLimits[0].sx, 90);
}

// The limit lines and the default view area are shown in group 1's calibration, rounded to its
// decimals: OK without a change stores the raw values they were shown for.
TEST_F(XyDialogsTest, OkWithoutAChangeKeepsTheRawLimitsAndTheViewArea) {
  struct Calibration {
    double slope, intercept;
  };
  // All values are multiples of 4, because a typed limit is stored as four times a whole count and
  // others could not come back. They include both ends of the range and a single count either side
  // of zero, where rounding the shown text would do the most harm.
  const std::array<LimitLine, 4> lines = {LimitLine{32764, -32768, 4, -4}, LimitLine{12344, -20000, 8, 30000},
                                          LimitLine{-12, 16, 4092, -8188}, LimitLine{20476, 1000, -1000, 0}};
  for (const Calibration& c : {Calibration{20.0 / 32768, 0}, Calibration{0.1, 0}, Calibration{0.0123, -3.7}}) {
    SCOPED_TRACE(c.slope);
    test::HeaderFields fields{{1, 2, 3, 4}};
    fields.slope = c.slope;
    fields.intercept = c.intercept;
    driver_.header = test::MakeHeader(fields);
    driver_.ring.assign(6000, 0);
    doc_.ReadConfiguration();
    s_.UseTemplate = 0;
    for (std::size_t i = 0; i < kLimitLines; ++i) s_.Limits[i] = lines[i % lines.size()];
    const auto before = s_.Limits;
    host_.scriptDialog(Script(kLimitLinesBox, {"OK"}));
    ASSERT_TRUE(RunLimitLinesDialog(0, doc_));
    for (std::size_t i = 0; i < kLimitLines; ++i) {
      EXPECT_EQ((std::array{s_.Limits[i].sx, s_.Limits[i].sy, s_.Limits[i].ex, s_.Limits[i].ey}),
                (std::array{before[i].sx, before[i].sy, before[i].ex, before[i].ey}))
          << "line " << i + 1;
    }
    // These are multiples of 4 too, and both spans are far above 400 raw units, so widening a
    // narrow area does not come into it.
    s_.ViewBoxLeft = -20000, s_.ViewBoxRight = 12344, s_.ViewBoxBottom = -4000, s_.ViewBoxTop = 32764;
    host_.scriptDialog(Script(kViewAreaBox, {"OK"}));
    ASSERT_TRUE(RunViewAreaDialog(0, doc_));
    EXPECT_EQ((std::array{s_.ViewBoxLeft, s_.ViewBoxRight, s_.ViewBoxBottom, s_.ViewBoxTop}),
              (std::array{-20000, 12344, -4000, 32764}));
  }
}

// The template's window, units and limit lines as typed come back at the next start (the exit
// writes the profile, the start reads it) and through a dialog closed again with OK.
TEST_F(XyDialogsTest, TheTemplateAsTypedComesBackAtTheNextStartAndThroughOk) {
  publish(0);
  s_.UseTemplate = 1;
  host_.scriptDialog(Script(kViewAreaBox, {Type(kXUnitEdit, "Newton"), Type(kYUnitEdit, "mmHg/s"),
                                           Type(kXMaxEdit, "0.0000025"), Type(kXMinEdit, "-0.00000125"),
                                           Type(kYMaxEdit, "1234567.125"), Type(kYMinEdit, "-1e30"), "OK"}));
  ASSERT_TRUE(RunViewAreaDialog(0, doc_));
  host_.scriptDialog(Script(kLimitLinesBox, {Type(LimitControl(0, 0, 0), "0.00000075"),
                                             Type(LimitControl(1, 2, 1), "98765.4321"),
                                             Type(LimitControl(3, 3, 3), "2.5e-9"), "OK"}));
  ASSERT_TRUE(RunLimitLinesDialog(0, doc_));
  // The results are compared exactly with the parsed text, so the profile and the dialog's fields
  // must carry enough digits. A form with six decimals would turn 0.00000075 into 0.000001.
  const auto typed = [](const char* text) { return std::strtod(text, nullptr); };
  const auto expectTyped = [&](const XySettings& s) {
    EXPECT_EQ((std::array{s.TemplateX, s.TemplateY}), (std::array<std::string, 2>{"Newton", "mmHg/s"}));
    EXPECT_EQ((std::array{s.TemplateMaxX, s.TemplateMinX, s.TemplateMaxY, s.TemplateMinY}),
              (std::array{typed("0.0000025"), typed("-0.00000125"), typed("1234567.125"), typed("-1e30")}));
    EXPECT_EQ((std::array{s.TemplateLimits[0].sx, s.TemplateLimits[6].sy, s.TemplateLimits[15].ey}),
              (std::array{typed("0.00000075"), typed("98765.4321"), typed("2.5e-9")}));
  };
  expectTyped(s_);

  const kxtest::TempFolder folder;
  const std::string file = folder.path() + "PAIRVIEW.INI";
  ASSERT_TRUE(WriteSettings(s_, "Setting-DKX104NT.DLL", file));
  s_ = ReadSettings("Setting-DKX104NT.DLL", file);
  expectTyped(s_);

  // Both dialogs now open with texts made from the values read back, and OK parses these texts
  // again.
  host_.scriptDialog(Script(kViewAreaBox, {"OK"}));
  ASSERT_TRUE(RunViewAreaDialog(0, doc_));
  host_.scriptDialog(Script(kLimitLinesBox, {"OK"}));
  ASSERT_TRUE(RunLimitLinesDialog(0, doc_));
  expectTyped(s_);
}

TEST_F(XyDialogsTest, TemplateMinEqualToMaxAsksAgainAndFullRangeSetsTheDefaultArea) {
  publish(0);
  s_.UseTemplate = 1;
  // Both scripts are queued before the one call: the refusal closes the first dialog, and the same
  // call opens a second one that uses the next script.
  host_.scriptDialog(Script(kViewAreaBox, {Type(kXMaxEdit, "3"), Type(kXMinEdit, "3"), "OK"}));
  host_.scriptDialog(Script(kViewAreaBox, {Type(kXMaxEdit, "4"), Type(kXMinEdit, "-4"), Type(kXUnitEdit, "mV"), "OK"}));
  EXPECT_TRUE(RunViewAreaDialog(0, doc_));
  EXPECT_EQ(messages_, std::vector<std::string>{kTemplateMinMax});
  EXPECT_EQ(host_.dialogs().size(), 2u) << "the dialog opened again";
  EXPECT_EQ(host_.dialogs()[1].initial.at(kXMaxEdit).text, "5") << "with the stored values";
  EXPECT_EQ((std::array{s_.TemplateMaxX, s_.TemplateMinX}), (std::array{4.0, -4.0}));
  EXPECT_EQ(s_.TemplateX, "mV");

  s_.UseTemplate = 0;
  s_.ViewBoxLeft = 0;
  s_.ViewBoxRight = 400;
  // The script has no OK: the Full Range button itself closes the dialog and stores the area.
  host_.scriptDialog(Script(kViewAreaBox, {Click(kFullRange)}));
  EXPECT_TRUE(RunViewAreaDialog(0, doc_));
  EXPECT_EQ((std::array{s_.ViewBoxTop, s_.ViewBoxBottom, s_.ViewBoxLeft, s_.ViewBoxRight}),
            (std::array{0x7FFF, -0x8000, -0x8000, 0x7FFF}));

  // 0.05 V is about 82 counts, some 328 raw units, which is below the minimum width of 400.
  host_.scriptDialog(Script(kViewAreaBox, {Type(kXMaxEdit, "1"), Type(kXMinEdit, "0.95"), "OK"}));
  EXPECT_TRUE(RunViewAreaDialog(0, doc_));
  EXPECT_EQ(s_.ViewBoxRight - s_.ViewBoxLeft, 400) << "normalised to at least 400 raw units";
}

TEST_F(XyDialogsTest, GridSetupInTensAndColourOutlines) {
  int x = 100, y = 80;
  // The dialog shows and takes tenths of the stored steps: 100 appears as 10, and a typed 14 is
  // stored as 140.
  host_.scriptDialog(
      Script(kGridSetupBox, {Expect(kGridXEdit, "10"), Type(kGridXEdit, "14"), Type(kGridYEdit, "6"), "OK"}));
  EXPECT_TRUE(RunGridSetupDialog(0, x, y));
  EXPECT_EQ((std::array{x, y}), (std::array{140, 60}));
  // 4 is below the range of 5 to 20, so the first OK leaves the dialog open for the correction.
  host_.scriptDialog(Script(kGridSetupBox, {Type(kGridXEdit, "4"), "OK", Type(kGridXEdit, "5"), "OK"}));
  EXPECT_TRUE(RunGridSetupDialog(0, x, y));
  EXPECT_EQ(host_.boxes().back().request.text, addons::IntegerRangeMessage(5, 20));

  int colour = 3;
  host_.scriptDialog(Script(kColourBox, {Click(kFirstColourButton + 13), "OK"}));
  EXPECT_TRUE(RunColourDialog(0, colour));
  EXPECT_EQ(colour, 13);
  // Colour 11 is outlined in a fixed grey and colour 4 in its own palette colour; when selected,
  // the outline is the colour passed as the third argument.
  EXPECT_EQ(ColourButtonOutline(11, 0, 0), ui::RGB(160, 160, 160));
  EXPECT_EQ(ColourButtonOutline(4, 0, 0), PaletteColour(4));
  EXPECT_EQ(ColourButtonOutline(4, ui::ODS_SELECTED, 0x123456), 0x123456u);

  std::array<std::string, 3> lines{"a", "b", "c"};
  host_.scriptDialog(Script(kRemarksBox, {Type(kFirstRemarkEdit + 1, "second"), "OK"}));
  EXPECT_TRUE(RunRemarksDialog(0, lines));
  EXPECT_EQ(lines[1], "second");
}

TEST_F(XyDialogsTest, LimitFieldsHaveHeadsAndTheAboutBoxItsIcon) {
  host_.scriptDialog(Script(kAboutBox, {"OK"}));
  RunAboutDialog(0);  // registers the templates
  const ui::DialogTemplate* limits = ui::FindDialogTemplate(kLimitLinesBox);
  ASSERT_NE(limits, nullptr);
  std::vector<ui::DialogItemTemplate> heads;
  for (const auto& item : limits->items)
    if (item.className == "Static" && !item.text.empty()) heads.push_back(item);
  // Finds the top of the highest limit field. The two unit fields are skipped because they are not
  // part of the grid. The start value is larger than any coordinate in the template.
  int firstRow = 1 << 30;
  for (const auto& item : limits->items)
    if (item.className == "Edit" && item.id != kXUnitEdit && item.id != kYUnitEdit) firstRow = std::min(firstRow, item.rect.top);
  for (int g = 0; g < 4; ++g)
    for (int l = 0; l < 4; ++l)
      for (int f = 0; f < 4; ++f) {
        const ui::DialogItemTemplate* field = nullptr;
        for (const auto& item : limits->items)
          if (item.id == LimitControl(g, l, f)) field = &item;
        ASSERT_NE(field, nullptr);
        bool column = false, row = false;
        for (const auto& h : heads) {
          // A column head ends at or above the first row and overlaps the field horizontally. A
          // row head ends within the left 60 units and overlaps it vertically. The comparisons are
          // strict, so edges that merely touch do not count as overlap.
          column |= h.rect.bottom <= firstRow && h.rect.left < field->rect.right && field->rect.left < h.rect.right;
          row |= h.rect.right <= 60 && h.rect.top < field->rect.bottom && field->rect.top < h.rect.bottom;
        }
        EXPECT_TRUE(column) << "a head over the column of field " << g << "," << l << "," << f;
        EXPECT_TRUE(row) << "a head beside the row of field " << g << "," << l << "," << f;
      }
  const ui::DialogTemplate* about = ui::FindDialogTemplate(kAboutBox);
  ASSERT_NE(about, nullptr);
  bool icon = false;
  // The masked style is compared with the whole constant, because a non-zero result alone could
  // come from another button type sharing some of its bits.
  for (const auto& item : about->items) icon |= item.id == kAboutIcon && (item.style & ui::BS_OWNERDRAW) == ui::BS_OWNERDRAW;
  EXPECT_TRUE(icon) << "the about box shows the program's icon (a picture the program draws)";
}

}  // namespace
}  // namespace kx::xy
