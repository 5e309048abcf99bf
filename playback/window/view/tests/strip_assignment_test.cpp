// Strips chosen and filled from the keyboard: the typed channel numbers, the range assignment
// and its stepping, the keys in the window with the caret that follows the typing and the
// window's focus, and a label click while a number is typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/window/program/commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/view/strip_assignment.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/display/display_layout.h"
#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

// The channel a typed text assigns: -1 none, -2 still typing after the last character.
int Typed(const std::string& text, int channels) {
  TypedAssignment t;
  t.state = 1;
  for (char c : text) {
    const TypedStep step = TypeAssignmentChar(t, static_cast<unsigned char>(c), channels);
    if (step.done) return step.channel;
  }
  return -2;
}

TEST(TypedAssignment, DigitsEndWhenNoFurtherDigitCanFollow) {
  struct Case {
    const char* typed;
    int channels;
    int channel;  // 0-based; -1 none; -2 still waiting
  };
  const Case cases[] = {
      {"1", 16, -2},     // 10 to 16 may follow
      {"5", 16, 4},      // 50 exceeds 16: channel 5 at once
      {"17", 16, -1},    // beyond the channels
      {"1\r", 16, 0},    // Enter ends with the digits so far
      {"16", 16, 15},
      {"0", 16, -1},     // a first 0 is no channel
      {"x5", 16, 4},     // a non-digit before the first digit is ignored
      {"9", 8, -1},
      {"3", 8, 2},
      {"12", 150, -2},   // 120 to 129 may follow
      {"123", 150, 122},
      {"15", 150, -2},   // 150 itself may follow
      {"150", 150, 149},
      {"16", 150, 15},   // 160 exceeds 150
      {"151", 150, -1},
      {"12 ", 150, 11},
  };
  for (const Case& c : cases) EXPECT_EQ(Typed(c.typed, c.channels), c.channel) << c.typed << " of " << c.channels;
}

TEST(TypedAssignment, RangesWrapAroundTheChannels) {
  struct Case {
    const char* label;
    std::vector<std::uint8_t> before;
    int strip, channel, channels;
    std::vector<std::uint8_t> after;
  };
  const Case cases[] = {
      {"from strip 1", {0, 0, 0, 0}, 0, 2, 8, {2, 3, 4, 5}},
      {"from strip 3, wrapping", {0, 0, 0, 0}, 2, 0, 8, {6, 7, 0, 1}},
      {"past the last", {0, 0, 0, 0}, 1, 7, 8, {6, 7, 0, 1}},
      {"no channel", {0, 1, 2, 3}, 1, -1, 8, {8, 8, 8, 8}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> strips = c.before;
    AssignConsecutiveChannels(strips, c.strip, c.channel, c.channels, c.channels);
    EXPECT_EQ(strips, c.after) << c.label;
  }
}

TEST(TypedAssignment, ForwardAndBackwardRangeStepThroughTheChannels) {
  struct Case {
    const char* label;
    std::vector<std::uint8_t> before;
    bool forward;
    bool stepped;
    std::vector<std::uint8_t> after;
  };
  const Case cases[] = {
      {"forward after the last shown", {0, 1, 2, 3}, true, true, {4, 5, 6, 7}},
      {"forward from an empty last strip", {4, 5, 6, 8}, true, true, {7, 0, 1, 2}},
      {"backward before the first shown", {4, 5, 6, 7}, false, true, {0, 1, 2, 3}},
      {"backward wrapping", {8, 1, 2, 3}, false, true, {5, 6, 7, 0}},
      {"nothing shown", {8, 8, 8, 8}, true, false, {8, 8, 8, 8}},
      {"nothing shown backward", {8, 8, 8, 8}, false, false, {8, 8, 8, 8}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> strips = c.before;
    EXPECT_EQ(StepChannelRange(strips, 8, c.forward), c.stepped) << c.label;
    EXPECT_EQ(strips, c.after) << c.label;
  }
}

class StripKeys : public WindowRig {
 protected:
  void Type(const std::string& text) {
    for (char c : text) ui::SendMessage(window, ui::WM_CHAR, static_cast<unsigned char>(c), 0);
    Pump();
  }
  int SlotChannel(int slot) { return p().display.strips.slotChannel[static_cast<std::size_t>(slot)]; }
  // A file of 100 scans of zeros on `channels` channels in four strips, opened.
  void OpenZeros(const std::string& name, unsigned channels) {
    WriteParameterFile();
    Fixture f = StepFixture();
    f.channels = channels;
    f.strips = 4;
    f.samples.assign(100 * channels, 0);
    WriteFixture(name, f);
    ASSERT_NE(Start({name}), 0u);
  }
};

TEST_F(StripKeys, NumbersAndLettersSelectStripsAndTypedChannelsFillThem) {
  WriteParameterFile();
  Fixture f = StepFixture();
  f.channels = 8;
  f.strips = 4;
  f.samples.clear();
  for (int s = 0; s < 100; ++s)
    for (int ch = 0; ch < 8; ++ch) f.samples.push_back(static_cast<std::int16_t>(ch * 400));
  WriteFixture("EIGHT.KVR", f);
  ASSERT_NE(Start({"EIGHT.KVR"}), 0u);
  ASSERT_EQ(p().display.strips.slots, 4);
  Type("2");
  EXPECT_EQ(p().selectedSlot, 1);
  Type("X");
  EXPECT_EQ(p().selectedSlot, 1) << "only A to W select strips";
  Type("0");
  EXPECT_EQ(p().selectedSlot, -1);
  Type("=5");
  EXPECT_EQ(p().typing.state, 0) << "no typing without a selected strip";

  Type("1:3");
  EXPECT_EQ(p().selectedSlot, 0);
  EXPECT_EQ((std::vector<int>{SlotChannel(0), SlotChannel(1), SlotChannel(2), SlotChannel(3)}),
            (std::vector<int>{2, 3, 4, 5})) << "channels 3 to 6";
  Type("3=9");
  EXPECT_EQ(SlotChannel(2), 8) << "beyond 8 channels: no channel";
  DoMenuCommand(p(), window, kCmdForwardRange);
  Pump();
  EXPECT_EQ((std::vector<int>{SlotChannel(0), SlotChannel(1), SlotChannel(2), SlotChannel(3)}),
            (std::vector<int>{6, 7, 0, 1})) << "the range after the last channel shown (6 in strip 4)";
  DoMenuCommand(p(), window, kCmdBackwardRange);
  Pump();
  EXPECT_EQ((std::vector<int>{SlotChannel(0), SlotChannel(1), SlotChannel(2), SlotChannel(3)}),
            (std::vector<int>{2, 3, 4, 5})) << "the range before the first channel shown";
  EXPECT_EQ(p().header().waveformChannels[3], 5) << "kept in the header image";
}

// A click in another strip's label while a channel number is typed neither selects nor zooms
// that strip: the number goes to the strip the typing started on.
TEST_F(StripKeys, AClickInALabelWhileTypingKeepsTheStripTheNumberIsFor) {
  ASSERT_NO_FATAL_FAILURE(OpenZeros("EIGHT.KVR", 8));
  const auto click = [&](int strip, ui::UINT down, ui::UINT up) {
    const Strip& s = p().display.strips.strip[static_cast<std::size_t>(strip)];
    host.mouse(window, down, 2, (s.top + s.bottom) / 2);
    host.mouse(window, up, 2, (s.top + s.bottom) / 2);
    Pump();
  };
  struct Case {
    const char* what;
    int clicked;  // the strip whose label is clicked
    const char* digit;
    int channel;  // what strip 1 shows afterwards
  };
  const Case cases[] = {
      {"another strip", 2, "6", 5},     // not selected
      {"the typing's own strip", 0, "7", 6},  // not zoomed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Type("1=");
    const int before = SlotChannel(c.clicked);
    const float scale = p().records()[static_cast<std::size_t>(before)].displayScale;
    click(c.clicked, ui::WM_LBUTTONDOWN, ui::WM_LBUTTONUP);
    EXPECT_EQ(p().selectedSlot, 0);
    EXPECT_EQ(p().records()[static_cast<std::size_t>(before)].displayScale, scale) << "the clicked strip keeps its scale";
    Type(c.digit);
    EXPECT_EQ(SlotChannel(0), c.channel) << "the strip the typing started on";
    if (c.clicked != 0) { EXPECT_EQ(SlotChannel(c.clicked), before) << "the clicked strip keeps its channel"; }
  }
}

TEST_F(StripKeys, TheCaretFollowsTheDigitsTypedInTheStripsLabel) {
  ASSERT_NO_FATAL_FAILURE(OpenZeros("SIXTEEN.KVR", 16));
  const DisplayLayout& l = p().display.layout;
  const int top = p().display.strips.strip[1].top;
  // The pixels of label cell `cell` of strip 2.
  const auto cellPixels = [&](int cell) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> all = ClientPixels(window, w, h);
    std::vector<std::uint32_t> out;
    for (int y = top + 1; y < top + 1 + l.textHeight; ++y)
      for (int x = cell * l.charWidth; x < (cell + 1) * l.charWidth; ++x) out.push_back(all[std::size_t(y) * w + x]);
    return out;
  };

  Type("2=");
  ui::CaretState caret = ui::GetCaretState();
  EXPECT_EQ(caret.owner, window);
  EXPECT_EQ(caret.hideCount, 0);
  EXPECT_EQ(caret.pos.x, 2 * l.charWidth);
  EXPECT_EQ(caret.pos.y, top + 1);
  EXPECT_EQ(caret.size.cx, l.charWidth);
  EXPECT_EQ(caret.size.cy, l.textHeight);
  ui::HideCaret(window);
  const std::vector<std::uint32_t> blank = cellPixels(2);
  ui::ShowCaret(window);

  Type("1");
  caret = ui::GetCaretState();
  EXPECT_EQ(caret.pos.x, 3 * l.charWidth) << "the caret moves on after the first digit";
  EXPECT_EQ(caret.hideCount, 0);
  EXPECT_NE(cellPixels(2), blank) << "the digit is drawn where the caret was";

  // The window gives the caret up with the focus and shows it again when the focus comes back.
  ui::SendMessage(window, ui::WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(ui::GetCaretState().owner, 0u);
  ui::SendMessage(window, ui::WM_SETFOCUS, 0, 0);
  caret = ui::GetCaretState();
  EXPECT_EQ(caret.owner, window);
  EXPECT_EQ(caret.hideCount, 0);
  EXPECT_EQ(caret.pos.x, 3 * l.charWidth) << "where the next digit goes";
  EXPECT_EQ(caret.pos.y, top + 1);

  Type("7");
  EXPECT_EQ(ui::GetCaretState().owner, 0u) << "17 ends the typing: the caret is gone";
  EXPECT_EQ(SlotChannel(1), 16) << "beyond 16 channels: no channel";
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

class StripKeysKept : public StripKeys {};

// Channels typed into the strips are what the file shows when it is opened again after Save.
TEST_F(StripKeysKept, TypedChannelsComeBackAfterSaveAndAReopen) {
  OpenZeros("EIGHT.KVR", 8);
  Type("1:3");
  Type("4=8");
  const std::vector<int> typed = {2, 3, 4, 7};
  ASSERT_EQ((std::vector<int>{SlotChannel(0), SlotChannel(1), SlotChannel(2), SlotChannel(3)}), typed);
  DoMenuCommand(p(), window, kCmdSave);
  Pump();
  ASSERT_NE(Start({"EIGHT.KVR"}), 0u);
  EXPECT_EQ((std::vector<int>{SlotChannel(0), SlotChannel(1), SlotChannel(2), SlotChannel(3)}), typed);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

}  // namespace
}  // namespace kx::pb::test
