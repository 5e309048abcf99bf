// PAIRVIEW's view: the acquisition loop on a window timer, the plot drawn into an off-screen
// bitmap over a grid bitmap and copied to the window, zoom with the right mouse button, the
// XOR data cursor moved with the scroll bar, the colour, grid, legend, invert and template
// commands, and the printout.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addons/framework/doc_view.h"
#include "addons/xyview/xy_document.h"
#include "addons/xyview/xy_mapping.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/surface.h"

namespace kx::xy {

// Command ids of the viewer.
enum : ui::UINT {
  ID_GO = 32771, ID_CHANNELS = 32772, ID_LINE_COLOR1 = 32773, ID_BACK_COLOR = 32774, ID_LOOP = 32775,
  ID_CURSOR1 = 32776, ID_ZOOM_OUT = 32777, ID_AXIS_COLOR = 32779, ID_LIMIT_LINES = 32780,
  ID_LIMIT_COLOR = 32781, ID_USE_INDEX = 32782, ID_VIEW_AREA = 32783, ID_GRID = 32784, ID_WYSIWYG = 32790,
  ID_INVERT_X = 32791, ID_INVERT_Y = 32792, ID_LINE_COLOR2 = 32793, ID_LINE_COLOR3 = 32794,
  ID_LINE_COLOR4 = 32795, ID_GRID_SETUP = 32796, ID_LEGEND = 32797, ID_REMARKS = 32798, ID_USE_TEMPLATE = 32799,
  ID_SAVE_DATA = 32802, ID_CURSOR2 = 32804, ID_CURSOR3 = 32805, ID_CURSOR4 = 32806,
  ID_FILE_PRINT = 57607, ID_FILE_PRINT_SETUP = 57606, ID_APP_ABOUT = 57664, ID_HELP_INDEX = addons::ID_HELP_INDEX,
  ID_HELP_USING = addons::ID_HELP_USING, ID_CONTEXT_HELP = addons::ID_CONTEXT_HELP, ID_HELP = addons::ID_HELP,
  ID_STATUS_REFRESH = 102, ID_STATUS_CLEAR = 105,
};
inline constexpr char kTemplateTooSmall[] = "The template is too small";

// The dialogs the view opens (xy_dialogs.h); a test may replace them.
struct ViewDialogs {
  std::function<bool(int& colourIndex)> colour;
  std::function<bool(int& xStep, int& yStep)> gridSetup;
  std::function<bool(std::array<std::string, 3>& lines)> remarks;
};

class XyView : public addons::View {
 public:
  XyView(XyDoc& doc, XySettings& settings);
  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) override;

  ViewDialogs dialogs;
  std::function<void(ui::UINT)> sendToFrame;  // status refresh (102) and clear (105)

  void ComputeMapping();
  void DrawPlot(ui::DC& dc, bool printing);
  void DrawGrid(ui::DC& dc, bool printing);
  void RedrawGridBitmap();
  void Redraw();
  void ClearScreen();
  void DrawCursor(int pos, int group);
  void ResetCursor(int depth);
  void UpdateStatus();
  void ClearStatus();
  void ZoomOut();
  void ShowMessage(const std::string& text, bool forced);
  // The end values written on screen, each where it is drawn (inversion swaps them): the values
  // of the points at the plot's top, bottom, left and right edges. Empty without data in
  // template mode.
  struct EndTexts {
    std::string top, bottom, left, right;
  };
  EndTexts EndValueTexts();
  // Printing onto a page context (the framework's print loop calls it per page).
  void PrintPage(ui::DC& dc);

  // Commands and mouse, as the window messages run them.
  void Go();
  void Tick();
  // Both running flags off and the loop's timer gone (the document's Invalidate).
  void StopAcquisition();
  void CursorCommand(int group);
  void Scroll(int code, int thumb);
  void RightDown(int x, int y);
  void MouseMove(int x, int y);
  void RightUp(int x, int y);
  void Size(int width, int height);
  void UseTemplateCommand();

  // State seen by tests and the frame.
  bool acquiring() const { return acquiring_; }
  bool running() const { return running_; }
  int zoomCount() const { return zoomCount_; }
  bool zoomed() const { return zoomed_; }
  const ViewWindow& viewWindow() const { return view_; }
  void setViewWindow(const ViewWindow& v) { view_ = v; }
  const Mapping& mapping() const { return mapping_; }
  int activeCursor() const { return activeCursor_; }
  int cursorPos() const { return cursorPos_; }
  bool cursorShown() const { return cursorShown_; }
  int scrollMax() const { return scrollMax_; }
  int plotWidth() const { return w_; }
  int plotHeight() const { return h_; }
  const ui::Surface* plotBitmap() const { return plot_.get(); }
  // Pauses the loop while a dialog is up (returns the saved state to restore).
  bool PauseForDialog();
  void ResumeAfterDialog(bool saved) { acquiring_ = saved; }

 private:
  void AddCommands();
  void ColourCommand(int& index, bool redrawGrid);
  void Invert(int& flag);
  void DrawBand();
  ui::DC* WindowDC();
  void ReleaseWindowDC(ui::DC* dc);

  XyDoc& doc_;
  XySettings& s_;
  int clientW_ = 2, clientH_ = 2;
  int w_ = 0, h_ = 0;
  std::unique_ptr<ui::Surface> plot_, grid_;
  bool acquiring_ = false, running_ = false, savedAcquiring_ = false, firstTick_ = true;
  ViewWindow view_;
  Mapping mapping_{};
  int zoomCount_ = 0;
  bool zoomed_ = false;
  bool banding_ = false;
  int band_[4] = {0, 0, 0, 0};
  bool cursorShown_ = false;
  int activeCursor_ = -1;
  int cursorPos_ = 0;
  int scrollMax_ = 0;
  int printSpacing_ = 2;
};

}  // namespace kx::xy
