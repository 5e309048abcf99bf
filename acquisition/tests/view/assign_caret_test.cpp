// Assign Channel on the program's window: the keys typed for the selected waveform's channel
// stand in its label after the waveform number, in the highlighted colours, with the caret after
// them; a repaint keeps them; a label pressed meanwhile changes nothing; the channel the keys name
// is what the waveform shows afterwards.
#include "acquisition/view/assign_caret.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/device/device_groups.h"
#include "acquisition/tests/support/live_window_rig.h"
#include "acquisition/view/program_scaling.h"
#include "common/display_colours/drawing_colours.h"
#include "ui/window/input_state.h"
#include "ui/window/window_surface.h"

namespace kx::acq {
namespace {

class AssignOnTheWindow : public ::testing::Test, public test::LiveWindowRig {
 protected:
  AssignOnTheWindow() {
    // Banked channel names: a digit does not end the assignment at once.
    s->device.letters = ClassifyDeviceLetter('G');
    s->configuredLetter = s->device.letters.configuredLetter;
    s->device.analogInputs = 16;
    for (unsigned c : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 32u}) {
      s->enabled[c] = true;
      s->scanOrder.push_back(c);
      s->channels[c] = s->channels[1];
    }
    RelayoutDisplay(*s, window);
    Paint();
  }
  void Char(std::string_view keys) {
    for (char k : keys) ui::SendMessage(window, ui::WM_CHAR, static_cast<ui::WPARAM>(k), 0);
  }
  // The five cells of waveform 2's label ("2=" and the channel field) as the window shows them.
  std::vector<std::uint32_t> LabelCells() const {
    const ui::Surface* surface = ui::GetWindowSurface(window, false);
    std::vector<std::uint32_t> out;
    const int cw = layout().charWidth;
    for (int y = middle(1) + 1; y < middle(1) + 1 + layout().charHeight; ++y) {
      for (int x = 0; x < 5 * cw; ++x) out.push_back(surface->pixel(x, y) & 0xFFFFFF);
    }
    return out;
  }
  // `text` in the label font in the selected waveform's colours (the background's colour on the
  // waveform's), as a label drawn by itself shows it.
  std::vector<std::uint32_t> Highlighted(const std::string& text) const {
    const int cw = layout().charWidth, ch = layout().charHeight;
    ui::Surface scratch = ui::Surface::colour(5 * cw, ch);
    ui::DC dc(scratch);
    const auto& table = DisplayColourTable();
    dc.selectFont(s->display->font);
    dc.setBkMode(ui::OPAQUE);
    dc.setBkColor(table[static_cast<std::size_t>(display().colours.palette.first & 15)]);
    dc.setTextColor(table[static_cast<std::size_t>(display().colours.palette.background & 15)]);
    dc.textOut(0, 0, text);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < 5 * cw; ++x) out.push_back(scratch.pixel(x, y) & 0xFFFFFF);
    }
    return out;
  }
};

TEST_F(AssignOnTheWindow, TheTypedKeysStandInTheLabelWithTheCaretAfterThem) {
  struct Case {
    const char* keys;
    std::string field;  // the label's channel field while the assignment goes on
    const char* finish;  // the key that ends it
    int shown;           // the channel waveform 2 shows afterwards
  };
  const Case cases[] = {
      {"", "   ", "4", 3},         // nothing typed yet; a digit above the banks ends it at once
      {"1", "1  ", "\r", 0},      // a digit bank's number ends with any other key
      {"10", "10 ", "\r", 9},     // two digits of a digit bank, ended by Enter
      {"I1", "1  ", "\r", 0},     // a key the assignment does not take is not shown
      {"A1", "A1 ", "\r", 32},    // letter bank A (32 channels a bank), column 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("keys \"") + c.keys + "\"");
    s->header.waveformChannels[1] = 1;
    RelayoutDisplay(*s, window);
    Paint();
    Char("2");  // waveform 2 gets the keyboard focus, its label highlighted
    Paint();
    ASSERT_EQ(SelectedWaveform(*s), 1);
    ui::SendMessage(window, ui::WM_COMMAND, kCmdAssignChannel, 0);
    Char(c.keys);
    EXPECT_TRUE(LabelCells() == Highlighted("2=" + c.field)) << "the label shows \"2=" << c.field << "\"";
    const ui::CaretState caret = ui::GetCaretState();
    EXPECT_EQ(caret.owner, window);
    EXPECT_EQ(caret.hideCount, 0) << "the caret is shown";
    const int typed = static_cast<int>(c.field.find_last_not_of(' ') + 1);
    EXPECT_EQ(caret.pos.x, (2 + typed) * layout().charWidth) << "the caret stands after the typed keys";
    EXPECT_EQ(caret.pos.y, middle(1) + 1);
    EXPECT_EQ(caret.size.cx, layout().charWidth);
    ui::InvalidateRect(window, nullptr, true);
    Paint();
    EXPECT_TRUE(LabelCells() == Highlighted("2=" + c.field)) << "a repaint keeps the typed keys";
    // A press on a label meanwhile neither selects another waveform nor zooms this one.
    const float scale = s->channels[1].displayScale;
    for (int strip : {1, 0}) {
      Send(ui::WM_LBUTTONDOWN, 4, middle(strip));
      Send(ui::WM_LBUTTONUP, 4, middle(strip));
    }
    EXPECT_EQ(SelectedWaveform(*s), 1);
    EXPECT_EQ(s->channels[1].displayScale, scale);
    EXPECT_EQ(WaveformChannel(*s, 0), 0);

    Char(c.finish);
    Paint();
    EXPECT_EQ(WaveformChannel(*s, 1), c.shown) << "the assignment lands";
    EXPECT_EQ(ui::GetCaretState().owner, ui::HWND{}) << "the caret is gone";
  }
}

}  // namespace
}  // namespace kx::acq
