// The canvas and frame widgets of the Qt host.
#include "ui/qt/qt_widgets.h"

#include <algorithm>
#include <utility>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>
#include <QWheelEvent>

#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/system_metrics.h"
#include "ui/qt/qt_keys.h"
#include "ui/qt/qt_menu.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace ui::qthost {

WidgetTable& Table() {
  static WidgetTable* t = new WidgetTable;
  return *t;
}

namespace {

LPARAM ClientPoint(const QPointF& p) {
  return MAKELPARAM(static_cast<int>(p.x()), static_cast<int>(p.y()));
}

UINT ButtonMessage(Qt::MouseButton b, UINT left, UINT right) {
  if (b == Qt::LeftButton) return left;
  if (b == Qt::RightButton) return right;
  return 0;
}

// The top-level window a window belongs to.
HWND TopLevelOf(HWND hwnd) {
  while (hwnd && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
  return hwnd;
}

bool HasSystemMenu(HWND hwnd) { return GetWindowLongPtr(hwnd, GWL_STYLE) & WS_SYSMENU; }

// The outer sizes the window allows (WM_GETMINMAXINFO over the defaults): minimum and maximum.
std::pair<QSize, QSize> TrackSizes(HWND hwnd) {
  MINMAXINFO info;
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  info.ptMaxTrackSize = POINT{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  static bool asking = false;  // a handler that changes the window does not ask again
  if (!asking) {
    asking = true;
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    asking = false;
  }
  const QSize min(std::max(0, info.ptMinTrackSize.x), std::max(0, info.ptMinTrackSize.y));
  return {min, QSize(std::max(min.width(), info.ptMaxTrackSize.x), std::max(min.height(), info.ptMaxTrackSize.y))};
}

bool WantsDoubleClicks(HWND hwnd) {
  WNDCLASS wc;
  return GetClassInfo(GetClassName(hwnd), &wc) && (wc.style & CS_DBLCLKS);
}

}  // namespace

void PostKey(HWND hwnd, QKeyEvent* event, bool down) {
  UINT vk = VirtualKeyOf(event->key());
  if (!vk && !event->text().isEmpty()) vk = 0xE5;  // a character without a key of its own
  if (!vk) return;
  bool alt = event->modifiers() & Qt::AltModifier;
  if (vk == VK_TAB && (event->modifiers() & Qt::ShiftModifier) && down) SetKeyDown(VK_SHIFT, true);
  MSG m;
  m.hwnd = hwnd;
  m.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  m.wParam = vk;
  m.lParam = down ? 1 : static_cast<LPARAM>(0xC0000001u);
  QString text = event->text();
  if (down && !text.isEmpty() && text[0].unicode() >= 0x20 && text[0].unicode() < 0x100) {
    m.chr = text[0].unicode();
  }
  PostMessage(hwnd, m.message, m.wParam, m.lParam);
  // The character travels with the key: TranslateMessage of the retrieved key-down gives it.
  if (m.chr && vk == 0xE5) PostMessage(hwnd, WM_CHAR, m.chr, 1);
}

Canvas::Canvas(HWND hwnd, QWidget* parent, bool dialogBackground)
    : QWidget(parent), hwnd_(hwnd), dialogBackground_(dialogBackground) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::paintEvent(QPaintEvent* event) {
  // Only the exposed part is made again: the store holds every pixel, Qt keeps the rest.
  const QRect area = event->rect() & rect();
  if (area.isEmpty()) return;
  // Where the store covers the area, its own rows are drawn (a column ring's band in its two
  // parts): the pixels are not copied into an image first.
  const Surface* store = dialogBackground_ || WindowPainterWasSet() ? nullptr : GetWindowSurface(hwnd_, false);
  const bool covered = store && (area & QRect(0, 0, store->width(), store->height())) == area;
  QPainter p(this);
  if (covered) {
    const Rect wanted{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    store->forEachPicturePart(wanted, [&](const Rect& part, const std::uint32_t* first) {
      p.drawImage(QPoint(part.left, part.top),
                  QImage(reinterpret_cast<const uchar*>(first), part.width(), part.height(), store->strideBytes(),
                         QImage::Format_RGB32));
    });
  } else {
    QImage image(area.size(), QImage::Format_RGB32);
    // The background shows only where the window's pixels do not reach.
    image.fill(dialogBackground_ ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
    // Dialog backgrounds are the host's; every other window shows its own pixels. A painter set
    // in its place presents whole windows.
    if (!dialogBackground_ && WindowPainterWasSet()) {
      QImage whole(width(), height(), QImage::Format_RGB32);
      whole.fill(Qt::white);
      GetWindowPainter()(hwnd_, reinterpret_cast<uint32_t*>(whole.bits()), width(), height(),
                         static_cast<int32_t>(whole.bytesPerLine() / 4));
      image = whole.copy(area);
    } else if (!dialogBackground_) {
      PresentWindowSurfaceArea(hwnd_, RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                               reinterpret_cast<uint32_t*>(image.bits()),
                               static_cast<int32_t>(image.bytesPerLine() / 4));
    }
    p.drawImage(area.topLeft(), image);
  }
  CaretState caret = GetCaretState();
  if (caret.owner == hwnd_ && caret.hideCount == 0 && (caret.blinkOn || caret.blinkFrozen)) {
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(caret.pos.x, caret.pos.y, std::max(1, caret.size.cx), caret.size.cy, Qt::white);
  }
}

void Canvas::mousePressEvent(QMouseEvent* e) {
  if (UINT m = ButtonMessage(e->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN)) {
    PostMessage(hwnd_, m, MouseKeysOf(e->buttons(), e->modifiers()), ClientPoint(e->position()));
  }
}

void Canvas::mouseReleaseEvent(QMouseEvent* e) {
  if (UINT m = ButtonMessage(e->button(), WM_LBUTTONUP, WM_RBUTTONUP)) {
    PostMessage(hwnd_, m, MouseKeysOf(e->buttons(), e->modifiers()), ClientPoint(e->position()));
  }
}

void Canvas::mouseDoubleClickEvent(QMouseEvent* e) {
  UINT m = WantsDoubleClicks(hwnd_) ? ButtonMessage(e->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK)
                                    : ButtonMessage(e->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN);
  if (m) PostMessage(hwnd_, m, MouseKeysOf(e->buttons(), e->modifiers()), ClientPoint(e->position()));
}

void Canvas::mouseMoveEvent(QMouseEvent* e) {
  PostMessage(hwnd_, WM_MOUSEMOVE, MouseKeysOf(e->buttons(), e->modifiers()), ClientPoint(e->position()));
}

void Canvas::wheelEvent(QWheelEvent* e) {
  int delta = e->angleDelta().y();
  if (delta == 0) return;
  WPARAM keys = MouseKeysOf(e->buttons(), e->modifiers());
  PostMessage(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<unsigned>(keys), static_cast<unsigned>(delta & 0xFFFF)),
              ClientPoint(e->globalPosition()));
}

void Canvas::keyPressEvent(QKeyEvent* e) {
  // Alt+Space opens the window's system menu under its top-left corner.
  const HWND top = TopLevelOf(hwnd_);
  if (e->key() == Qt::Key_Space && e->modifiers() == Qt::AltModifier && top && HasSystemMenu(top) &&
      GetClassName(top) != "#32770") {
    ShowSystemMenu(window(), top, window()->mapToGlobal(QPoint(0, 0)));
    return;
  }
  HWND target = GetFocus() ? GetFocus() : hwnd_;
  PostKey(target, e, true);
}

void Canvas::keyReleaseEvent(QKeyEvent* e) {
  HWND target = GetFocus() ? GetFocus() : hwnd_;
  PostKey(target, e, false);
}

void Canvas::focusInEvent(QFocusEvent*) {
  if (!Syncing() && GetFocus() != hwnd_ && IsWindowEnabled(hwnd_)) SetFocus(hwnd_);
}

Frame::Frame(HWND hwnd, bool dialog) : QWidget(nullptr), hwnd_(hwnd) {
  bar_ = new QMenuBar(this);
  bar_->setNativeMenuBar(false);
  bar_->hide();
  canvas_ = new Canvas(hwnd, this, dialog);
  // The system menu's box at the left end of the menu bar, where the window's icon opens it.
  if (!dialog && HasSystemMenu(hwnd)) {
    auto* box = new QToolButton(bar_);
    box->setObjectName("systemMenu");
    box->setAutoRaise(true);
    // The box's own picture: a bar across a small square, as the window model draws it.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(1, 1, 13, 13);
    p.fillRect(3, 7, 10, 2, Qt::black);
    p.end();
    box->setIcon(QIcon(picture));
    QObject::connect(box, &QToolButton::clicked, this, [this, box] {
      ShowSystemMenu(this, hwnd_, box->mapToGlobal(QPoint(0, box->height())));
    });
    bar_->setCornerWidget(box, Qt::TopLeftCorner);
  }
}

int Frame::menuHeight() const { return bar_->isVisible() || !bar_->isHidden() ? bar_->sizeHint().height() : 0; }

void Frame::layoutChildren(int clientWidth, int clientHeight, QSize scrollBars) {
  int menu = bar_->isHidden() ? 0 : bar_->sizeHint().height();
  scrollBars_ = scrollBars;
  bar_->setGeometry(0, 0, clientWidth + scrollBars.width(), menu);
  canvas_->setGeometry(0, menu, clientWidth, clientHeight);
  resize(clientWidth + scrollBars.width(), clientHeight + scrollBars.height() + menu);
}

QSize Frame::outerExtra() const {
  RECT client, outer;
  GetClientRect(hwnd_, &client);
  GetWindowRect(hwnd_, &outer);
  const int menu = bar_->isHidden() ? 0 : bar_->sizeHint().height();
  return QSize(outer.width() - client.width() - scrollBars_.width(),
               outer.height() - client.height() - scrollBars_.height() - menu);
}

void Frame::holdToTrackSizes() {
  const auto [min, max] = TrackSizes(hwnd_);
  const QSize extra = outerExtra();
  const auto frameSize = [&extra](QSize outer) {
    return QSize(std::clamp(outer.width() - extra.width(), 0, QWIDGETSIZE_MAX),
                 std::clamp(outer.height() - extra.height(), 0, QWIDGETSIZE_MAX));
  };
  setMinimumSize(frameSize(min));
  setMaximumSize(frameSize(max));
}

bool Frame::repaintOwed() {
  // Qt asks its loop for a window's repaint with one request posted to the window: that request
  // is taken out here and posted again.
  askingRepaint_ = true;
  repaintAsked_ = false;
  QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
  askingRepaint_ = false;
  if (repaintAsked_) QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  return repaintAsked_;
}

bool Frame::event(QEvent* e) {
  if (askingRepaint_ && e->type() == QEvent::UpdateRequest) {
    repaintAsked_ = true;
    return true;
  }
  return QWidget::event(e);
}

void Frame::closeEvent(QCloseEvent* e) {
  e->ignore();
  PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void Frame::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || Syncing() || !IsWindow(hwnd_)) return;
  if (isMinimized() != static_cast<bool>(IsIconic(hwnd_))) {
    PostMessage(hwnd_, WM_SYSCOMMAND, isMinimized() ? SC_MINIMIZE : SC_RESTORE, 0);
  }
}

void Frame::resizeEvent(QResizeEvent*) {
  if (Syncing() || !IsWindow(hwnd_)) return;
  RECT client, outer;
  GetClientRect(hwnd_, &client);
  GetWindowRect(hwnd_, &outer);
  int menu = bar_->isHidden() ? 0 : bar_->sizeHint().height();
  int w = width() - scrollBars_.width();
  int h = height() - menu - scrollBars_.height();
  if (w == client.width() && h == client.height()) return;
  // The desktop may not keep to the frame's limits: the window keeps to its track sizes.
  const auto [min, max] = TrackSizes(hwnd_);
  MoveWindow(hwnd_, outer.left, outer.top,
             std::clamp(outer.width() + (w - client.width()), min.width(), max.width()),
             std::clamp(outer.height() + (h - client.height()), min.height(), max.height()), TRUE);
}

}  // namespace ui::qthost
