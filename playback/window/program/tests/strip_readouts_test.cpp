// The strips' readout column: what each slot shows as the options change, that the column
// follows the cursor and a scale change without a repaint, and that turning the readouts off
// clears their cells.
#include <gtest/gtest.h>

#include "playback/display/raster_modes.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/strip_readouts.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/scaling/display_setting_dialogs.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

class StripReadouts : public WindowRig {
 protected:
  // Starts on the two-channel step fixture: channel 1 steps to 4000 counts at the middle scan,
  // where the cursor stands; channel 2 is a ramp that crosses 0 there. Data Display is off.
  void StartStep() {
    WriteParameterFile(0x80);  // with Raw Unsigned Data in the menu
    WriteFixture("STEP.KVR", StepFixture());
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
  }
  // The pixels of the left readout column, row by row.
  std::vector<std::uint32_t> ColumnPixels(int top = 0, int bottom = -1) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> all = ClientPixels(window, w, h);
    if (bottom < 0) bottom = p().display.layout.H;
    std::vector<std::uint32_t> out;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < p().display.layout.readoutWidth; ++x) out.push_back(all[static_cast<std::size_t>(y * w + x)]);
    return out;
  }
};

TEST_F(StripReadouts, EachOptionShowsItsTextsInBothSlots) {
  struct Step {
    ui::UINT command;
    const char* top[2];     // "" where the scale values are not shown
    const char* second;     // the "/DIV" line of both slots
    const char* bottom;
    const char* value[2];
    const char* units[2];
  };
  // One count is 20 V / 32768; the strips are 200 pixels high with 20-pixel divisions.
  const Step steps[] = {
      {kCmdDataDisplay, {"", ""}, "", "", {"    2.4414 ", "    0.0000 "}, {" Volt ", " Volt "}},
      {kCmdLimitFrequencyDisplay,
       {"    5.0000 ", "    5.0000 "},
       "",
       "   -5.0000 ",
       {"    2.4414 ", "    0.0000 "},
       {" Volt ", " Volt "}},
      {kCmdUnitsPerDivision,
       {"    1.0000 ", "    1.0000 "},
       "       /DIV",
       "   -5.0000 ",
       {"    2.4414 ", "    0.0000 "},
       {" Volt ", " Volt "}},
      // The assignments keep the limit display as it was and show the inputs instead of units.
      {kCmdAcquisitionAssignments,
       {"    1.0000 ", "    1.0000 "},
       "       /DIV",
       "   -5.0000 ",
       {"    2.4414 ", "    0.0000 "},
       {"=1    ", "=2    "}},
      {kCmdRawUnsignedData,
       {"    1.0000 ", "    1.0000 "},
       "       /DIV",
       "   -5.0000 ",
       {"     4.8768", "     3.2768"},
       {"=1    ", "=2    "}},
      {kCmdAcquisitionAssignments,
       {"    1.0000 ", "    1.0000 "},
       "       /DIV",
       "   -5.0000 ",
       {"     4.8768", "     3.2768"},
       {"Hz    ", "Hz    "}},
      // Limits off: the units stay with Data Display.
      {kCmdLimitFrequencyDisplay, {"", ""}, "", "", {"     4.8768", "     3.2768"}, {"Hz    ", "Hz    "}},
      {kCmdRawUnsignedData, {"", ""}, "", "", {"    2.4414 ", "    0.0000 "}, {" Volt ", " Volt "}},
      // Data Display off: only the labels stay.
      {kCmdDataDisplay, {"", ""}, "", "", {"", ""}, {"", ""}},
  };
  StartStep();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    ASSERT_EQ(DoMenuCommand(p(), window, s.command), 0);
    for (int slot = 0; slot < 2; ++slot) {
      const SlotReadoutTexts t = SlotReadouts(p(), slot);
      EXPECT_EQ(t.label, slot == 0 ? "1=1 " : "2=2 ");
      EXPECT_EQ(t.top, s.top[slot]);
      EXPECT_EQ(t.topSecond, s.second);
      EXPECT_EQ(t.bottom, *s.top[slot] ? s.bottom : "");
      EXPECT_EQ(t.value, s.value[slot]);
      EXPECT_EQ(t.units, s.units[slot]);
    }
  }
}

TEST_F(StripReadouts, TheValuesFollowTheCursorOnScreen) {
  StartStep();
  DoMenuCommand(p(), window, kCmdDataDisplay);
  Pump();
  const Strip& second = p().display.strips.strip[1];
  const std::vector<std::uint32_t> before = ColumnPixels(second.top, second.bottom);
  // 150 scans on, the ramp stands at 1200 counts.
  MoveCursorToColumn(p(), window, p().display.cursor.cursorColumn + 150);
  EXPECT_EQ(SlotReadouts(p(), 1).value, "    0.7324 ");
  EXPECT_EQ(SlotReadouts(p(), 0).value, "    2.4414 ");
  EXPECT_NE(ColumnPixels(second.top, second.bottom), before) << "the second strip's value is redrawn";
  MoveCursorToColumn(p(), window, p().display.cursor.cursorColumn - 150);
  EXPECT_EQ(ColumnPixels(second.top, second.bottom), before) << "and back as it was";
}

// With the data cursor off ("BASE") each slot reads the value at its strip's centre line: half way
// between the strip's top and bottom scale values, wherever the waveform was scaled or moved, for
// strips of even and odd height.
TEST_F(StripReadouts, WithoutTheDataCursorTheValueIsTheStripsCentreLine) {
  StartStep();
  DoMenuCommand(p(), window, kCmdDataDisplay);
  ui::RECT frame{};
  ui::GetWindowRect(window, &frame);
  const struct {
    double scale, offset;
  } cases[] = {{1, 0}, {1, 0.25}, {2, -0.3}, {0.5, 0.5}, {4, -0.5}};
  bool oddStrip = false;
  for (int taller = 0; taller < 4; ++taller) {
    ui::SetWindowPos(window, 0, 0, 0, frame.width(), frame.height() + taller, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    Pump();
    const int stripHeight = p().display.strips.stripHeight;
    oddStrip = oddStrip || stripHeight % 2 == 1;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "strip height " << stripHeight << " scale " << c.scale << " offset " << c.offset);
      SetChannelDisplay(p(), window, 0, c.scale, c.offset);
      SetChannelDisplay(p(), window, 1, c.scale, -c.offset);
      ASSERT_EQ(DoMenuCommand(p(), window, kCmdDataCursor), 0);  // off
      ASSERT_FALSE(p().dataCursor);
      for (int slot = 0; slot < 2; ++slot) {
        const ChannelRecord r = p().file.record(static_cast<unsigned>(slot));
        const double top = (0.5 / r.displayScale - r.displayOffset) * r.calSlope * 16384 + r.calIntercept;
        const double bottom = (-0.5 / r.displayScale - r.displayOffset) * r.calSlope * 16384 + r.calIntercept;
        const std::string shown = SlotReadouts(p(), slot).value;
        EXPECT_NEAR(std::stod(shown), (top + bottom) / 2, r.calSlope + 1e-4) << "slot " << slot << " shows " << shown;
      }
      ASSERT_EQ(DoMenuCommand(p(), window, kCmdDataCursor), 0);  // on again: the cursor's value
      EXPECT_EQ(SlotReadouts(p(), 0).value, "    2.4414 ");
    }
  }
  EXPECT_TRUE(oddStrip) << "no strip of odd height was tried";
}

TEST_F(StripReadouts, AScaleChangeRedrawsTheScaleValuesWithoutARepaint) {
  StartStep();
  DoMenuCommand(p(), window, kCmdLimitFrequencyDisplay);
  Pump();
  const Strip& first = p().display.strips.strip[0];
  const int h = p().display.layout.textHeight;
  const std::vector<std::uint32_t> before = ColumnPixels(first.top + h, first.top + 2 * h);
  p().selectedSlot = 0;
  DoMenuCommand(p(), window, kCmdGrow);  // Scale x2: the limits halve
  EXPECT_EQ(SlotReadouts(p(), 0).top, "    2.5000 ");
  EXPECT_EQ(SlotReadouts(p(), 1).top, "    5.0000 ");
  EXPECT_NE(ColumnPixels(first.top + h, first.top + 2 * h), before) << "drawn at once, before any paint";
}

TEST_F(StripReadouts, TurningTheReadoutsOffClearsTheirCells) {
  StartStep();
  const std::vector<std::uint32_t> labelsOnly = ColumnPixels();
  for (ui::UINT on : {902u, 903u}) {
    SCOPED_TRACE(on);
    DoMenuCommand(p(), window, on);
    EXPECT_NE(ColumnPixels(), labelsOnly) << "drawn before any paint";
    DoMenuCommand(p(), window, on);
    EXPECT_EQ(ColumnPixels(), labelsOnly) << "cleared before any paint";
    Pump();
    EXPECT_EQ(ColumnPixels(), labelsOnly) << "and the repaint agrees";
  }
}

TEST_F(StripReadouts, TheSelectedLabelShowsTheDigitsBeingTyped) {
  // 120 channels: a channel number takes up to three digits.
  WriteParameterFile(0x80);
  Fixture f = StepFixture(40);
  f.channels = 120;
  f.records = 120;
  f.samples.clear();
  f.samples.resize(40 * 120, 0);
  WriteFixture("WIDE.KVR", f);
  ASSERT_NE(Start({"WIDE.KVR"}), 0u);
  const auto type = [&](const char* text) {
    for (const char* c = text; *c; ++c) ui::SendMessage(window, ui::WM_CHAR, static_cast<unsigned char>(*c), 0);
  };
  type("2");
  const std::vector<std::uint32_t> selected = ColumnPixels();
  EXPECT_EQ(SlotReadouts(p(), 1).label, "2=2  ");
  type(":");
  EXPECT_EQ(SlotReadouts(p(), 1).label, "2:   ");
  type("1");
  EXPECT_EQ(SlotReadouts(p(), 1).label, "2:1  ");
  EXPECT_NE(ColumnPixels(), selected) << "drawn as typed";
  type("1");
  EXPECT_EQ(SlotReadouts(p(), 1).label, "2:11 ");
  type("5");
  EXPECT_EQ(SlotReadouts(p(), 1).label, "2=115") << "the number is complete";
  EXPECT_EQ(SlotReadouts(p(), 0).label, "1=114") << "the strip before takes the channel before";
}

// A click in a strip's label column selects the strip and draws its label highlighted (the
// waveform colour behind the text). Go to TM Position, Next Mark and Ctrl+Home rebuild the view
// around their target; the labels stay as they were drawn.
TEST_F(StripReadouts, TheSelectedLabelIsHighlightedAndTheLabelsStayAfterAJump) {
  WriteParameterFile();
  Fixture f = StepFixture(4000);
  f.displayOptions |= 0x80;  // event marks shown
  f.samples[2 * 3500] = static_cast<std::int16_t>((f.samples[2 * 3500] & ~3) | 2);  // a mark on channel 1
  WriteFixture("JUMP.KVR", f);
  ASSERT_NE(Start({"JUMP.KVR"}), 0u);
  GoToSyncPosition(p(), window, 3000);
  DoMenuCommand(p(), window, kCmdTimeMarker);
  ASSERT_TRUE(p().timeMarkerOn);
  GoToSyncPosition(p(), window, 0);
  Pump();
  const DisplayLayout& l = p().display.layout;
  const Strip& first = p().display.strips.strip[0];
  // The label's cells ("1=1 ") and the background beside them.
  const int cells = static_cast<int>(SlotReadouts(p(), 0).label.size()) * l.charWidth;
  ASSERT_LT(cells, l.readoutWidth);
  const auto label = [&] {
    const std::vector<std::uint32_t> row = ColumnPixels(first.top, first.top + l.textHeight);
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < row.size(); ++i)
      if (static_cast<int>(i % static_cast<std::size_t>(l.readoutWidth)) < cells) out.push_back(row[i]);
    return out;
  };
  const std::vector<std::uint32_t> normal = label();
  const std::uint32_t background = ColumnPixels(first.top, first.top + 1).back() & 0xFFFFFF;
  const auto share = [&](const std::vector<std::uint32_t>& pixels) {
    std::size_t n = 0;
    for (const std::uint32_t px : pixels) n += (px & 0xFFFFFF) == background;
    return double(n) / double(pixels.size());
  };
  ASSERT_GT(share(normal), 0.5) << "the text on the background";

  host.mouse(window, ui::WM_LBUTTONDOWN, 2, (first.top + first.bottom) / 2);
  host.mouse(window, ui::WM_LBUTTONUP, 2, (first.top + first.bottom) / 2);
  Pump();
  ASSERT_EQ(p().selectedSlot, 0);
  const std::vector<std::uint32_t> highlighted = label();
  EXPECT_LT(share(highlighted), 0.5) << "the waveform colour behind the text";

  struct Jump {
    const char* name;
    ui::UINT command;  // 0: the Home key with Ctrl
    std::int64_t scan;
  };
  const Jump jumps[] = {
      {"Go to TM Position", kCmdGoToTmPosition, 3000}, {"Next Mark", kCmdNextMark, 3500}, {"Ctrl+Home", 0, 0}};
  for (const Jump& j : jumps) {
    SCOPED_TRACE(j.name);
    if (j.command != 0) {
      DoMenuCommand(p(), window, j.command);
    } else {
      p().ctrlHeld = true;
      ui::SendMessage(window, ui::WM_KEYDOWN, ui::VK_HOME, 0);
      p().ctrlHeld = false;
    }
    Pump();
    EXPECT_EQ(CursorScan(p()), j.scan) << LastBox();
    EXPECT_EQ(label(), highlighted);
  }
}

}  // namespace
}  // namespace kx::pb::test
