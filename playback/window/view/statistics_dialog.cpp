// View, Statistics (see statistics_dialog.h).
#include "playback/window/view/statistics_dialog.h"

#include "playback/text/time_unit.h"
#include "playback/window/file/save_as_commands.h"

#include "playback/file/message_boxes.h"
#include "playback/marks/marks_strings.h"
#include "playback/measure/statistics_run.h"
#include "playback/window/program/file_names.h"
#include "playback/window/view/list_clipboard.h"
#include "playback/window/dialogs/nav_buttons.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Computes statistics for the view's cursor and time marker and shows them, copies them or writes
// them to a statistics file. StatisticsCommand checks the state, fixes the view once, then opens
// the dialog for a selected channel or, with none selected, writes rows for all channels without
// it. Both ways share p.statisticsFile, which stays in the program state between commands, so
// later rows can go to a file opened earlier. Reading uses the display's block buffer, so each
// computation is enclosed by SaveViewState and RestoreViewState.
constexpr PbString kNoMemoryForStatistics = static_cast<PbString>(110);
constexpr int kListTabStop = 75;
constexpr char kCommentCaption[] = "Statistics Comment";
constexpr char kCommentLabel[] = "&Statistics Comment =";
constexpr char kOpenTitle[] = "Open Statistics File";
constexpr std::uint8_t kLowerCaseExponent = 0x04;   // parameter byte 951: "e" in exponents
constexpr std::size_t kDelimiterByte = 773;

void RegisterResources() {
  // The string is registered on every call, ahead of the template check, so the message for id 110
  // is there whenever the dialog runs.
  ui::RegisterStrings({{110, "Insufficient memory to copy statistics to clipboard."}});
  if (ui::FindDialogTemplate("STATSBOX")) return;
  const ui::DWORD button = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "STATSBOX", "Statistics", ui::RECT{0, 0, 250, 236}, ui::DialogTemplate{}.style,
      {{kStatsList, "ListBox", "", ui::RECT{6, 6, 244, 180}, button | ui::WS_BORDER | ui::WS_VSCROLL | ui::LBS_USETABSTOPS},
       {kStatsWriteToFile, "Button", "Write to File...", ui::RECT{6, 186, 84, 200}, button},
       {kStatsOpenNewFile, "Button", "Open New File...", ui::RECT{88, 186, 166, 200}, button},
       {kStatsToClipboard, "Button", "To Clipboard", ui::RECT{170, 186, 244, 200}, button},
       {kNextButtonId, "Button", "&Next", ui::RECT{6, 206, 60, 220}, button},
       {kPreviousButtonId, "Button", "&Previous", ui::RECT{66, 206, 120, 220}, button},
       {kCancelButtonId, "Button", "Cancel", ui::RECT{190, 206, 244, 220}, button | ui::BS_DEFPUSHBUTTON}}});
}

// The stored byte 0 stands for a comma and 1 for a space; any other value is the character itself,
// so 9 gives a tab and 59 a semicolon.
char Delimiter(const PlaybackProgram& p) {
  const std::uint8_t b = p.parameters.block[kDelimiterByte];
  return b == 0 ? ',' : b == 1 ? ' ' : static_cast<char>(b);
}

// Message 2, 3 or 4 of a statistics-file failure with the file's name.
void ReportFileFailure(ui::HWND owner, int message, const std::string& path) {
  MessageByIdWithText(owner, static_cast<PbString>(message), path);
}

// Holds what does not depend on the channel. The dialog passes it through ChannelLabels for the
// channel shown; the run over all channels hands it on as it is.
StatisticsLabels BaseLabels(const PlaybackProgram& p) {
  StatisticsLabels labels;
  labels.fileName = FilePartOf(p.currentName);
  labels.timeDecimals = p.timeFromStartDecimals;
  labels.lowerCase = (p.parameters.playbackOptions & kLowerCaseExponent) != 0;
  return labels;
}

// Built once per command, so Next and Previous measure the other channels with the same cursor and
// marker.
StatisticsView ViewOf(const PlaybackProgram& p, std::int64_t cursorSample) {
  StatisticsView view;
  view.cursorSample = cursorSample;
  view.markerSample = p.file.view.markerSample;
  view.compression = p.display.layout.K;
  view.milliseconds = TimesFromStartInMilliseconds(p.file.parameterDisplayOptions);
  return view;
}

// The statistics of one channel read with the display's block buffer, the view's reading state
// put back afterwards.
StatisticsResult Compute(PlaybackProgram& p, ui::HWND window, unsigned channel, const StatisticsView& view) {
  SaveViewState(p);
  const StatisticsResult r = ChannelStatistics(p.file, p.buffer, channel, view);
  RestoreViewState(p, window);
  return r;
}

// The run over every channel without the dialog.
void WriteAllChannels(PlaybackProgram& p, ui::HWND window, const StatisticsView& view) {
  // Stops both when no file name was chosen and when the file could not be started; the second has
  // already been reported by OpenStatisticsFile.
  if (!p.statisticsFile.open && OpenStatisticsFile(p, window) != 0) return;
  const StatisticsLabels labels = BaseLabels(p);
  std::string comment;
  // Asked before the view state is saved, so cancelling leaves nothing to restore.
  if (ShowCommentDialog(window, comment, RunCommentLimit(labels.fileName), kCommentCaption, kCommentLabel) != ui::IDOK) return;
  SaveViewState(p);
  const int failure = WriteAllChannelStatistics(p.file, p.buffer, view, p.statisticsFile, labels, comment);
  // Restored before the result is looked at, so a failed run also gets its view back, and before
  // any message box appears.
  RestoreViewState(p, window);
  if (failure) ReportFileFailure(window, failure, p.statisticsFile.path);
}

int RunStatisticsDialog(PlaybackProgram& p, ui::HWND window, unsigned first, const StatisticsView& view) {
  RegisterResources();
  const int n = static_cast<int>(EditionOf(p.file).displayChannels(p.file));
  int ch = static_cast<int>(first);
  // Shared by the lambdas below: show fills the result, and writing a row or copying to the
  // clipboard uses it without computing again.
  StatisticsResult result;
  StatisticsLabels labels;
  NavButtons buttons;
  // Made anew on each call, because the output file's path appears only once a statistics file is
  // open, which can happen while the dialog is up.
  auto labelsNow = [&] {
    StatisticsLabels l = ChannelLabels(p.file, static_cast<unsigned>(ch), BaseLabels(p));
    if (p.statisticsFile.open) l.outputFile = p.statisticsFile.path;
    return l;
  };
  auto show = [&](ui::HWND d, int step) {
    result = Compute(p, window, static_cast<unsigned>(ch), view);
    labels = labelsNow();
    ui::SendDlgItemMessage(d, kStatsList, ui::LB_RESETCONTENT, 0, 0);
    for (const std::string& line : StatisticsListLines(result, labels))
      ui::SendDlgItemMessage(d, kStatsList, ui::LB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(line.c_str()));
    // Updated on a copy, so that ApplyNavButtons can compare the old state with the new.
    NavButtons after = buttons;
    UpdateNextPrevButtons(after, ch, step, true, n);
    ApplyNavButtons(d, buttons, after);
    buttons = after;
    // Write to File is the default while a statistics file takes rows.
    const bool canWrite = p.statisticsFile.open;
    ui::EnableWindow(ui::GetDlgItem(d, kStatsWriteToFile), canWrite);
    const int defaultId = canWrite ? kStatsWriteToFile : kCancelButtonId;
    // Runs after the navigation buttons are applied, so the default ends on Write to File or
    // Cancel. The id is stored for the next step and for the focus set at start.
    MoveDefaultButton(d, buttons.defaultId, defaultId);
    buttons.defaultId = defaultId;
  };
  // Write to File: the row with its comment; the dialog ends either way.
  auto writeRow = [&](ui::HWND d) {
    // Taken again because Open New File may have set the output path since the channel was shown.
    labels = labelsNow();
    // The row is first built without a comment so that its length can limit the comment. Its last
    // 4 characters are not counted: a bare row of 120 is measured as 116.
    const std::string bare = StatisticsRow(result, labels, "", p.statisticsFile.delimited, p.statisticsFile.delimiter);
    std::string comment;
    if (ShowCommentDialog(d, comment, RowCommentLimit(bare.substr(0, bare.size() - 4)), kCommentCaption, kCommentLabel) ==
        ui::IDOK) {
      const std::string row = StatisticsRow(result, labels, comment, p.statisticsFile.delimited, p.statisticsFile.delimiter);
      if (const int failure = AppendStatisticsRow(p.statisticsFile, row)) ReportFileFailure(d, failure, p.statisticsFile.path);
    }
    ui::EndDialog(d, -1);
  };
  return static_cast<int>(ui::DialogBox("STATSBOX", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      const int stop = kListTabStop;
      // One distance repeats across the row, giving stops at 75, 150 and so on in dialog units.
      ui::SendDlgItemMessage(d, kStatsList, ui::LB_SETTABSTOPS, 1, reinterpret_cast<ui::LPARAM>(&stop));
      show(d, 0);
      // Must follow show, which sets defaultId; returning FALSE then keeps the focus placed here.
      ui::SetFocus(ui::GetDlgItem(d, buttons.defaultId));
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    if (StepNavChannel(ui::LOWORD(w), ch, n, [&](int step) { show(d, step); })) return ui::TRUE;
    switch (ui::LOWORD(w)) {
      case kStatsWriteToFile:
        // show disables the button while no file is open; the test also holds for a command that
        // arrives anyway.
        if (p.statisticsFile.open) writeRow(d);
        return ui::TRUE;
      case kStatsOpenNewFile: {
        // A failed start (-1) ends the dialog, an opened file (0) takes the current row at once,
        // and a cancelled choice (1) leaves the dialog as it was.
        const int opened = OpenStatisticsFile(p, d);
        if (opened < 0) ui::EndDialog(d, -1);
        if (opened == 0) writeRow(d);
        return ui::TRUE;
      }
      case kStatsToClipboard:
        CopyListToClipboard(window, d, StatisticsClipboardText(result, labels), kNoMemoryForStatistics);
        return ui::TRUE;
      case kCancelButtonId:
        ui::EndDialog(d, -1);
        return ui::TRUE;
      default:
        return ui::FALSE;
    }
  }));
}

}  // namespace

// Returns 0 when a file was started, 1 when no name was chosen, and -1 when starting it failed,
// after showing the message.
int OpenStatisticsFile(PlaybackProgram& p, ui::HWND owner) {
  RegisterFileDialogResources();
  FileNameContext context = WindowFileNames(p);
  const int selected = GetSelectedChannel(p.display.strips, p.selectedSlot);
  context.channelSelected = selected >= 0 && selected < static_cast<int>(p.file.N);
  std::string name;
  // Preset from the layout last used and passed by address, so the file dialog can start from it
  // and hand back the user's choice.
  char layout = p.statisticsFile.delimited ? 1 : 0;
  if (GetDataFileName(owner, kOpenTitle, kRequestStatistics, FileKind::Statistics, name, &layout, context) != 1) return 1;
  if (const int failure = StartStatisticsFile(p.statisticsFile, name, layout != 0, Delimiter(p), context.overwrite)) {
    ReportFileFailure(owner, failure, name);
    return -1;
  }
  return 0;
}

int StatisticsCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  // The time marker must be on as well, since the statistics are taken with both it and the
  // cursor.
  if (!p.fileOpen || !p.display.rings.allocated || !p.timeMarkerOn) return 0;
  const std::int64_t cursor = ComputeCursorOffset(p.display);
  // Valid positions run from 0 to the total less one: with 1000 sample words, 999 is accepted and
  // 1000 brings the message.
  if (cursor < 0 || cursor >= p.display.layout.totalSampleWords) {
    MessageById(window, MarksText::cursorOutsideData);
    return 0;
  }
  const StatisticsView view = ViewOf(p, cursor);
  const int ch = GetSelectedChannel(p.display.strips, p.selectedSlot);
  // A strip without a real channel gives an index outside this range, and that selects the run
  // over all channels.
  if (ch >= 0 && ch < static_cast<int>(p.file.N)) {
    RunStatisticsDialog(p, window, static_cast<unsigned>(ch), view);
  } else {
    WriteAllChannels(p, window, view);
  }
  return 0;
}

}  // namespace kx::pb
