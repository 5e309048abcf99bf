// The columns of tab-stop list boxes as hosts see them: the tab stops in pixels through the
// dialog base units (the default stop, one stop repeating, several stops and then multiples of
// the last), where a field after a tab starts, and the column captions of report-style lists.
#include <gtest/gtest.h>

#include "ui/host/scripted_host.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/tests/support/test_window.h"

namespace ui {
namespace {

class ListColumns : public ::testing::Test {
 protected:
  void SetUp() override { SetHost(&host_); }
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
    SetDialogBaseUnits(6, 13);
    SetHost(nullptr);
  }
  HWND list() {
    HWND parent = test::CreateTestWindow([](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); });
    return CreateWindowEx(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS, 0, 0, 200, 100, parent, 10);
  }
  ScriptedHost host_;
};

TEST_F(ListColumns, TabStopsInPixelsAndWhereAFieldStarts) {
  struct Case {
    const char* what;
    int baseX;
    std::vector<int> units;   // LB_SETTABSTOPS; none: the default
    std::vector<int> pixels;  // GetListTabStops
    std::vector<std::pair<int, int>> next;  // x after a field -> x of the next field
  };
  const Case cases[] = {
      {"the default stop: every 32 units", 6, {}, {48}, {{0, 48}, {47, 48}, {48, 96}, {100, 144}}},
      {"one stop repeats", 8, {20}, {40}, {{10, 40}, {40, 80}, {79, 80}}},
      {"several stops, then multiples of the last", 6, {40, 100}, {60, 150}, {{0, 60}, {59, 60}, {60, 150}, {151, 300}}},
      {"the base units follow the font", 7, {84}, {147}, {{100, 147}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDialogBaseUnits(c.baseX, 15);
    HWND l = list();
    std::vector<int> units = c.units;
    if (!units.empty()) SendMessage(l, LB_SETTABSTOPS, units.size(), reinterpret_cast<LPARAM>(units.data()));
    EXPECT_EQ(GetListTabStops(l), c.pixels);
    for (const auto& [x, field] : c.next) EXPECT_EQ(NextListTabStop(x, GetListTabStops(l)), field) << x;
  }
}

TEST_F(ListColumns, CaptionsBelongToListBoxesOnly) {
  HWND l = list();
  EXPECT_TRUE(GetListColumnCaptions(l).empty());
  SetListColumnCaptions(l, {"Name", "Model"});
  EXPECT_EQ(GetListColumnCaptions(l), (std::vector<std::string>{"Name", "Model"}));
  HWND label = CreateWindowEx(0, "Static", "Name", WS_CHILD | WS_VISIBLE, 0, 0, 50, 10, GetParent(l), 11);
  SetListColumnCaptions(label, {"Name"});
  EXPECT_TRUE(GetListColumnCaptions(label).empty());
  EXPECT_TRUE(GetListTabStops(label).empty());
}

}  // namespace
}  // namespace ui
