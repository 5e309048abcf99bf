// The Qt host's menus and scroll bars as a person works them (offscreen): opening a menu sends
// WM_INITMENU once per visit of the menus and WM_INITMENUPOPUP for the pop-up, and shows the
// items as the program left them; highlighting an item sends WM_MENUSELECT with it and leaving
// the menus the closing one; changes while the menus are open show when they close. The system
// menu's box at the left of the menu bar, and Alt+Space, show the system menu with the items the
// program added; choosing one sends WM_SYSCOMMAND. A scroll bar's thumb shows the program's
// position: a step or a drag the program does not follow leaves it where the program has it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolButton>
#include <vector>

#include "ui/qt/qt_host.h"
#include "ui/window/controls.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace ui {
namespace {

constexpr UINT kOpen = 101, kRecord = 105, kExit = 108, kGrid = 201, kOnTop = 0x0110;

struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> gSeen;
bool gFollowScrolls = false;

LRESULT RecordingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_SYSCOMMAND:
      gSeen.push_back({msg, w, l});
      return msg == WM_SYSCOMMAND && w == kOnTop ? 0 : DefWindowProc(h, msg, w, l);
    case WM_INITMENUPOPUP:
      gSeen.push_back({msg, w, l});
      // The program offers Record only once the menu is opened.
      if (HIWORD(static_cast<WPARAM>(l)) == 0) EnableMenuItem(static_cast<HMENU>(w), kRecord, MF_ENABLED);
      return 0;
    case WM_HSCROLL:
      gSeen.push_back({msg, w, l});
      if (gFollowScrolls && LOWORD(w) == SB_PAGEDOWN) SetScrollPos(h, SB_HORZ, GetScrollPos(h, SB_HORZ) + 5, TRUE);
      return 0;
    default:
      return DefWindowProc(h, msg, w, l);
  }
}

int Count(UINT msg) {
  int n = 0;
  for (const Seen& s : gSeen) n += s.msg == msg;
  return n;
}

QAction* ActionWithData(QMenu* menu, UINT id) {
  for (QAction* a : menu->actions())
    if (a->data().toUInt() == id && !a->menu()) return a;
  return nullptr;
}

class QtMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpszClassName = "QtMenuTestMain";
      wc.lpfnWndProc = RecordingProc;
      RegisterClass(wc);
      RegisterMenuTemplate("QtMenuTestMenu", {
          {"&File", 0, 0, {{"&Open...", kOpen}, {"&Record", kRecord, MF_GRAYED}, {"-"}, {"E&xit", kExit}}},
          {"&Display", 0, 0, {{"&Grid", kGrid, MF_CHECKED}}},
      });
      return true;
    }();
    (void)registered;
    gSeen.clear();
    gFollowScrolls = false;
    main = CreateWindow("QtMenuTestMain", "Menus", WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VISIBLE, 40, 40, 400, 300,
                        0, LoadMenu("QtMenuTestMenu"));
    ASSERT_NE(main, 0u);
    bar = host.widgetOf(main)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    Settle();
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
    Settle();
  }
  // Qt's pending events, then the window's queue.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      MSG m;
      while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
  }
  QMenu* BarMenu(int position) { return bar->actions().at(position)->menu(); }

  QtHost host;
  HWND main = 0;
  QMenuBar* bar = nullptr;
};

TEST_F(QtMenuTest, OpeningAMenuLetsTheProgramSetItUpAndHighlightingReportsTheItem) {
  QMenu* file = BarMenu(0);
  ASSERT_NE(file, nullptr);
  file->popup(QPoint(0, 0));
  ASSERT_EQ(Count(WM_INITMENU), 1);
  ASSERT_EQ(Count(WM_INITMENUPOPUP), 1);
  EXPECT_EQ(gSeen[0].msg, static_cast<UINT>(WM_INITMENU));
  EXPECT_EQ(static_cast<HMENU>(gSeen[0].wParam), GetMenu(main));
  EXPECT_EQ(static_cast<HMENU>(gSeen[1].wParam), GetSubMenu(GetMenu(main), 0));
  EXPECT_EQ(gSeen[1].lParam, 0) << "position 0, not the system menu";
  QAction* record = ActionWithData(file, kRecord);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->isEnabled()) << "as the program set it when the menu opened";

  record->hover();
  ASSERT_EQ(gSeen.back().msg, static_cast<UINT>(WM_MENUSELECT));
  EXPECT_EQ(LOWORD(gSeen.back().wParam), kRecord);
  EXPECT_EQ(static_cast<HMENU>(gSeen.back().lParam), GetSubMenu(GetMenu(main), 0));

  // A change while the menu is open (the item stays usable) shows the next time it opens.
  EnableMenuItem(GetMenu(main), kExit, MF_GRAYED);
  QAction* exit = ActionWithData(file, kExit);
  ASSERT_NE(exit, nullptr);
  exit->hover();
  EXPECT_EQ(LOWORD(gSeen.back().wParam), kExit);
  file->hide();
  Settle();
  ASSERT_EQ(gSeen.back().msg, static_cast<UINT>(WM_MENUSELECT));
  EXPECT_EQ(HIWORD(gSeen.back().wParam), 0xFFFF) << "the menus closed";
  EXPECT_EQ(gSeen.back().lParam, 0);

  BarMenu(0)->popup(QPoint(0, 0));
  EXPECT_EQ(Count(WM_INITMENU), 2) << "a new visit of the menus";
  EXPECT_FALSE(ActionWithData(BarMenu(0), kExit)->isEnabled());
  ActionWithData(BarMenu(0), kOpen)->trigger();
  BarMenu(0)->hide();
  Settle();
  bool opened = false;
  for (const Seen& s : gSeen) opened |= s.msg == WM_MENUSELECT && HIWORD(s.wParam) == 0xFFFF;
  EXPECT_TRUE(opened);
}

// The program checking and greying items as it runs replaces the bar's menus each time: the
// replaced ones are freed at the next turn of its message loop, not kept for the program's life.
TEST_F(QtMenuTest, MenusReplacedByTheProgramsChangesAreFreedAtTheNextTurnOfItsLoop) {
  Settle();
  for (int i = 0; i < 40; ++i) {
    CheckMenuItem(GetMenu(main), kGrid, MF_BYCOMMAND | (i % 2 == 0 ? MF_CHECKED : MF_UNCHECKED));
    MSG m;
    PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
  }
  EXPECT_EQ(bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 2);
  // The menus shown are the current ones: Grid as the last change left it.
  QMenu* display = BarMenu(1);
  display->popup(QPoint(0, 0));
  ASSERT_NE(ActionWithData(display, kGrid), nullptr);
  EXPECT_FALSE(ActionWithData(display, kGrid)->isChecked());
  display->hide();
}

TEST_F(QtMenuTest, TheSystemMenuShowsTheProgramsItemAndSendsItsCommand) {
  AppendMenu(GetSystemMenu(main, FALSE), MF_STRING, kOnTop, "Always On &Top");
  auto* box = qobject_cast<QToolButton*>(bar->cornerWidget(Qt::TopLeftCorner));
  ASSERT_NE(box, nullptr) << "the system menu's box on the menu bar";
  EXPECT_TRUE(box->isVisibleTo(host.widgetOf(main)));

  box->click();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "the system menu is up";
  ASSERT_GE(Count(WM_INITMENUPOPUP), 1);
  EXPECT_EQ(HIWORD(static_cast<WPARAM>(gSeen.back().lParam)), 1) << "the system menu's pop-up";
  QAction* onTop = ActionWithData(menu, kOnTop);
  ASSERT_NE(onTop, nullptr);
  EXPECT_EQ(onTop->text(), "Always On &Top");
  EXPECT_NE(ActionWithData(menu, SC_CLOSE), nullptr);
  onTop->trigger();
  menu->hide();
  Settle();
  int chosen = 0;
  for (const Seen& s : gSeen) chosen += s.msg == WM_SYSCOMMAND && s.wParam == kOnTop;
  EXPECT_EQ(chosen, 1);
}

TEST_F(QtMenuTest, AltSpaceOpensTheSystemMenu) {
  AppendMenu(GetSystemMenu(main, FALSE), MF_STRING, kOnTop, "Always On &Top");
  QWidget* canvas = nullptr;
  for (QWidget* w : host.widgetOf(main)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!qobject_cast<QMenuBar*>(w) && !qobject_cast<QScrollBar*>(w)) canvas = w;
  ASSERT_NE(canvas, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, " ");
  QCoreApplication::sendEvent(canvas, &press);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(ActionWithData(menu, kOnTop), nullptr);
  menu->hide();
  Settle();
}

TEST_F(QtMenuTest, TheThumbShowsTheProgramsPosition) {
  SetScrollRange(main, SB_HORZ, 0, 100, FALSE);
  SetScrollPos(main, SB_HORZ, 10, TRUE);
  QScrollBar* thumb = host.widgetOf(main)->findChild<QScrollBar*>();
  ASSERT_NE(thumb, nullptr);
  ASSERT_EQ(thumb->value(), 10);
  thumb->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(thumb->value(), 10) << "the program has not moved it";
  Settle();
  EXPECT_EQ(thumb->value(), 10) << "nor after it had the step";
  ASSERT_GE(Count(WM_HSCROLL), 1);
  EXPECT_EQ(LOWORD(gSeen.back().wParam), SB_PAGEDOWN);

  gFollowScrolls = true;
  thumb->triggerAction(QAbstractSlider::SliderPageStepAdd);
  Settle();
  EXPECT_EQ(thumb->value(), 15) << "the program moved it";

  // A drag follows the pointer; let go, the thumb shows where the program has it.
  thumb->setSliderDown(true);
  thumb->setSliderPosition(60);
  EXPECT_EQ(thumb->sliderPosition(), 60);
  thumb->setSliderDown(false);
  Settle();
  EXPECT_EQ(thumb->value(), 15);
  bool ended = false;
  for (const Seen& s : gSeen) ended |= s.msg == WM_HSCROLL && LOWORD(s.wParam) == SB_THUMBPOSITION && HIWORD(s.wParam) == 60;
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace ui
