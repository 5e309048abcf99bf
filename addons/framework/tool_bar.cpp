// Tool bars: the docked row or floating window, its buttons and their states.
#include "addons/framework/tool_bar.h"

#include <algorithm>

#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/system_metrics.h"
#include "ui/window/window_decorations.h"

namespace addons {
namespace {

// Creates and rebuilds the window behind a ToolBar. Build makes the window and its buttons from
// floating_, visible_, height_ and the button list; Float, Dock and SetHeight change one of these,
// tear the old window down with DestroyBar and build again, so a window handle is good only until
// the next rebuild. Changed then tells the owner to lay itself out. Button commands pass through
// WindowProc to the frame, and ApplyStates brings the command states back to the buttons.
constexpr char kBarClass[] = "KxToolBar";
constexpr int kGap = 8;
constexpr int kMargin = 2;

void RegisterBarClass() {
  ui::WNDCLASS existing;
  if (ui::GetClassInfo(kBarClass, &existing)) return;
  ui::WNDCLASS wc;
  // Without this style the window would get no double clicks, which is how a bar floats and docks.
  wc.style = ui::CS_DBLCLKS;
  wc.lpszClassName = kBarClass;
  wc.lpfnWndProc = ui::DefWindowProc;
  wc.hbrBackground = 16;  // the button face
  ui::RegisterClass(wc);
}

}  // namespace

ui::HBITMAP ToolBitmaps::add(const ToolImage& image) {
  const ui::HBITMAP handle = ui::CreateBitmapHandle(DrawToolImage(image));
  handles_.push_back(handle);
  return handle;
}

void ToolBitmaps::clear() {
  for (ui::HBITMAP h : handles_) ui::DeleteBitmapHandle(h);
  handles_.clear();
}

int ToolButtonWidth(const ToolBarButton& b, int labelWidth) {
  return b.image ? kToolImageSize + 4 : labelWidth;  // a frame and a bevel on each side
}

ui::HWND CreateToolButton(ui::HWND parent, const ToolBarButton& b, ui::RECT where, ToolBitmaps& bitmaps) {
  const ui::DWORD style = ui::WS_CHILD | ui::WS_VISIBLE | ui::BS_PUSHBUTTON | (b.image ? ui::DWORD{ui::BS_BITMAP} : 0);
  const ui::HWND button = ui::CreateWindow("Button", b.label, style, where.left, where.top, where.right - where.left,
                                           where.bottom - where.top, parent, b.id);
  if (!button) return 0;
  if (b.image) ui::SendMessage(button, ui::BM_SETIMAGE, 0, static_cast<ui::LPARAM>(bitmaps.add(*b.image)));
  ui::SetWindowToolTip(button, b.tip);
  return button;
}

ToolBar::ToolBar(std::string title, std::vector<ToolBarButton> buttons, int buttonWidth)
    : title_(std::move(title)), buttons_(std::move(buttons)), buttonWidth_(buttonWidth) {}

ToolBar::~ToolBar() {
  changed = nullptr;
  DestroyBar();
}

bool ToolBar::Create(ui::HWND frame) {
  frame_ = frame;
  floating_ = false;
  visible_ = true;
  Build(frame);
  return hwnd_ != 0;
}

int ToolBar::RowWidth() const {
  int width = 2 * kMargin;
  // Must add up the same widths as the loop in Build, or buttons would be cut off. With the
  // default width 28, two label buttons and a gap give 4 + 28 + 8 + 28 = 68.
  for (const ToolBarButton& b : buttons_) width += b.id == 0 ? kGap : std::max(buttonWidth_, ToolButtonWidth(b, 0));
  return width;
}

void ToolBar::Build(ui::HWND parent) {
  RegisterBarClass();
  const ui::DWORD visible = visible_ ? ui::DWORD{ui::WS_VISIBLE} : 0;
  if (floating_) {
    // The row is the inside of the window, so the frame on both sides and the caption are added.
    // The place 0, 0 is provisional: Float moves the window afterwards.
    const int width = RowWidth() + 2 * ui::GetSystemMetrics(ui::SM_CXDLGFRAME);
    const int height = height_ + ui::GetSystemMetrics(ui::SM_CYCAPTION) + 2 * ui::GetSystemMetrics(ui::SM_CYDLGFRAME);
    hwnd_ = ui::CreateWindow(kBarClass, title_, ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | visible, 0, 0, width,
                             height, parent, 0);
  } else {
    hwnd_ = ui::CreateWindow(kBarClass, title_, ui::WS_CHILD | visible, 0, 0, RowWidth(), height_, parent, 0);
  }
  if (!hwnd_) return;
  // The handler holds this, so the window must not outlive the bar; the destructor destroys it.
  ui::SubclassWindow(hwnd_, [this](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) { return WindowProc(h, m, w, l); });
  windows_.clear();
  // The default height 24 gives buttons of 20; a bar of 10 would give 6 and is held at 8.
  const int buttonHeight = std::max(8, height_ - 2 * kMargin);
  int left = kMargin;
  for (const ToolBarButton& b : buttons_) {
    if (b.id == 0) {
      left += kGap;
      continue;
    }
    const int width = std::max(buttonWidth_, ToolButtonWidth(b, 0));
    windows_.emplace_back(b.id, CreateToolButton(hwnd_, b, ui::RECT{left, kMargin, left + width, kMargin + buttonHeight}, bitmaps_));
    left += width;
  }
}

void ToolBar::DestroyBar() {
  const ui::HWND old = hwnd_;
  // The members are cleared first, so nothing that runs during the destruction finds the old
  // handles here. The window may already be gone with its frame, hence the check, and the bitmaps
  // go last because the buttons show them.
  hwnd_ = 0;
  windows_.clear();
  if (old && ui::IsWindow(old)) ui::DestroyWindow(old);
  bitmaps_.clear();
}

ui::HWND ToolBar::button(ui::UINT id) const {
  for (const auto& [i, h] : windows_)
    if (i == id) return h;
  return 0;
}

void ToolBar::SetHeight(int height) {
  height_ = height;
  // Before Create there is only the number to keep; later the buttons must be remade, as their
  // height follows from it.
  if (!hwnd_) return;
  DestroyBar();
  Build(frame_);
  Changed();
}

void ToolBar::Float(int x, int y) {
  if (floating_ || !frame_) return;
  DestroyBar();
  floating_ = true;
  Build(frame_);
  if (hwnd_) ui::SetWindowPos(hwnd_, 0, x, y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  Changed();
}

void ToolBar::Dock() {
  if (!floating_ || !frame_) return;
  DestroyBar();
  floating_ = false;
  Build(frame_);
  Changed();
}

void ToolBar::Show(bool show) {
  if (visible_ == show) return;
  // Remembered apart from the window, so a hidden bar that is rebuilt stays hidden.
  visible_ = show;
  if (hwnd_) ui::ShowWindow(hwnd_, show ? ui::SW_SHOW : ui::SW_HIDE);
  Changed();
}

void ToolBar::Changed() {
  if (changed) changed();
}

void ApplyToolButtonState(ui::HWND button, const std::optional<CommandState>& s) {
  ui::EnableWindow(button, !s || s->enabled);
  const bool pressed = s && s->checked;
  if (((ui::SendMessage(button, ui::BM_GETSTATE, 0, 0) & ui::BST_PUSHED) != 0) != pressed) {
    ui::SendMessage(button, ui::BM_SETSTATE, pressed ? 1 : 0, 0);
  }
}

void ToolBar::ApplyStates(const CommandRoute& route) {
  for (const auto& [id, window] : windows_) ApplyToolButtonState(window, route.state(id));
}

void ToolBar::PlaceDocked(int top, int width) {
  if (hwnd_ && !floating_) ui::MoveWindow(hwnd_, 0, top, width, height_, ui::TRUE);
}

ui::LRESULT ToolBar::WindowProc(ui::HWND h, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (msg) {
    case ui::WM_COMMAND:
      // The buttons' commands go to the frame, which routes them.
      return ui::SendMessage(frame_, ui::WM_COMMAND, wParam, lParam);
    case ui::WM_LBUTTONDBLCLK:
      if (floating_) {
        ui::PostMessage(h, ui::WM_USER, 0, 0);  // docks after this message: the window goes
      } else {
        // Floating is posted too, because it destroys this window. The position is in screen
        // coordinates, so the floating window opens where the docked row stood.
        ui::RECT r{};
        ui::GetWindowRect(h, &r);
        ui::PostMessage(h, ui::WM_USER + 1, static_cast<ui::WPARAM>(r.left), static_cast<ui::LPARAM>(r.top));
      }
      return 0;
    case ui::WM_USER:
      Dock();
      return 0;
    case ui::WM_USER + 1:
      Float(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case ui::WM_CLOSE:
      // The default handling would destroy the window; hiding keeps it for a later Show(true).
      Show(false);
      return 0;
    default:
      return ui::DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace addons
