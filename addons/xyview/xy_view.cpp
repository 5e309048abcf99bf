// PAIRVIEW's view: window messages, the acquisition loop, commands, zoom and the data cursor.
#include "addons/xyview/xy_view.h"

#include <algorithm>

#include "ui/window/controls.h"
#include "ui/window/input_state.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/timer.h"
#include "ui/window/window_surface.h"

namespace kx::xy {
namespace {

// Turns window messages and menu commands into a plot of the document's trails. A successful
// acquisition, by Go or by the loop timer, ends in Redraw, which draws into an off-screen surface
// and copies it to the window; WM_PAINT copies from that same surface. running_ tells whether a
// run is on, while acquiring_ may drop for a dialog or a zoom drag and then gets its saved value
// back. Cursor and zoom band are drawn by inverting pixels, so drawing them again in the same
// place erases them. The mapping must be computed anew before a redraw whenever view, size or
// template changes.
constexpr ui::UINT kLoopTimer = 1;
constexpr ui::UINT kFirstTickMs = 250;
constexpr ui::UINT kLoopMs = 20;

}  // namespace

XyView::XyView(XyDoc& doc, XySettings& settings) : doc_(doc), s_(settings) {
  // Starts from the stored default box. The mapping is first computed at WM_CREATE.
  view_ = {s_.ViewBoxLeft, s_.ViewBoxTop, s_.ViewBoxRight, s_.ViewBoxBottom};
  AddCommands();
}

// Lowers acquiring_ alone, so Tick takes no trail while a dialog is open, yet running_ still shows
// a run in progress. The caller must hand the returned value to ResumeAfterDialog, or the loop
// stays paused.
bool XyView::PauseForDialog() {
  const bool saved = acquiring_;
  acquiring_ = false;
  return saved;
}

void XyView::ShowMessage(const std::string& text, bool forced) {
  // During a run an unforced message is dropped, so the loop is not held up by a box waiting for
  // an answer.
  if (!forced && running_) return;
  const bool saved = PauseForDialog();
  ui::MessageBox(hwnd(), text, "Kivrel XY Viewer", ui::MB_OK | ui::MB_ICONINFORMATION | ui::MB_SYSTEMMODAL);
  ResumeAfterDialog(saved);
}

void XyView::ComputeMapping() {
  if (!s_.UseTemplate) {
    // WindowMapping may swap the edges of view_ in place, so the view is in order afterwards.
    mapping_ = WindowMapping(view_, w_, h_);
    return;
  }
  bool tooSmall = false;
  mapping_ = TemplateMapping(
      s_, [this](int raw, int g, bool isX) { return isX ? doc_.TemplateXValue(raw, g) : doc_.TemplateYValue(raw, g); },
      &tooSmall);
  // The mapping can still be used at this point: a span that came out 0 has been replaced by 1.
  if (tooSmall) ui::MessageBox(hwnd(), kTemplateTooSmall, "Kivrel RUDE", ui::MB_OK);
}

// Gives null before the window exists, so callers test the result. Each context obtained here goes
// back through ReleaseWindowDC.
ui::DC* XyView::WindowDC() { return hwnd() ? ui::GetDC(hwnd()) : nullptr; }
void XyView::ReleaseWindowDC(ui::DC* dc) {
  if (dc) ui::ReleaseDC(hwnd(), dc);
}

void XyView::Redraw() {
  // Before the first Size there is no surface to draw on, so early calls do nothing.
  if (w_ == 0 || h_ == 0 || !plot_) return;
  ui::DC memory(*plot_);
  DrawPlot(memory, false);
  if (ui::DC* dc = WindowDC()) {
    dc->bitBlt(0, 0, w_, h_, &memory, 0, 0, ui::SRCCOPY);
    ReleaseWindowDC(dc);
  }
  // The window is up to date after the copy, so a pending paint is cancelled. The copy has also
  // wiped the inverted cursor lines, which is why they are drawn once more below.
  ui::ValidateRect(hwnd(), nullptr);
  if (cursorShown_) DrawCursor(cursorPos_, activeCursor_);
}

void XyView::ClearScreen() {
  doc_.ClearTrails();
  const ui::Brush back = ui::Brush::solid(PaletteColour(s_.BackColorIndex));
  if (ui::DC* dc = WindowDC()) {
    dc->fillRect(ui::Rect{0, 0, clientW_, clientH_}, back);
    ReleaseWindowDC(dc);
  }
  // The surface is cleared along with the window; otherwise the next WM_PAINT would copy the old
  // plot back.
  if (plot_) ui::DC(*plot_).fillRect(ui::Rect{0, 0, w_, h_}, back);
}

void XyView::DrawCursor(int pos, int group) {
  const std::int16_t* xs = doc_.GetXTrail(group);
  const std::int16_t* ys = doc_.GetYTrail(group);
  if (!xs || !ys || pos < 0 || pos >= kTrailCapacity) return;
  const PixelPoint p = MapPoint(mapping_[static_cast<std::size_t>(std::clamp(group, 0, kGroups - 1))], xs[pos], ys[pos],
                                w_, h_, s_.InvertX != 0, s_.InvertY != 0);
  ui::DC* dc = WindowDC();
  if (!dc) return;
  // R2_NOT inverts what is on screen, so a second call with the same position, group, mapping and
  // trail removes the cross. Code that moves or hides the cursor therefore calls this first with
  // the old values.
  const int old = dc->setROP2(ui::R2_NOT);
  dc->moveTo(0, p.y);
  dc->lineTo(w_, p.y);
  dc->moveTo(p.x, 0);
  dc->lineTo(p.x, h_);
  dc->setROP2(old);
  ReleaseWindowDC(dc);
}

void XyView::ResetCursor(int depth) {
  // The last index is one below the bounded depth: 64 gives 0 to 63, and a depth of 5 is raised to
  // 16 and gives 0 to 15.
  scrollMax_ = std::min(std::max(depth, 16), 2048) - 1;
  ui::SetScrollRange(hwnd(), ui::SB_HORZ, 0, scrollMax_, ui::FALSE);
  // Erases the cross while position and group still hold the values it was drawn with.
  if (cursorShown_) DrawCursor(cursorPos_, activeCursor_);
  cursorShown_ = false;
  activeCursor_ = -1;
  cursorPos_ = 0;
  ui::SetScrollPos(hwnd(), ui::SB_HORZ, 0, ui::TRUE);
}

void XyView::UpdateStatus() {
  // The group reaches the status display through the document, so it is stored before the frame is
  // told to refresh; -1 stands for no cursor.
  doc_.cursorGroup = activeCursor_;
  if (sendToFrame) sendToFrame(ID_STATUS_REFRESH);
}

void XyView::ClearStatus() {
  if (sendToFrame) sendToFrame(ID_STATUS_CLEAR);
}

void XyView::ZoomOut() {
  // Goes straight back to the default box from any depth of zoom; no intermediate windows are
  // kept.
  view_ = {s_.ViewBoxLeft, s_.ViewBoxTop, s_.ViewBoxRight, s_.ViewBoxBottom};
  ComputeMapping();
  Redraw();
  zoomed_ = false;
  zoomCount_ = 0;
}

void XyView::Go() {
  // A template view has the grid on and no inverted axis. The commands for these three are
  // disabled while it is in use.
  if (s_.UseTemplate) {
    s_.Grid = 1;
    s_.InvertX = s_.InvertY = 0;
  }
  doc_.RefreshHeader();
  ComputeMapping();
  if (cursorShown_) DrawCursor(cursorPos_, activeCursor_);
  cursorShown_ = false;
  activeCursor_ = -1;
  cursorPos_ = 0;
  // Both flags flip, so the same command starts and ends a loop. Without Loop they are lowered
  // again at the end, so each Go takes a single trail.
  acquiring_ = !acquiring_;
  running_ = !running_;
  // AcquireTrail returns 0 when it succeeds; on any other result the old plot and scroll range
  // stay.
  if (running_ && doc_.AcquireTrail() == 0) {
    scrollMax_ = std::max(doc_.PointCount() - 1, 0);
    ui::SetScrollRange(hwnd(), ui::SB_HORZ, 0, scrollMax_, ui::FALSE);
    ui::SetScrollPos(hwnd(), ui::SB_HORZ, 0, ui::TRUE);
    // Only the template mapping asks the document for values, so only it is computed again after
    // the new trail. The window mapping depends on view and plot size alone.
    if (s_.UseTemplate) ComputeMapping();
    Redraw();
    ClearStatus();
  }
  if (!s_.Loop) {
    acquiring_ = running_ = false;
  } else if (running_) {
    // The first wait is longer than the later ones; Tick shortens the interval when the first
    // message arrives.
    ui::SetTimer(hwnd(), kLoopTimer, kFirstTickMs);
    firstTick_ = true;
  } else {
    ui::KillTimer(hwnd(), kLoopTimer);
  }
}

void XyView::StopAcquisition() {
  // Unlike Go this does not toggle, so it can be called whether or not a run is on.
  acquiring_ = running_ = false;
  if (hwnd()) ui::KillTimer(hwnd(), kLoopTimer);
}

void XyView::Tick() {
  if (firstTick_) {
    // Setting a timer again under the same number replaces its interval, so the ticks now come
    // every 20 ms instead of 250.
    ui::SetTimer(hwnd(), kLoopTimer, kLoopMs);
    firstTick_ = false;
  }
  if (acquiring_ && s_.Loop && doc_.AcquireTrail() == 0) Redraw();
}

void XyView::CursorCommand(int group) {
  doc_.RefreshHeader();
  // The range is refreshed even when the command goes no further; the max keeps it at 0 when there
  // are no points.
  scrollMax_ = std::max(doc_.PointCount() - 1, 0);
  ui::SetScrollRange(hwnd(), ui::SB_HORZ, 0, scrollMax_, ui::FALSE);
  if (running_ || !doc_.DataPresent()) return;
  // Moving the cursor to another group keeps its position: at point 37 of group 1, the command for
  // group 2 shows point 37 there. Only a cursor that was hidden starts at 0.
  const bool hadCursor = activeCursor_ >= 0;
  if (cursorShown_) DrawCursor(cursorPos_, activeCursor_);
  // The command of the group already shown hides the cursor.
  if (activeCursor_ == group) {
    cursorShown_ = false;
    activeCursor_ = -1;
  } else {
    activeCursor_ = group;
    cursorShown_ = true;
  }
  if (cursorShown_) {
    if (!hadCursor) cursorPos_ = 0;
    ui::SetScrollPos(hwnd(), ui::SB_HORZ, cursorPos_, ui::TRUE);
    doc_.SetCursorIndex(cursorPos_);
    DrawCursor(cursorPos_, activeCursor_);
  } else {
    cursorPos_ = 0;
  }
  UpdateStatus();
}

void XyView::Scroll(int code, int thumb) {
  if (!cursorShown_) return;
  int pos = cursorPos_;
  switch (code) {
    case ui::SB_LINEUP: pos -= 1; break;
    case ui::SB_LINEDOWN: pos += 1; break;
    case ui::SB_PAGEUP: pos -= 5; break;
    case ui::SB_PAGEDOWN: pos += 5; break;
    // The top and bottom codes move by 20 points rather than jumping to the ends of the trail.
    case ui::SB_TOP: pos -= 20; break;
    case ui::SB_BOTTOM: pos += 20; break;
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK: pos = thumb; break;
    // Other codes, such as the one that ends a scroll, change nothing and cause no redraw.
    default: return;
  }
  // Keeps the cursor on the trail: a page up from point 3 gives -2, which becomes 0.
  pos = std::clamp(pos, 0, scrollMax_);
  DrawCursor(cursorPos_, activeCursor_);
  cursorPos_ = pos;
  ui::SetScrollPos(hwnd(), ui::SB_HORZ, pos, ui::TRUE);
  DrawCursor(cursorPos_, activeCursor_);
  doc_.SetCursorIndex(pos);
  UpdateStatus();
}

void XyView::DrawBand() {
  ui::DC* dc = WindowDC();
  if (!dc) return;
  const int old = dc->setROP2(ui::R2_NOT);
  // With a null brush only the outline is inverted and the plot inside the band stays as it is.
  const ui::Brush oldBrush = dc->selectBrush(ui::Brush::null());
  const int l = std::min(band_[0], band_[2]), r = std::max(band_[0], band_[2]);
  const int t = std::min(band_[1], band_[3]), b = std::max(band_[1], band_[3]);
  // The drag may go in any direction, so the corners are sorted first. A rectangle leaves out its
  // right and bottom edges, hence the + 1 to put the border on the corner pixels.
  dc->rectangle(l, t, r + 1, b + 1);
  dc->selectBrush(oldBrush);
  dc->setROP2(old);
  ReleaseWindowDC(dc);
}

void XyView::RightDown(int x, int y) {
  if (s_.UseTemplate || zoomCount_ >= s_.MaxZoomLevel) return;
  // Acquisition is held during the drag, since a Redraw would wipe the band and the next inversion
  // would then draw it instead of erasing it. RightUp restores the saved value.
  savedAcquiring_ = acquiring_;
  acquiring_ = false;
  if (cursorShown_) DrawCursor(cursorPos_, activeCursor_);
  cursorShown_ = false;
  activeCursor_ = -1;
  // With the mouse captured, the button's release reaches this window even when it happens outside
  // it.
  ui::SetCapture(hwnd());
  banding_ = true;
  // Corners stay on the plot, from 0 to w_ - 1. The max keeps the upper limit from falling below 0
  // when there is no plot, which std::clamp does not allow.
  band_[0] = band_[2] = std::clamp(x, 0, std::max(w_ - 1, 0));
  band_[1] = band_[3] = std::clamp(y, 0, std::max(h_ - 1, 0));
  DrawBand();
}

void XyView::MouseMove(int x, int y) {
  if (!banding_) return;
  // Erases the band at its old corner before band_ changes, then draws it at the new one.
  DrawBand();
  band_[2] = std::clamp(x, 0, std::max(w_ - 1, 0));
  band_[3] = std::clamp(y, 0, std::max(h_ - 1, 0));
  DrawBand();
}

void XyView::RightUp(int x, int y) {
  if (!banding_) return;
  DrawBand();
  banding_ = false;
  ui::ReleaseCapture();
  band_[2] = std::clamp(x, 0, std::max(w_ - 1, 0));
  band_[3] = std::clamp(y, 0, std::max(h_ - 1, 0));
  ViewWindow next;
  // A click without a drag has no width or height, so ZoomWindow returns false and neither the
  // view nor the zoom count changes.
  if (ZoomWindow(view_, mapping_[0], band_[0], band_[1], band_[2], band_[3], w_, h_, s_.InvertX != 0, s_.InvertY != 0,
                 &next)) {
    view_ = next;
    ComputeMapping();
    Redraw();
    // Counted towards MaxZoomLevel: with 10, RightDown refuses the eleventh zoom until ZoomOut
    // sets the count back to 0.
    ++zoomCount_;
    zoomed_ = true;
  }
  // Done with or without a zoom, or a loop paused by the drag would not go on.
  acquiring_ = savedAcquiring_;
}

void XyView::Size(int width, int height) {
  // A minimised frame is left alone, so the surfaces and the plot keep their last real size.
  if (!hwnd() || width <= 0 || height <= 0 || ui::IsIconic(ui::GetParent(hwnd()))) return;
  clientW_ = std::max(width, 2);
  clientH_ = std::max(height, 2);
  if (clientW_ == w_ && clientH_ == h_) return;
  w_ = clientW_;
  h_ = clientH_;
  // Both surfaces start anew at the new size, so the mapping, the grid bitmap and the plot must
  // all be made again, in that order.
  plot_ = std::make_unique<ui::Surface>(w_, h_);
  grid_ = std::make_unique<ui::Surface>(w_, h_);
  ComputeMapping();
  RedrawGridBitmap();
  // With neither points nor a finished new document there is no plot to show, and the area is just
  // filled with the back colour.
  if (doc_.PointCount() > 0 || doc_.NewDocumentDone()) {
    Redraw();
  } else {
    ClearScreen();
  }
}

void XyView::UseTemplateCommand() {
  s_.UseTemplate = !s_.UseTemplate;
  if (s_.UseTemplate) {
    s_.Grid = 1;
    s_.InvertX = s_.InvertY = 0;
  }
  doc_.ReadConfiguration();
  ComputeMapping();
  RedrawGridBitmap();
  Redraw();
}

void XyView::ColourCommand(int& index, bool redrawGrid) {
  // The dialog works on a copy, so cancelling it, or having no dialog set, leaves the setting as
  // it was.
  int chosen = index;
  const bool saved = PauseForDialog();
  const bool ok = dialogs.colour && dialogs.colour(chosen);
  ResumeAfterDialog(saved);
  if (!ok) return;
  index = chosen & 0xF;
  // Asked for by the back and axis colours; a line or limit colour needs only the plot itself
  // drawn again.
  if (redrawGrid) RedrawGridBitmap();
  Redraw();
}

void XyView::Invert(int& flag) {
  flag = !flag;
  ComputeMapping();
  Redraw();
}

void XyView::AddCommands() {
  auto idle = [this](addons::CommandState& st) { st.enabled = !running_; };
  auto withData = [this](addons::CommandState& st) { st.enabled = !running_ && doc_.DataPresent(); };
  // Builds the state function shared by grid and inversion: available only without a template, and
  // ticked by the flag. It keeps a pointer to the setting, so the tick follows later changes.
  auto noTemplate = [this](int* flag) {
    return [this, flag](addons::CommandState& st) {
      st.enabled = !s_.UseTemplate;
      st.checked = *flag != 0;
    };
  };
  auto& c = commands();
  c.add({ID_GO, [this] { Go(); }, [this](addons::CommandState& st) {
           st.enabled = doc_.IsConfigValid();
           st.checked = running_ && s_.Loop;
         }});
  c.add({ID_LOOP, [this] {
           s_.Loop = !s_.Loop;
           // With both flags lowered Tick acquires nothing more, and the commands that wait for
           // the end of a run become available again.
           if (!s_.Loop && acquiring_) acquiring_ = running_ = false;
         },
         [this](addons::CommandState& st) { st.checked = s_.Loop != 0; }});
  const ui::UINT cursors[kGroups] = {ID_CURSOR1, ID_CURSOR2, ID_CURSOR3, ID_CURSOR4};
  for (int g = 0; g < kGroups; ++g) {
    c.add({cursors[g], [this, g] { CursorCommand(g); }, [this, g](addons::CommandState& st) {
             // Groups 2 to 4 count as off when their two channels are equal or the document has
             // them disabled. Group 1 is not tested.
             const bool off = g > 0 && (s_.XChannel[static_cast<std::size_t>(g)] == s_.YChannel[static_cast<std::size_t>(g)] ||
                                        !doc_.GroupEnabled(g));
             st.enabled = !off && !running_ && doc_.DataPresent();
             st.checked = activeCursor_ == g;
           }});
  }
  c.add({ID_ZOOM_OUT, [this] { ZoomOut(); }, [this](addons::CommandState& st) { st.enabled = !s_.UseTemplate && zoomed_; }});
  c.add({ID_GRID, [this] {
           s_.Grid = !s_.Grid;
           Redraw();
         },
         noTemplate(&s_.Grid)});
  c.add({ID_INVERT_X, [this] { Invert(s_.InvertX); }, noTemplate(&s_.InvertX)});
  c.add({ID_INVERT_Y, [this] { Invert(s_.InvertY); }, noTemplate(&s_.InvertY)});
  c.add({ID_LEGEND, [this] {
           s_.Legend = !s_.Legend;
           Redraw();
         },
         [this](addons::CommandState& st) { st.checked = s_.Legend != 0; }});
  c.add({ID_USE_TEMPLATE, [this] { UseTemplateCommand(); }, [this](addons::CommandState& st) { st.checked = s_.UseTemplate != 0; }});
  const ui::UINT lineColours[kGroups] = {ID_LINE_COLOR1, ID_LINE_COLOR2, ID_LINE_COLOR3, ID_LINE_COLOR4};
  for (int g = 0; g < kGroups; ++g) {
    c.add({lineColours[g], [this, g] { ColourCommand(s_.LineColorIndex[static_cast<std::size_t>(g)], false); }, {}});
  }
  c.add({ID_BACK_COLOR, [this] { ColourCommand(s_.BackColorIndex, true); }, {}});
  c.add({ID_AXIS_COLOR, [this] { ColourCommand(s_.AxesColorIndex, true); }, {}});
  c.add({ID_LIMIT_COLOR, [this] { ColourCommand(s_.LimitColorIndex, false); }, {}});
  c.add({ID_GRID_SETUP, [this] {
           int xs = s_.XStep, ys = s_.YStep;
           const bool saved = PauseForDialog();
           const bool ok = dialogs.gridSetup && dialogs.gridSetup(xs, ys);
           ResumeAfterDialog(saved);
           if (!ok) return;
           s_.XStep = xs;
           s_.YStep = ys;
           const int w = w_, h = h_;
           // Size returns early when the dimensions are unchanged; zeroing them first forces it to
           // build both surfaces again with the new steps.
           w_ = h_ = 0;  // the view sizes itself again
           Size(w, h);
           RedrawGridBitmap();
           Redraw();
         },
         {}});
  c.add({ID_REMARKS, [this] {
           if (dialogs.remarks) dialogs.remarks(s_.Lines);
         },
         {}});
  // This entry and those below have no action here and only set when the command is available, and
  // for some its tick or text.
  c.add({ID_FILE_PRINT, {}, withData});
  for (ui::UINT id : {ID_CHANNELS, ID_FILE_PRINT_SETUP, ID_APP_ABOUT, ID_HELP_INDEX, ID_HELP_USING, ID_CONTEXT_HELP}) {
    c.add({id, {}, idle});
  }
  c.add({ID_USE_INDEX, {}, [this](addons::CommandState& st) {
           st.checked = s_.UseIndex != 0;
           st.enabled = doc_.DataPresent() && !running_;
         }});
  c.add({ID_VIEW_AREA, {}, [this](addons::CommandState& st) {
           st.enabled = !running_;
           st.text = s_.UseTemplate ? "Setup Template ..." : "&Default View Area ...";
         }});
}

ui::LRESULT XyView::WindowProc(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (msg) {
    case ui::WM_CREATE:
      // 0 to 15 matches the smallest depth of 16, until a trail or ResetCursor sets the real
      // range.
      ui::SetScrollRange(hwnd(), ui::SB_HORZ, 0, 15, ui::FALSE);
      ui::SetScrollPos(hwnd(), ui::SB_HORZ, 0, ui::TRUE);
      view_ = {s_.ViewBoxLeft, s_.ViewBoxTop, s_.ViewBoxRight, s_.ViewBoxBottom};
      ComputeMapping();
      return 0;
    case ui::WM_SIZE:
      // A wParam of 1 means the window was minimised; its size is then of no use for the plot.
      if (wParam != 1) Size(ui::LOWORD(static_cast<ui::WPARAM>(lParam)), ui::HIWORD(static_cast<ui::WPARAM>(lParam)));
      return 0;
    case ui::WM_PAINT: {
      ui::PAINTSTRUCT ps;
      ui::DC* dc = ui::BeginPaint(hwnd(), &ps);
      // The copy covers only the invalid rectangle. Were the cross not erased first, its parts
      // outside that rectangle would be inverted a second time by the call after EndPaint and
      // vanish.
      if (cursorShown_) DrawCursor(cursorPos_, activeCursor_);
      if (dc && plot_) {
        ui::DC memory(*plot_);
        const ui::RECT& r = ps.rcPaint;
        dc->bitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &memory, r.left, r.top, ui::SRCCOPY);
      }
      ui::EndPaint(hwnd(), &ps);
      if (cursorShown_) DrawCursor(cursorPos_, activeCursor_);
      return 0;
    }
    case ui::WM_TIMER:
      if (wParam == kLoopTimer) Tick();
      return 0;
    case ui::WM_HSCROLL:
      Scroll(ui::LOWORD(wParam), ui::HIWORD(wParam));
      return 0;
    case ui::WM_LBUTTONDBLCLK:
      if (!running_) CursorCommand(0);
      return 0;
    case ui::WM_RBUTTONDOWN:
      RightDown(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam));
      return 0;
    case ui::WM_MOUSEMOVE:
      MouseMove(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam));
      return 0;
    case ui::WM_RBUTTONUP:
      RightUp(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam));
      return 0;
    case ui::WM_RBUTTONDBLCLK:
      if (!s_.UseTemplate) ZoomOut();
      return 0;
    default:
      return addons::View::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace kx::xy
