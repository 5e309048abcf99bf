// The Qt host offscreen: a window with a menu bar and a dialog built from its template, driven
// through the Qt widgets as a person would, giving the same values as the scripted host; both
// saved to PNG. Boxes answered through Qt's message box.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>

#include "platform/folders.h"
#include "platform/process.h"
#include "ui/window/controls.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/timer.h"
#include "ui/qt/qt_host.h"
#include "ui/tests/support/sample_dialog.h"
#include "ui/window/window.h"

namespace ui {
namespace {

LRESULT MainProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(h, msg, w, l); }

// Paints a recognisable picture: a dark blue client with a light grid and a red diagonal.
void TestPainter(HWND, uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t c = 0x000020;
      if (x % 40 == 0 || y % 40 == 0) c = 0x406080;
      if (x == y) c = 0xFF0000;
      pixels[y * stride + x] = c;
    }
  }
}

void TypeInto(QWidget* w, const std::string& text) {
  for (char ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (ch - '0'), Qt::NoModifier, QString(QChar(ch)));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + (ch - '0'), Qt::NoModifier, QString(QChar(ch)));
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
  }
}

class QtHostTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
    SetWindowPainter({});
  }
  QtHost host;
};

TEST_F(QtHostTest, WindowWithMenuAndDialogAreSavedToPngAndDialogGivesTheScriptedValues) {
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpszClassName = "QtTestMain";
    wc.lpfnWndProc = MainProc;
    RegisterClass(wc);
    RegisterMenuTemplate("QtTestMenu", {
        {"&File", 0, 0, {{"&Open...", 101}, {"&Record", 105, MF_GRAYED}, {"-"}, {"E&xit", 108}}},
        {"&Display", 0, 0, {{"&Grid", 201, MF_CHECKED}}},
        {"&Help", 0, 0, {{"&Contents", 1101}}},
    });
    return true;
  }();
  (void)registered;
  SetWindowPainter(TestPainter);
  test::RegisterSampleDialog();
  HWND main = CreateWindow("QtTestMain", "Qt Host Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 480, 320, 0,
                           LoadMenu("QtTestMenu"));
  ASSERT_NE(main, 0u);
  auto* bar = host.widgetOf(main)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->actions().size(), 3);
  EXPECT_TRUE(host.saveWindowPng(main, plat::TempFolder() + "ui_qt_main_window.png"));
  QImage mainImage(QString::fromStdString(plat::TempFolder() + "ui_qt_main_window.png"));
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(mainImage.width(), client.width());
  EXPECT_GT(mainImage.height(), client.height());  // the menu bar is above the client
  // Looked at: the client shows the painter's picture below the bar.
  QImage shot = mainImage.convertToFormat(QImage::Format_RGB32);
  int barHeight = shot.height() - client.height();
  struct Probe {
    int x, y;
    QRgb rgb;
  };
  for (const Probe& p : {Probe{5, 5, 0xFF0000}, Probe{20, 5, 0x000020}, Probe{40, 20, 0x406080},
                         Probe{client.width() - 1, client.height() - 1, 0x000020}}) {
    EXPECT_EQ(shot.pixel(p.x, barHeight + p.y) & 0xFFFFFF, p.rgb) << p.x << "," << p.y;
  }
  EXPECT_NE(shot.pixel(2, 2) & 0xFFFFFF, 0x000020u);  // the bar is not the client

  int step = 0;
  bool initialSynced = false;
  bool savedDialog = false;
  host.setIdleHook([&](HWND modal) {
    if (!modal) return;
    auto widget = [&](int id) { return host.widgetOf(GetDlgItem(modal, id)); };
    switch (step++) {
      case 0:
        initialSynced = static_cast<QLineEdit*>(widget(test::kSizeEdit))->text() == "1024" &&
                        static_cast<QListWidget*>(widget(test::kChannelList))->count() == 4 &&
                        static_cast<QComboBox*>(widget(test::kSpeedCombo))->currentText() == "Normal" &&
                        static_cast<QProgressBar*>(widget(test::kProgress))->value() == 40 &&
                        static_cast<QLineEdit*>(widget(test::kPasswordEdit))->echoMode() == QLineEdit::Password;
        TypeInto(widget(test::kSizeEdit), "2048");
        break;
      case 1: static_cast<QAbstractButton*>(widget(test::kExitCheck))->click(); break;
      case 2: static_cast<QAbstractButton*>(widget(test::kModeLast))->click(); break;
      case 3: static_cast<QListWidget*>(widget(test::kChannelList))->setCurrentRow(2); break;
      case 4: {
        auto* combo = static_cast<QComboBox*>(widget(test::kSpeedCombo));
        combo->setCurrentIndex(2);
        emit combo->activated(2);
        break;
      }
      case 5: savedDialog = host.saveWindowPng(modal, plat::TempFolder() + "ui_qt_dialog.png"); break;
      case 6: static_cast<QAbstractButton*>(widget(IDOK))->click(); break;
      default: break;
    }
  });
  test::SampleValues values;
  INT_PTR result = DialogBox("SAMPLEBOX", main, test::SampleDialogProc(&values));
  host.setIdleHook({});
  EXPECT_TRUE(initialSynced);
  EXPECT_TRUE(savedDialog);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(values.size, 2048u);
  EXPECT_TRUE(values.exitOnFull);
  EXPECT_EQ(values.mode, 2);
  EXPECT_EQ(values.channel, 2);
  EXPECT_EQ(values.speed, "Fast");
  EXPECT_EQ(values.refusals, 0);
  QImage dialogImage(QString::fromStdString(plat::TempFolder() + "ui_qt_dialog.png"));
  // The template's width in dialog units, through the base units of the font the host shows.
  EXPECT_EQ(dialogImage.width(), 240 * GetDialogBaseUnits().cx / 4);
  EXPECT_GT(GetDialogBaseUnits().cx, 3);
  // Controls were drawn: far more than a background colour.
  QSet<QRgb> colours;
  QImage dialogShot = dialogImage.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < dialogShot.height(); y += 2) {
    for (int x = 0; x < dialogShot.width(); x += 2) colours.insert(dialogShot.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 8);
}

// The track sizes a window gives (WM_GETMINMAXINFO) hold it when the person at the desktop
// sizes its frame, smaller or larger; a window that gives none is left free.
LRESULT TrackedProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_GETMINMAXINFO) {
    auto* info = reinterpret_cast<MINMAXINFO*>(l);
    info->ptMinTrackSize = POINT{300, 200};
    info->ptMaxTrackSize = POINT{600, 450};
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

TEST_F(QtHostTest, TheDesktopSizesAWindowOnlyWithinItsTrackSizes) {
  for (const char* name : {"QtTracked", "QtFree"}) {
    WNDCLASS wc;
    wc.lpszClassName = name;
    wc.lpfnWndProc = std::string(name) == "QtTracked" ? TrackedProc : MainProc;
    UnregisterClass(name);
    RegisterClass(wc);
  }
  RegisterMenuTemplate("QtTrackMenu", {{"&File", 0, 0, {{"E&xit", 108}}}});
  struct Case {
    const char* className;
    QSize asked;
    SIZE outer;  // the window's size afterwards
  };
  const Case cases[] = {{"QtTracked", {100, 60}, {300, 200}}, {"QtTracked", {2000, 1500}, {600, 450}},
                        {"QtTracked", {420, 330}, {0, 0}}, {"QtFree", {150, 90}, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.asked.width()));
    const HWND w = CreateWindow(c.className, "Tracked", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300, 0,
                                LoadMenu("QtTrackMenu"));
    QWidget* frame = host.widgetOf(w);
    ASSERT_NE(frame, nullptr);
    RECT outer{}, client{};
    GetWindowRect(w, &outer);
    GetClientRect(w, &client);
    // The frame shows the menu bar and the client; the caption and borders are the desktop's.
    const QSize extra(outer.width() - frame->width(), outer.height() - frame->height());
    frame->resize(c.asked);
    QCoreApplication::processEvents();
    GetWindowRect(w, &outer);
    const SIZE expected = c.outer.cx ? c.outer : SIZE{c.asked.width() + extra.width(), c.asked.height() + extra.height()};
    EXPECT_EQ(outer.width(), expected.cx);
    EXPECT_EQ(outer.height(), expected.cy);
    EXPECT_EQ(frame->size(), QSize(outer.width() - extra.width(), outer.height() - extra.height()))
        << "the frame shows the window's size";
    DestroyWindow(w);
  }
}

TEST_F(QtHostTest, MessageBoxIsAnsweredThroughQt) {
  int idleTurns = 0;
  host.setIdleHook([&](HWND) {
    ++idleTurns;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box && box->isVisible()) box->button(QMessageBox::No)->click();
    }
  });
  int answer = MessageBox(0, "Save the changes?", "Qt Host Test", MB_YESNOCANCEL | MB_ICONQUESTION);
  host.setIdleHook({});
  EXPECT_EQ(answer, IDNO);
  EXPECT_GE(idleTurns, 1);
}

// A locale whose numbers use a decimal comma, built into a folder of this process's own (the
// machine may have none installed); empty when it cannot be built here.
std::string CommaLocaleFolder() {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("comma_locale_" + std::to_string(plat::GetCurrentProcessId()));
  const std::filesystem::path built = folder / "de_DE.UTF-8";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  for (const char* program : {"/usr/bin/localedef", "/usr/sbin/localedef"}) {
    if (!std::filesystem::exists(program, ignored)) continue;
    plat::SpawnOptions options;
    options.detached = false;
    const auto process = plat::SpawnProcess({program, "-i", "de_DE", "-f", "UTF-8", built.string()}, options);
    if (process) plat::WaitForProcess(*process, plat::INFINITE);
    break;
  }
  if (std::filesystem::exists(built / "LC_NUMERIC", ignored)) return folder.string();
  std::filesystem::remove_all(folder, ignored);
  return {};
}

// The host waits for a window timer in one piece: the wait ends when the timer is due, never
// before it, so each period of a program's timer (the live display's update timer) wakes the
// program once. A wait that ends early finds nothing due and waits again for the rest.
class CountingQtHost : public QtHost {
 public:
  void idle(IdleWait& wait) override {
    ++waits;
    QtHost::idle(wait);
  }
  int waits = 0;
};

TEST(QtHostTimerTest, EachPeriodOfAWindowTimerIsOneWaitOfTheHost) {
  CountingQtHost host;
  WNDCLASS wc;
  wc.lpszClassName = "QtTimed";
  wc.lpfnWndProc = MainProc;
  UnregisterClass("QtTimed");
  RegisterClass(wc);
  const HWND w = CreateWindow("QtTimed", "Timed", WS_OVERLAPPEDWINDOW, 40, 40, 200, 100, 0, 0);
  ASSERT_NE(w, 0u);
  // What the window's creation left for Qt is done before counting.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // Periods on and off Qt's rounding boundaries, the display's usual 100 ms among them.
  for (const UINT period : {100u, 130u, 55u, 250u}) {
    SCOPED_TRACE(period);
    SetTimer(w, 1, period);
    host.waits = 0;
    constexpr int kPeriods = 4;
    for (int timers = 0; timers < kPeriods;) {
      MSG m;
      ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
      if (m.message == WM_TIMER && m.hwnd == w) ++timers;
    }
    KillTimer(w, 1);
    EXPECT_EQ(host.waits, kPeriods);
  }
  DestroyWindow(w);
}

// The programs write and read numbers in text (exports, parameter texts, entry fields) with the
// C library: a desktop whose locale writes a decimal comma must not change a written "1.50" into
// "1,50" (a spreadsheet row would gain a field) nor read a typed "2.25" as 2.
TEST(QtHostLocaleTest, NumbersKeepTheDecimalPointUnderADesktopLocaleWithAComma) {
  const std::string locales = CommaLocaleFolder();
  if (locales.empty()) GTEST_SKIP() << "no locale with a decimal comma can be built here";
  struct DesktopLocale {
    explicit DesktopLocale(const std::string& folder) : folder(folder) {
      setenv("LOCPATH", folder.c_str(), 1);
      setenv("LC_ALL", "de_DE.UTF-8", 1);
    }
    ~DesktopLocale() {
      unsetenv("LC_ALL");
      unsetenv("LOCPATH");
      std::setlocale(LC_ALL, "C");
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
  } desktop(locales);
  // The process takes the desktop's locale, as the application object makes it do at its start.
  std::setlocale(LC_ALL, "");
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  {
    QtHost host;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
  }
}

}  // namespace
}  // namespace ui
