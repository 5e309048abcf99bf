// The Qt host: window table, event loop integration, menu bars, boxes and file dialogs.
#include "ui/qt/qt_host.h"

#include <clocale>
#include <utility>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBackingStore>
#include <QDesktopServices>
#include <QImage>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "platform/ticks.h"
#include "ui/draw/pixel_blocks.h"
#include "ui/window/dialog.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/shell_open.h"
#include "ui/qt/qt_file_dialog.h"
#include "ui/qt/qt_menu.h"
#include "ui/qt/qt_print_dialog.h"
#include "ui/qt/qt_sound.h"
#include "ui/qt/qt_wait_end.h"
#include "ui/qt/qt_widgets.h"
#include "ui/window/system_metrics.h"
#include "ui/window/window.h"
#include "ui/window/window_decorations.h"
#include "ui/window/window_surface.h"

namespace ui {

using qthost::Canvas;
using qthost::Entry;
using qthost::Frame;
using qthost::SyncGuard;
using qthost::Table;

struct QtHost::Impl {
  std::unique_ptr<QApplication> ownApp;
  std::function<void(HWND)> idleHook;
  QTimer waitTimer;
  qthost::WaitEnd* waitEnd = nullptr;  // null where the wait timer ends the waits
  std::unique_ptr<qthost::DesktopSounds> sounds;
  SIZE savedBaseUnits;
  bool justWaited = false;  // the last wait's pass over Qt's loop was the last pass made
};

namespace {

QRect QtRect(const RECT& r) { return QRect(r.left, r.top, r.width(), r.height()); }

int gArgc = 1;
char gArg0[] = "kxsuite";
char* gArgv[] = {gArg0, nullptr};

bool IsChild(HWND h) { return GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD; }

Entry* EntryOf(HWND h) {
  auto it = Table().entries.find(h);
  return it == Table().entries.end() ? nullptr : &it->second;
}

// The room a window's own scroll bars take right of and below its client area.
QSize ScrollBarRoom(HWND hwnd) {
  RECT h{}, v{};
  return QSize(GetWindowScrollBarRect(hwnd, SB_VERT, &v) ? v.width() : 0,
               GetWindowScrollBarRect(hwnd, SB_HORZ, &h) ? h.height() : 0);
}

// The window's own scroll bars beside its client canvas: made when the window has them, placed,
// given the window's range and position; removed when it has them no more.
void SyncScrollBars(HWND hwnd, Entry& e, QWidget* canvas) {
  for (int bar : {SB_HORZ, SB_VERT}) {
    QScrollBar*& widget = e.scrollBars[bar];
    RECT r{};
    if (!GetWindowScrollBarRect(hwnd, bar, &r)) {
      delete widget;
      widget = nullptr;
      continue;
    }
    if (!widget) {
      widget = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, canvas->parentWidget());
      qthost::ConnectScrollBar(widget, hwnd, 0);
    }
    int lo = 0, hi = 0;
    GetScrollRange(hwnd, bar, &lo, &hi);
    widget->setRange(lo, hi);
    widget->setValue(GetScrollPos(hwnd, bar));
    widget->setGeometry(canvas->x() + r.left, canvas->y() + r.top, r.width(), r.height());
    widget->setEnabled(IsWindowEnabled(hwnd));
    widget->setVisible(canvas->isVisibleTo(canvas->parentWidget()));
  }
}

// `damageOnly`: after a paint, the canvas shows again only what was drawn (RefreshDrawnWindows).
void SyncTopLevel(HWND hwnd, Frame* frame, bool damageOnly = false) {
  SyncGuard guard;
  frame->setWindowTitle(QString::fromLatin1(GetWindowText(hwnd).c_str()));
  frame->setToolTip(QString::fromLatin1(GetWindowToolTip(hwnd).c_str()));
  RECT client;
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  frame->layoutChildren(client.width(), client.height(), ScrollBarRoom(hwnd));
  // A shown window is held to its track sizes (a window being made is not asked yet).
  if (IsWindowVisible(hwnd)) frame->holdToTrackSizes();
  frame->move(origin.x, origin.y - frame->menuHeight());
  frame->setEnabled(IsWindowEnabled(hwnd));
  frame->setWindowFlag(Qt::WindowStaysOnTopHint, IsTopmost(hwnd));
  const bool visible = IsWindowVisible(hwnd);
  if (visible != frame->isVisible()) frame->setVisible(visible);
  if (visible && static_cast<bool>(IsIconic(hwnd)) != frame->isMinimized()) {
    IsIconic(hwnd) ? frame->showMinimized() : frame->showNormal();
  }
  if (GetFocus() == hwnd && !frame->canvas()->hasFocus()) frame->canvas()->setFocus();
  if (!damageOnly) frame->canvas()->update();
}

void SyncChild(HWND hwnd, Entry& e, bool damageOnly = false) {
  SyncGuard guard;
  RECT r;
  GetWindowRect(hwnd, &r);
  POINT p{r.left, r.top};
  ScreenToClient(GetParent(hwnd), &p);
  // A combo box's rectangle includes its drop-down list; the closed box is one line high.
  int height = e.kind == ControlKind::ComboBox ? std::min(r.height(), e.widget->sizeHint().height()) : r.height();
  const QSize bars = ScrollBarRoom(hwnd);
  e.widget->setGeometry(p.x, p.y, r.width() - bars.width(), height - bars.height());
  e.widget->setEnabled(IsWindowEnabled(hwnd));
  e.widget->setVisible(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VISIBLE);
  e.widget->setToolTip(QString::fromLatin1(GetWindowToolTip(hwnd).c_str()));
  qthost::SyncControl(hwnd, e.kind, e.widget, damageOnly);
  if (GetFocus() == hwnd && !e.widget->hasFocus()) e.widget->setFocus();
}

// Qt's button of a box result, and back.
struct BoxButton {
  int result;
  QMessageBox::StandardButton qt;
};
constexpr BoxButton kBoxButtons[] = {
    {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDABORT, QMessageBox::Abort},
    {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}, {IDYES, QMessageBox::Yes},
    {IDNO, QMessageBox::No},
};

QMessageBox::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// A static control whose program paints it (a subclassed picture or splash) shows its surface
// instead of a label, once something was drawn into it.
void ShowPaintedStatic(HWND hwnd, Entry& e) {
  if (e.kind != ControlKind::Static || dynamic_cast<Canvas*>(e.widget)) return;
  Surface* s = GetWindowSurface(hwnd, false);
  if (!s || (s->counters().pixelsWritten == 0 && s->counters().blits == 0)) return;
  QWidget* label = e.widget;
  auto* canvas = new Canvas(hwnd, label->parentWidget(), false);
  e.widget = canvas;
  e.client = canvas;
  label->hide();
  label->deleteLater();
  SyncChild(hwnd, e);
}

// Whether Qt can paint the widget at once: it is shown, in a window Qt shows, and not painting.
// A repaint asked of Qt's loop instead wakes the loop and costs a pass over it.
bool PaintableNow(QWidget* w) {
  if (!w->isVisible() || !w->updatesEnabled() || w->testAttribute(Qt::WA_WState_InPaintEvent)) return false;
  const QWindow* window = w->window()->windowHandle();
  return window && window->isExposed();
}

// Whether all of `area` of the canvas is shown, with no child widget over it, in a top-level
// window Qt owes no repaint: Qt's store then holds there what the canvas shows.
bool ShownAndUncovered(QWidget* canvas, const QRect& area) {
  auto* top = dynamic_cast<Frame*>(canvas->window());
  if (!top || !canvas->backingStore() || (area & canvas->rect()) != area) return false;
  for (QObject* child : canvas->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isWindow() && w->isVisible() && w->geometry().intersects(area)) return false;
  }
  return (QRegion(area) - canvas->visibleRegion()).isEmpty() && !top->repaintOwed();
}

// Moves what Qt's store shows of `area` of the canvas left by -dx, as Qt's scroll would, but
// leaves the columns that came in and the showing of the moved part to the caller (Qt's scroll
// asks its loop for the repaint). False, with nothing done, where only Qt's scroll is right: a
// widget over the area would move with the pixels, and a repaint Qt still owes the window would
// find its place moved (Qt's scroll moves it along).
bool MoveShownPixels(QWidget* canvas, const QRect& area, int dx) {
  if (!ShownAndUncovered(canvas, area)) return false;
  // Qt's store moves the pixels of the part that stays in the area.
  const QRect stays(area.left() - dx, area.top(), area.width() + dx, area.height());
  return canvas->backingStore()->scroll(stays.translated(canvas->mapTo(canvas->window(), QPoint(0, 0))), dx, 0);
}

// Stores the window's pixels of `part` (canvas coordinates, where no child covers the canvas and
// Qt shows it whole) straight into Qt's store of the top-level window, as the canvas's
// paint stores them, without a pass through Qt's repaint. False, with nothing stored, where the
// store is not an image of the window's own pixel size and format; the caller then repaints.
bool StorePixelsDirectly(QWidget* canvas, HWND hwnd, const QRect& part) {
  auto* shown = dynamic_cast<Canvas*>(canvas);
  if (!shown || !shown->showsWindowPixels()) return false;
  const Surface* pixels = WindowPainterWasSet() ? nullptr : GetWindowSurface(hwnd, false);
  QBackingStore* store = canvas->backingStore();
  if (!pixels || !store || !QRect(0, 0, pixels->width(), pixels->height()).contains(part)) return false;
  const QPoint offset = canvas->mapTo(canvas->window(), QPoint(0, 0));
  const QRect target = part.translated(offset);
  store->beginPaint(QRegion(target));
  QPaintDevice* device = store->paintDevice();
  auto* image = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
  const bool fits = image && image->devicePixelRatio() == 1.0 && image->rect().contains(target) &&
                    (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
                     image->format() == QImage::Format_ARGB32_Premultiplied);
  if (fits) {
    const Rect wanted{part.left(), part.top(), part.right() + 1, part.bottom() + 1};
    pixels->forEachPicturePart(wanted, [&](const Rect& from, const std::uint32_t* first) {
      const std::size_t stride = static_cast<std::size_t>(pixels->strideBytes()) / 4;
      for (int y = 0; y < from.height(); ++y) {
        auto* to = reinterpret_cast<std::uint32_t*>(image->scanLine(offset.y() + from.top + y)) + offset.x() + from.left;
        // Opaque as Qt stores an RGB32 picture.
        CopyOpaquePixels(to, first + std::size_t(y) * stride, from.width());
      }
    });
  }
  store->endPaint();
  return fits;
}

// Windows drawn into (in WM_PAINT or through kept contexts) are shown again: what was drawn,
// after what the canvas shows of a column ring is moved as the ring was (Qt moves those pixels
// of its own store and paints only the columns that came in). Qt paints them at once where it
// can. Whether a repaint was left for Qt's loop.
bool RefreshDrawnWindows() {
  const std::vector<DrawnWindow> drawn = TakeDrawnWindows();
  bool leftToQt = false;
  for (const DrawnWindow& d : drawn) {
    Entry* e = EntryOf(d.hwnd);
    if (!e) continue;
    if (IsChild(d.hwnd)) ShowPaintedStatic(d.hwnd, *e);
    QWidget* client = e->client;
    if (!client) continue;
    QRegion damage(QtRect(d.damage));
    bool now = PaintableNow(client);
    QRect moved;  // moved in Qt's store, shown once the columns that came in are painted
    if (d.scrollDx != 0) {
      const QRect area = QtRect(d.scrollArea);
      // A caret drawn over the canvas would move with the pixels: that part is painted again.
      const CaretState caret = GetCaretState();
      if (caret.owner == d.hwnd || WindowPainterWasSet()) {
        damage += area;
      } else if (now && d.scrollDx < 0 && MoveShownPixels(client, area, d.scrollDx)) {
        moved = QRect(area.left(), area.top(), area.width() + d.scrollDx, area.height());
        damage += QRect(moved.right() + 1, area.top(), -d.scrollDx, area.height());
      } else {
        client->scroll(d.scrollDx, 0, area);
        now = false;  // Qt's scroll left the columns that came in to its loop
      }
    }
    if (!now) {
      client->update(damage);
      leftToQt = true;
      continue;
    }
    // What Qt's store may take straight: the columns that came in, which lie in the area just
    // moved (no child covers it); a window drawn without a scroll (the whole plot copied again,
    // texts) where Qt's store holds what the canvas shows and no caret is drawn over it. The rest
    // goes through Qt's repaint.
    QRegion direct;
    if (!moved.isEmpty()) {
      direct = QtRect(d.scrollArea);
    } else if (d.scrollDx == 0 && GetCaretState().owner != d.hwnd && ShownAndUncovered(client, damage.boundingRect())) {
      direct = damage;
    }
    QRegion shown(moved);
    for (const QRect& part : damage & direct) {
      if (StorePixelsDirectly(client, d.hwnd, part))
        shown += part;
      else
        client->repaint(part);
    }
    const QRegion rest = damage - direct;
    if (!rest.isEmpty()) client->repaint(rest);
    if (!shown.isEmpty()) {
      QWidget* top = client->window();
      client->backingStore()->flush(shown.translated(client->mapTo(top, QPoint(0, 0))), top->windowHandle());
    }
  }
  return leftToQt;
}

// Objects given up with deleteLater() from the program's own code (its menus replaced when it
// changes a menu) are posted at the outermost level, which Qt frees only on leaving an event loop
// it runs; the host runs none, so they are freed here. Left in Qt's queue they would be walked on
// every event the loop delivers, more of them at every menu change.
void FreeGivenUpObjects() {
  if (!QApplication::activePopupWidget()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

QtHost::QtHost() : d_(std::make_unique<Impl>()) {
  if (!QApplication::instance()) d_->ownApp = std::make_unique<QApplication>(gArgc, gArgv);
  // The application object sets the C library's locale from the desktop's. The programs write and
  // read numbers in text (exports, parameter and INI texts, entry fields) in the C notation, with
  // a decimal point whatever the desktop uses.
  std::setlocale(LC_NUMERIC, "C");
  d_->waitEnd = qthost::AttachWaitEnd();
  d_->waitTimer.setSingleShot(true);
  // The wait ends when the program's next timer is due. Qt's default (coarse) timer may end it up
  // to 5% early: the loop then finds nothing due and wakes once more for the rest, twice a period.
  d_->waitTimer.setTimerType(Qt::PreciseTimer);
  // Disabled captions in the system's grey text colour, which reads on the grey dialog face
  // (Qt's own disabled text is nearly that face colour).
  QPalette palette = QApplication::palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  QApplication::setPalette(palette);
  d_->sounds = std::make_unique<qthost::DesktopSounds>();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect g = screen->geometry();
    QRect work = screen->availableGeometry();
    SetSystemMetric(SM_CXSCREEN, g.width());
    SetSystemMetric(SM_CYSCREEN, g.height());
    SetWorkArea(RECT{work.left(), work.top(), work.right() + 1, work.bottom() + 1});
  }
  // Dialog units follow the font the dialogs' texts are shown in: the average width of the
  // letters and the line height.
  d_->savedBaseUnits = GetDialogBaseUnits();
  const QFontMetrics metrics(QApplication::font());
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  SetDialogBaseUnits((letters / 26 + 1) / 2, metrics.height());
  SetShellOpener([](const std::string& target) {
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
  });
  SetHost(this);
}

QtHost::~QtHost() {
  qthost::DetachWaitEnd(d_->waitEnd);
  SetDialogBaseUnits(d_->savedBaseUnits.cx, d_->savedBaseUnits.cy);
  SetShellOpener({});
  SetHost(nullptr);
  for (auto& [h, e] : Table().entries) {
    if (!IsChild(h)) delete e.widget;
  }
  Table().entries.clear();
  // The application this host made ends with it: so do Qt's own windows that are left (a tool
  // tip's label would otherwise outlive it and serve the next application of the process).
  if (d_->ownApp) {
    QList<QPointer<QWidget>> left;
    for (QWidget* w : QApplication::topLevelWidgets()) left.append(w);
    for (const QPointer<QWidget>& w : left) delete w.data();
  }
}

QWidget* QtHost::widgetOf(HWND hwnd) const {
  Entry* e = EntryOf(hwnd);
  return e ? e->widget : nullptr;
}

bool QtHost::saveWindowPng(HWND hwnd, const std::string& path) {
  QWidget* w = widgetOf(hwnd);
  if (!w) return false;
  QCoreApplication::processEvents();
  return w->grab().save(QString::fromStdString(path), "PNG");
}

void QtHost::setIdleHook(std::function<void(HWND)> hook) { d_->idleHook = std::move(hook); }

DWORD QtHost::tickCount() { return plat::GetTickCount(); }

void QtHost::idle(IdleWait& wait) {
  RefreshDrawnWindows();
  FreeGivenUpObjects();
  if (d_->idleHook) {
    d_->idleHook(wait.modalWindow());
    QCoreApplication::processEvents();
    return;  // the hook may have acted: look at the queue again first
  }
  DWORD timeout = wait.timeoutMs();
  if (d_->waitEnd) {
    if (timeout != INFINITE_WAIT) qthost::EndWaitIn(d_->waitEnd, timeout);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    qthost::EndWaitIn(d_->waitEnd, INFINITE_WAIT);
    d_->justWaited = true;
    return;
  }
  if (timeout != INFINITE_WAIT) d_->waitTimer.start(static_cast<int>(std::min<DWORD>(timeout, 0x7FFFFFFF)));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  d_->waitTimer.stop();
  d_->justWaited = true;
}

void QtHost::poll() {
  const bool leftToQt = RefreshDrawnWindows();
  // Straight after a wait Qt has just delivered what ended it. Another pass (a system call at
  // every timer tick) would find only what that delivery posted, which the next pass, or the
  // next wait before it sleeps, delivers; a repaint left to Qt is made at once.
  if (std::exchange(d_->justWaited, false) && !leftToQt) return;
  QCoreApplication::processEvents();
  // After Qt's own events are delivered: a free that passes over events still posted (the
  // repaint a scroll or an update just asked for) wakes Qt's loop once more for nothing.
  FreeGivenUpObjects();
}

void QtHost::wake() {
  if (auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) {
    dispatcher->wakeUp();
  }
}

void QtHost::windowCreated(HWND hwnd) {
  SyncGuard guard;
  Entry e;
  if (!IsChild(hwnd)) {
    auto* frame = new Frame(hwnd, GetClassName(hwnd) == "#32770");
    e.widget = frame;
    e.client = frame->canvas();
  } else {
    Entry* parent = EntryOf(GetParent(hwnd));
    if (!parent) return;
    e.kind = KindOfControl(hwnd);
    e.widget = qthost::CreateControlWidget(hwnd, e.kind, parent->client);
    e.client = e.widget;
  }
  Table().entries[hwnd] = e;
  if (!IsChild(hwnd)) menuChanged(hwnd);
  windowChanged(hwnd);
}

void QtHost::windowDestroyed(HWND hwnd) {
  Entry* e = EntryOf(hwnd);
  if (!e) return;
  QWidget* w = e->widget;
  for (QScrollBar* bar : e->scrollBars) {
    if (bar) bar->deleteLater();
  }
  Table().entries.erase(hwnd);
  w->hide();
  w->deleteLater();
}

void QtHost::windowChanged(HWND hwnd) {
  Entry* e = EntryOf(hwnd);
  if (!e || !IsWindow(hwnd)) return;
  if (IsChild(hwnd)) {
    ShowPaintedStatic(hwnd, *e);
    SyncChild(hwnd, *e);
  } else {
    SyncTopLevel(hwnd, static_cast<Frame*>(e->widget));
  }
  SyncGuard guard;
  SyncScrollBars(hwnd, *e, e->client);
}

void QtHost::windowPainted(HWND hwnd) {
  Entry* e = EntryOf(hwnd);
  if (!e || !IsWindow(hwnd)) return;
  // A window painter presents whole windows: nothing tells what it drew.
  if (WindowPainterWasSet()) return windowChanged(hwnd);
  if (IsChild(hwnd)) {
    ShowPaintedStatic(hwnd, *e);
    SyncChild(hwnd, *e, true);
  } else {
    SyncTopLevel(hwnd, static_cast<Frame*>(e->widget), true);
  }
  {
    SyncGuard guard;
    SyncScrollBars(hwnd, *e, e->client);
  }
  RefreshDrawnWindows();
}

void QtHost::windowInvalidated(HWND hwnd) {
  Entry* e = EntryOf(hwnd);
  if (!e || !e->client) return;
  // The pending invalid area; a caret's blink invalidates nothing and shows the whole canvas.
  RECT invalid;
  if (GetUpdateRect(hwnd, &invalid, FALSE))
    e->client->update(QtRect(invalid));
  else
    e->client->update();
}

void QtHost::menuChanged(HWND hwnd) {
  Entry* e = EntryOf(hwnd);
  if (!e || IsChild(hwnd)) return;
  auto* frame = static_cast<Frame*>(e->widget);
  if (qthost::DeferMenuChange(hwnd)) return;
  QMenuBar* bar = frame->menuBar();
  qthost::FillMenuBar(bar, hwnd);
  bar->setVisible(GetMenu(hwnd) != 0);
  SyncTopLevel(hwnd, frame);
}

void QtHost::showMessageBox(const MessageBoxRequest& request, std::function<void(int)> done) {
  Entry* owner = EntryOf(request.owner);
  auto* box = new QMessageBox(IconOf(request.type), QString::fromLatin1(request.caption.c_str()),
                              QString::fromLatin1(request.text.c_str()), QMessageBox::NoButton,
                              owner ? owner->widget : nullptr);
  int defaultResult = MessageBoxDefaultResult(request.type);
  for (int result : MessageBoxButtons(request.type)) {
    for (const auto& b : kBoxButtons) {
      if (b.result != result) continue;
      box->addButton(b.qt);
      if (result == defaultResult) box->setDefaultButton(b.qt);
    }
  }
  box->setWindowModality((request.type & MB_SYSTEMMODAL) ? Qt::ApplicationModal : Qt::WindowModal);
  QObject::connect(box, &QMessageBox::finished, box, [box, done, request] {
    int answer = IDCANCEL;
    auto chosen = box->standardButton(box->clickedButton());
    for (const auto& b : kBoxButtons) {
      if (b.qt == chosen) answer = b.result;
    }
    if (chosen == QMessageBox::NoButton) answer = MessageBoxButtons(request.type).back();
    box->deleteLater();
    done(answer);
  });
  box->open();
}

void QtHost::showFileDialog(const FileDialogRequest& request, std::function<void(FileDialogResult)> done) {
  Entry* owner = EntryOf(request.owner);
  Entry* hook = EntryOf(request.hookDialog);
  ShowQtFileDialog(owner ? owner->widget : nullptr, hook ? hook->widget : nullptr, request, std::move(done));
}

void QtHost::closeFileDialog(HWND fileDialog) { CloseQtFileDialog(fileDialog); }

void QtHost::showPrintDialog(const PrintDialogRequest& request, std::function<void(PrintDialogResult)> done) {
  Entry* owner = EntryOf(request.owner);
  ShowQtPrintDialog(owner ? owner->widget : nullptr, request, std::move(done));
}

std::shared_ptr<PrintSink> QtHost::openPrinter(const PrintDialogResult& printer) { return OpenQtPrinter(printer); }

}  // namespace ui
