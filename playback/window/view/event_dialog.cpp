// The Event Markers dialog (see event_dialog.h).
#include "playback/window/view/event_dialog.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "playback/file/file_access.h"
#include "playback/file/growing_file.h"
#include "playback/file/message_boxes.h"
#include "playback/marks/event_list.h"
#include "playback/marks/marks_strings.h"
#include "playback/window/view/event_list_drawing.h"
#include "playback/window/view/list_clipboard.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/view/view_commands.h"
#include "ui/base/codepage.h"
#include "ui/draw/gdi_handles.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/input_state.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {
namespace {

constexpr int kCursorTime = 1800, kHeading = 1801;

void RegisterTemplate() {
  if (ui::FindDialogTemplate("EVENTBOX")) return;
  const ui::DWORD button = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "EVENTBOX", "Event Markers", ui::RECT{0, 0, 420, 200}, ui::DialogTemplate{}.style,
      {{kCursorTime, "Static", "", ui::RECT{6, 6, 414, 16}, ui::WS_VISIBLE},
       {kHeading, "Static", "", ui::RECT{6, 20, 414, 30}, ui::WS_VISIBLE},
       {kEventList, "ListBox", "", ui::RECT{6, 32, 414, 172},
        button | ui::WS_BORDER | ui::WS_VSCROLL | ui::WS_HSCROLL | ui::LBS_NOTIFY | ui::LBS_OWNERDRAWFIXED |
            ui::LBS_HASSTRINGS | ui::LBS_WANTKEYBOARDINPUT},
       {ui::IDOK, "Button", "OK", ui::RECT{200, 178, 250, 192}, button | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{256, 178, 306, 192}, button},
       {kEventToClipboard, "Button", "To Clipboard", ui::RECT{312, 178, 414, 192}, button}}});
}

// The comment after the fixed part of a line is kept in the OEM set; the list shows ANSI.
std::string ShownLine(const std::string& line, int prefix) {
  if (line.size() <= std::size_t(prefix)) return line;
  return line.substr(0, std::size_t(prefix)) + ui::oemToAnsi(line.substr(std::size_t(prefix)));
}

// Draws one item of the list in the font given: the line in character cells on the window or
// highlight colour, and the dotted focus frame as wide as the text.
void DrawEventItem(const ui::DRAWITEMSTRUCT& item, const std::shared_ptr<const ui::Font>& font,
                   const std::string& line, int prefix) {
  ui::DC& dc = *item.hDC;
  const ui::DC::State saved = dc.saveState();
  if (font) dc.selectFont(font);
  const bool selected = (item.itemState & ui::ODS_SELECTED) != 0;
  const ui::RECT& r = item.rcItem;
  dc.fillRect({r.left, r.top, r.right, r.bottom},
              ui::Brush::solid(ui::GetSysColor(selected ? ui::COLOR_HIGHLIGHT : ui::COLOR_WINDOW)));
  dc.setTextColor(ui::GetSysColor(selected ? ui::COLOR_HIGHLIGHTTEXT : ui::COLOR_WINDOWTEXT));
  dc.setBkMode(ui::TRANSPARENT);
  const int cell = EventListCellWidth(dc);
  DrawEventListLine(dc, r.left + 2, r.top + 1, line, prefix, cell);
  if (item.itemState & ui::ODS_FOCUS) {
    const std::size_t fixed = std::min(line.size(), std::size_t(prefix));
    const int width = int(fixed) * cell + dc.getTextExtent(std::string_view(line).substr(fixed)).cx + 4;
    dc.drawFocusRect({r.left, r.top, std::min<int>(r.right, r.left + width), r.bottom});
  }
  dc.restoreState(saved);
}

// Draws the column heading into its static control on the button face, in the list's cells.
void DrawEventHeading(ui::HWND heading, const std::shared_ptr<const ui::Font>& font, const std::string& text) {
  ui::DC* dc = ui::GetDC(heading);
  if (!dc) return;
  const ui::DC::State saved = dc->saveState();
  ui::RECT r{};
  ui::GetClientRect(heading, &r);
  dc->fillRect({r.left, r.top, r.right, r.bottom}, ui::Brush::solid(ui::GetSysColor(ui::COLOR_BTNFACE)));
  if (font) dc->selectFont(font);
  dc->setTextColor(ui::GetSysColor(ui::COLOR_BTNTEXT));
  dc->setBkMode(ui::TRANSPARENT);
  // The list's items start 2 pixels inside its 1-pixel border.
  DrawEventListHeading(*dc, 3, 0, text, EventListCellWidth(*dc));
  dc->restoreState(saved);
  ui::ReleaseDC(heading, dc);
}

}  // namespace

int RunEventMarkersDialog(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen || !p.positions) return 0;
  RegisterTemplate();
  OpenFileState& file = p.file;
  const std::int64_t n = std::max(1u, file.N);
  std::int64_t cursorScan = ComputeCursorOffset(p.display) / n;
  // A finished recording's trailer is read while the dialog is open: no one may write it then.
  const bool holdsFile = EventListHasDates(file) && !file.kve.present();
  if (holdsFile) {
    ReopenDataFile(file, kModeDenyWriteRead);
    if (file.accessMode != kModeDenyWriteRead) return 0;
  }
  // Marks a recording added to its side file since the last look are taken at the start, with
  // the data written before them.
  const std::uint64_t endBeforeDialog = file.endOfData;
  bool refreshed = false;
  if (file.kve.present() && file.kve.handle.size() > std::int64_t(file.markImageSideBytes)) {
    RefreshGrowingFile(file);
    refreshed = true;
  }
  EventMarkLists lists;
  if (CollectEventMarkers(file, *p.positions, lists, cursorScan) != 0) {
    if (refreshed) ShowRefreshedFile(p, window, endBeforeDialog, false);
    if (holdsFile) ReopenDataFileReadOnly(file);
    return 0;
  }
  EventListView view;
  view.markerShown = p.timeMarkerOn;
  view.markerSample = file.view.markerSample;
  view.time.timeDecimals = p.timeDecimals;
  const std::uint8_t options = file.parameterDisplayOptions;
  view.time.milliseconds = (options & 0x04) != 0;
  view.time.minutesSeconds = (options & 0x10) != 0;
  view.time.fractionalSeconds = (options & 0x80) != 0;
  const int prefix = EventLinePrefixWidth(file, view);
  std::size_t chosen = lists.markScan.size();  // none
  const std::string heading = EventListHeading(file, view);
  std::vector<std::string> lines;
  bool headingDrawn = false;
  bool commentFailureReported = false;  // one message for the dialog, however often it lists
  const auto fillList = [&](ui::HWND d, std::size_t selected, std::size_t top) {
    ui::SendDlgItemMessage(d, kEventList, ui::LB_RESETCONTENT, 0, 0);
    lines.clear();
    for (std::size_t i = 0; i < lists.markEntry.size(); ++i) {
      lines.push_back(ShownLine(FormatEventLine(file, *p.positions, view, lists, i, lists.markEntry[i], commentFailureReported), prefix));
      ui::SendDlgItemMessage(d, kEventList, ui::LB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(lines.back().c_str()));
    }
    ui::SendDlgItemMessage(d, kEventList, ui::LB_SETTOPINDEX, top, 0);
    ui::SendDlgItemMessage(d, kEventList, ui::LB_SETCURSEL, selected, 0);
  };
  const ui::INT_PTR result = ui::DialogBox("EVENTBOX", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM l) -> ui::INT_PTR {
    if (msg == ui::WM_MEASUREITEM) {
      auto* item = reinterpret_cast<ui::MEASUREITEMSTRUCT*>(l);
      if (!item || item->CtlID != ui::UINT(kEventList)) return ui::FALSE;
      item->itemHeight = ui::UINT((p.statusFont ? p.statusFont->metrics().tmHeight : 14) + 2);
      return ui::TRUE;
    }
    if (msg == ui::WM_DRAWITEM) {
      const auto* item = reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l);
      if (!item || item->CtlID != ui::UINT(kEventList) || !item->hDC) return ui::FALSE;
      if (!headingDrawn) DrawEventHeading(ui::GetDlgItem(d, kHeading), p.statusFont, heading);
      headingDrawn = true;
      if (item->itemID < lines.size()) DrawEventItem(*item, p.statusFont, lines[item->itemID], prefix);
      return ui::TRUE;
    }
    if (msg == ui::WM_PAINT) headingDrawn = false;  // the next item drawn redraws the heading
    if (msg == ui::WM_INITDIALOG) {
      ui::SetDlgItemText(d, kCursorTime, "Cursor Date and Time = " + FormatSampleDateTime(file, *p.positions, lists, cursorScan, -1));
      const int average = p.statusFont ? p.statusFont->metrics().tmAveCharWidth : 8;
      ui::SendDlgItemMessage(d, kEventList, ui::LB_SETHORIZONTALEXTENT, (11 * int(view.markerShown) + 80) * average, 0);
      const EventListStart start = EventListStartFor(lists);
      fillList(d, start.selected, start.topIndex);
      return ui::TRUE;
    }
    // Ctrl+End on a recording still being written reads it up to its present end and lists the
    // marks that arrived meanwhile.
    if (msg == ui::WM_VKEYTOITEM) {
      if (ui::LOWORD(w) != ui::VK_END || ui::GetKeyState(ui::VK_CONTROL) >= 0 || !file.kve.present()) return ui::FALSE;
      // Also re-reads the annotation text; a recording finished meanwhile is listed from its trailer.
      RefreshGrowingFile(file);
      refreshed = true;
      cursorScan = std::int64_t(file.totalScans());
      EventMarkLists grown;
      if (CollectEventMarkers(file, *p.positions, grown, cursorScan) != 0) return ui::FALSE;
      lists = std::move(grown);
      const std::size_t last = lists.markEntry.empty() ? 0 : lists.markEntry.size() - 1;
      fillList(d, last, EventListStartFor(lists).topIndex);
      return -2;  // the list's selection is set
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    const int id = ui::LOWORD(w);
    if (id == ui::IDOK || (id == kEventList && ui::HIWORD(w) == ui::LBN_DBLCLK)) {
      const auto selected = ui::SendDlgItemMessage(d, kEventList, ui::LB_GETCURSEL, 0, 0);
      if (selected < 0 || std::size_t(selected) >= lists.markScan.size()) {
        ui::EndDialog(d, 0);
        return ui::TRUE;
      }
      chosen = std::size_t(selected);
      ui::EndDialog(d, 1);
      return ui::TRUE;
    }
    if (id == ui::IDCANCEL) {
      ui::EndDialog(d, 0);
      return ui::TRUE;
    }
    if (id == kEventToClipboard) {
      CopyListToClipboard(window, window, EventListClipboardText(file, *p.positions, view, lists, commentFailureReported), MarksText::noMemoryToCopyMarks);
      return ui::TRUE;
    }
    return ui::FALSE;
  });
  if (holdsFile) ReopenDataFileReadOnly(file);
  if (refreshed) ShowRefreshedFile(p, window, endBeforeDialog, false);
  if (result != 1 || chosen >= lists.markScan.size()) return 0;
  // A mark of a recording still being written that lies beyond the data read so far: the file
  // is read up to its present end first, and a grown file's screen rebuilt with the new scans.
  if (lists.markScan[chosen] >= p.display.layout.scans() && EditionOf(file).stillBeingWritten(file)) {
    const std::uint64_t endBefore = file.endOfData;
    RefreshGrowingFile(file);
    ShowRefreshedFile(p, window, endBefore, false);
  }
  GoToSyncPosition(p, window, EventListTarget(lists, chosen, std::max<std::int64_t>(0, p.display.layout.lastScan)));
  return 1;
}

}  // namespace kx::pb
