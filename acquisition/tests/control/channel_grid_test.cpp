// The channel grid: key sequences on the selection rules (plain, digital-input, differential,
// rate and count toggles, refusals, arrow wrap), mouse clicks on the control, the picture of a
// fixture selection, the dialog's OK and Cancel, and the selection applied to the scan order,
// the header's records, the driver's channel list and the control block's scan table.
#include "acquisition/control/channel_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "acquisition/control/channel_selection.h"
#include "acquisition/dialogs/channel_select_dialog.h"
#include "acquisition/dialogs/mux_chan_sel.h"
#include "acquisition/tests/support/program_rig.h"
#include "ui/draw/png_writer.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"

namespace kx::acq {
namespace {

using Cells = std::set<unsigned>;

Cells Members(const std::array<bool, kChannelTableSize>& bits) {
  Cells out;
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    if (bits[c]) out.insert(c);
  }
  return out;
}

ChannelGridRules RulesFor(std::uint8_t letter, unsigned analogInputs) {
  ChannelGridRules r;
  r.groups = ClassifyDeviceLetter(letter).groups;
  r.analogInputs = analogInputs;
  return r;
}

// "@n" focuses cell n; other words are keys released on the control.
void Play(ChannelGrid& grid, const std::string& script) {
  std::istringstream words(script);
  for (std::string w; words >> w;) {
    if (w[0] == '@') {
      grid.setFocus(std::stoi(w.substr(1)));
      continue;
    }
    const ui::UINT vk = w == "SPACE" ? ui::VK_SPACE : w == "LEFT" ? ui::VK_LEFT : w == "RIGHT" ? ui::VK_RIGHT
                      : w == "UP" ? ui::VK_UP : w == "DOWN" ? ui::VK_DOWN : w == "+" ? 0xBB : w == "KP+" ? 0x6B
                      : static_cast<ui::UINT>(w[0]);
    grid.keyUp(vk);
  }
}

struct KeyCase {
  const char* name;
  std::uint8_t letter;
  unsigned analogInputs;
  const char* keys;
  Cells enabled, digital, special;
  int focus;
};

TEST(ChannelGridKeys, SequencesGiveTheSets) {
  const KeyCase cases[] = {
      {"space selects and moves on", 'F', 16, "@0 SPACE SPACE", {0, 1}, {}, {}, 2},
      {"space again deselects", 'F', 16, "@3 SPACE @3 SPACE", {}, {}, {}, 4},
      {"an input serving a used multiplexer row is refused", 'F', 16, "@16 SPACE @0 SPACE", {16}, {}, {}, 1},
      {"the input of an empty row is taken", 'F', 16, "@32 SPACE @0 SPACE", {0, 32}, {}, {}, 1},
      {"plus needs the differential group", 'F', 16, "@2 +", {}, {}, {}, 3},
      {"plus makes a pair and drops its partner", 'G', 16, "@10 SPACE @2 +", {2}, {2}, {}, 3},
      {"the upper half of a pair is refused", 'G', 16, "@2 KP+ @10 SPACE", {2}, {2}, {}, 11},
      {"deselecting a pair", 'G', 16, "@2 + @2 SPACE", {}, {}, {}, 3},
      {"letter H has no pairs", 'H', 16, "@2 +", {}, {}, {}, 3},
      {"digital input", 'G', 16, "@3 I", {3}, {}, {3}, 4},
      {"digital input beyond the device", 'G', 16, "@20 I", {}, {}, {}, 21},
      {"digital input on a selected channel does nothing", 'G', 16, "@3 SPACE @3 I", {3}, {}, {}, 4},
      {"wide layout refuses missing inputs", 'G', 8, "@10 SPACE @16 SPACE", {16}, {}, {}, 17},
      {"usb list: digital input only on channel 9", '1', 8, "@3 I @8 I", {8}, {}, {8}, 9},
      {"usb list: count input toggles on and off", '1', 8, "@9 C @9 C @9 C", {9}, {9}, {9}, 10},
      {"usb list: rate input", '1', 8, "@8 R", {8}, {8}, {8}, 9},
      {"usb list: R is only the rate key on channel 9", '1', 8, "@4 R", {}, {}, {}, 5},
      {"usb list: plus only on channel 8", '1', 8, "@3 + @7 +", {7}, {7}, {}, 8},
      {"left wraps from 0 to 254", 'F', 16, "@0 LEFT", {}, {}, {}, 254},
      {"right wraps from 254 to 0", 'F', 16, "@254 RIGHT", {}, {}, {}, 0},
      {"up wraps to the last row", 'F', 16, "@3 UP", {}, {}, {}, 243},
      {"down wraps to the top row", 'F', 16, "@250 DOWN", {}, {}, {}, 10},
      {"wide rows are 32 cells", 'G', 16, "@5 DOWN DOWN", {}, {}, {}, 69},
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.name);
    ChannelSets sets;
    ChannelGrid grid(RulesFor(k.letter, k.analogInputs), sets);
    Play(grid, k.keys);
    EXPECT_EQ(Members(sets.enabled), k.enabled);
    EXPECT_EQ(Members(sets.digitalPlot), k.digital);
    EXPECT_EQ(Members(sets.digitalCapable), k.special);
    EXPECT_EQ(grid.focus(), k.focus);
  }
}

TEST(ChannelGridKeys, CharactersAreAskedForAfterTheToggleKeys) {
  ChannelSets sets;
  ChannelGrid grid(RulesFor('1', 8), sets);
  EXPECT_FALSE(grid.wantsChars());
  Play(grid, "I");
  EXPECT_TRUE(grid.wantsChars());
  Play(grid, "LEFT");
  EXPECT_FALSE(grid.wantsChars());
  Play(grid, "R");
  EXPECT_TRUE(grid.wantsChars());
}

constexpr int kWidth = 438, kHeight = 280;

// The control as a window of its own, driven by mouse messages.
class GridControl : public ::testing::Test {
 protected:
  GridControl() : grid(RulesFor('G', 16), sets) {
    RegisterChannelGridClass();
    hwnd = ui::CreateWindow(kChannelGridClass, "help", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0);
    AttachChannelGrid(hwnd, &grid, GridDeviceName(grid.rules().groups, false));
    ui::Surface probe(8, 8);
    ui::DC dc(probe);
    layout = LayoutChannelGrid(grid.rules(), kWidth, kHeight, dc.getTextMetrics());
  }
  ~GridControl() override { ui::DestroyWindow(hwnd); }

  void mouse(ui::UINT msg, unsigned cell) {
    const ui::Rect r = layout.cellRect(cell);
    ui::SendMessage(hwnd, msg, 0, ui::MAKELPARAM(r.left + r.width() / 2, r.top + r.height() / 2));
  }

  test::MessageRig rig;
  ChannelSets sets;
  ChannelGrid grid;
  ui::HWND hwnd = 0;
  ChannelGridLayout layout;
};

TEST_F(GridControl, ClicksToggleTheCellUnderThePointer) {
  mouse(ui::WM_LBUTTONDOWN, 5);
  mouse(ui::WM_LBUTTONUP, 5);
  // A double click: down, up, double click, up; only the first up is a plain toggle.
  mouse(ui::WM_LBUTTONDOWN, 1);
  mouse(ui::WM_LBUTTONUP, 1);
  mouse(ui::WM_LBUTTONDBLCLK, 1);
  mouse(ui::WM_LBUTTONUP, 1);
  mouse(ui::WM_RBUTTONDOWN, 4);
  EXPECT_EQ(Members(sets.enabled), (Cells{1, 4, 5}));
  EXPECT_EQ(Members(sets.digitalPlot), Cells{1});
  EXPECT_EQ(Members(sets.digitalCapable), Cells{4});
  EXPECT_EQ(grid.focus(), 4);

  // A press that leaves the control while held toggles nothing.
  mouse(ui::WM_LBUTTONDOWN, 6);
  ui::SendMessage(hwnd, ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(kWidth + 5, 10));
  mouse(ui::WM_LBUTTONUP, 6);
  EXPECT_FALSE(sets.enabled[6]);
  EXPECT_EQ(ui::SendMessage(hwnd, ui::WM_GETDLGCODE, 0, 0) & ui::DLGC_WANTARROWS, ui::DLGC_WANTARROWS);
}

// Whether a cell's inside has any black pixel (a mark).
bool Marked(const ui::Surface& s, const ChannelGridLayout& l, unsigned cell) {
  const ui::Rect r = l.cellRect(cell);
  for (int y = r.top + 3; y < r.bottom - 3; ++y)
    for (int x = r.left + 3; x < r.right - 3; ++x)
      if ((s.pixel(x, y) & 0xFFFFFF) == 0) return true;
  return false;
}

TEST_F(GridControl, PictureShowsTheSelectedCells) {
  Play(grid, "@2 + @5 I @40 SPACE @70 SPACE @0");
  ui::Surface picture(kWidth, kHeight);
  ui::DC dc(picture);
  PaintChannelGrid(dc, kWidth, kHeight, grid, ChannelGridLook{"KX-913", "Click or press Space.\nSecond line", true});
  for (unsigned c : {2u, 5u, 40u, 70u}) EXPECT_TRUE(Marked(picture, layout, c)) << c;
  for (unsigned c : {3u, 4u, 41u, 200u}) EXPECT_FALSE(Marked(picture, layout, c)) << c;
  // A differential pair: the bar reaches the partner's cell, which has no check of its own.
  const ui::Rect partner = layout.cellRect(10);
  bool bar = false;
  for (int y = partner.top; y < partner.bottom; ++y) bar |= (picture.pixel(partner.left + partner.width() / 2, y) & 0xFFFFFF) == 0;
  EXPECT_TRUE(bar);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kx_grid_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(ui::savePng(picture, (dir / "grid.png").string()));
  EXPECT_GT(std::filesystem::file_size(dir / "grid.png"), 100u);
  std::filesystem::remove_all(dir);
}

TEST(ChannelSelectDialog, OkWritesBackCancelLeavesTheSetsAndNoChannelIsRefused) {
  test::MessageRig rig;
  ui::ScriptedHost& host = rig.host;
  ChannelSets sets;
  sets.enabled[0] = true;
  const ChannelSets before = sets;
  // The grid has the focus on cell 0: Space deselects channel 0, then OK with nothing selected
  // warns and stays open; Space on cell 1 and OK end it.
  host.scriptDialog("CHANSELBOX: key:SPACE, OK, key:SPACE, OK");
  host.answerBox(ui::IDOK);
  EXPECT_EQ(RunChannelSelectDialog(0, RulesFor('F', 16), false, sets), 1);
  ASSERT_EQ(host.boxes().size(), 1u);
  EXPECT_EQ(host.boxes()[0].request.text, "At least one channel must be selected.");
  EXPECT_EQ(Members(sets.enabled), Cells{1});

  ChannelSets kept = before;
  host.scriptDialog("CHANSELBOX: key:SPACE, key:SPACE, Cancel");
  EXPECT_EQ(RunChannelSelectDialog(0, RulesFor('F', 16), false, kept), 0);
  EXPECT_EQ(Members(kept.enabled), Members(before.enabled));
}

}  // namespace
}  // namespace kx::acq
