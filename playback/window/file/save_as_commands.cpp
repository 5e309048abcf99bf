// Save As and the notes from the window.
#include "playback/window/file/save_as_commands.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/file.h"
#include "platform/folders.h"
#include "playback/export/output_checks.h"
#include "playback/export/save_as.h"
#include "playback/file/data_file_open.h"
#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/marks/readout_text.h"
#include "playback/window/help/help_binding.h"
#include "playback/window/file/outside_programs.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/program/view_calls.h"
#include "ui/draw/draw_dc.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/string_table.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

constexpr PbString kStrMxMnSave = static_cast<PbString>(147);
constexpr ui::UINT kStrHardCopyCaption = 225, kStrHardCopyLabel = 226, kStrNoteCaption = 240, kStrNoteLabel = 241,
                   kStrNoteFileTitle = 242, kStrNoteShown = 219;
constexpr ui::UINT kNoteTimer = 1;
constexpr std::size_t kExportChoiceByte = 935;

std::string Text(ui::UINT id, const char* fallback) { return ui::LoadStringText(id).value_or(fallback); }

// The progress bar (child 2) across the waveform columns of the status line while a range is
// converted. The writers announce the row count first (again when a copy splits its rows at
// stamped marks), then report now and then; the bar moves by at least a tenth of a column's worth
// of rows at a time.
class ExportProgressBar {
 public:
  ExportProgressBar(PlaybackProgram& p, ui::HWND window) : p_(p), window_(window) {}
  ~ExportProgressBar() { close(); }

  void report(std::uint64_t done, std::uint64_t rows) {
    if (!bar_) open();
    if (!bar_) return;
    if (std::max<std::uint64_t>(rows, 1) != rows_) setRange(rows);  // a copy's rows split at stamped marks
    if (done != rows && done < shown_ + step_) return;
    shown_ = done;
    ui::SendMessage(bar_, ui::PBM_SETPOS, static_cast<ui::WPARAM>(scaled(done)), 0);
    ui::UpdateWindow(bar_);
  }
  void close() {
    if (bar_) ui::DestroyWindow(bar_);
    bar_ = 0;
  }

 private:
  static constexpr ui::UINT kBarId = 2;
  static constexpr std::uint64_t kMaxRange = 0x7FFFFFFF;

  void open() {
    const DisplayLayout& l = p_.display.layout;
    bar_ = ui::CreateWindow(ui::PROGRESS_CLASS, "", ui::WS_CHILD | ui::WS_VISIBLE, l.readoutWidth, l.H, width(),
                            std::max(1, l.textHeight), window_, kBarId);
    rows_ = 0;
  }
  int width() const { return std::max(1, p_.display.layout.V); }
  void setRange(std::uint64_t rows) {
    rows_ = std::max<std::uint64_t>(rows, 1);
    ui::SendMessage(bar_, ui::PBM_SETRANGE32, 0, static_cast<ui::LPARAM>(scaled(rows_)));
    step_ = rows_ / static_cast<std::uint64_t>(width()) * 10;
    shown_ = 0;
    ui::UpdateWindow(bar_);
  }
  // Row counts beyond the bar's 32-bit range are scaled down.
  std::uint64_t scaled(std::uint64_t n) const { return rows_ <= kMaxRange ? n : n * kMaxRange / rows_; }

  PlaybackProgram& p_;
  ui::HWND window_;
  ui::HWND bar_ = 0;
  std::uint64_t rows_ = 1, step_ = 0, shown_ = 0;
};

}  // namespace

FileDialogMemory& RememberedDialogs(PlaybackProgram& p) {
  if (!p.fileDialogs) {
    const std::vector<std::uint8_t>& b = p.parameters.block;
    FileDialogMemory m = RememberedFileDialogs(b);
    m.exportFormat = p.parameters.saveAsFormat;
    if (b.size() > kExportChoiceByte) {
      m.outputAll = (b[kExportChoiceByte] & 0x40) != 0;
      m.visibleOnly = (b[kExportChoiceByte] & 0x80) != 0;
    }
    p.fileDialogs = m;
  }
  return *p.fileDialogs;
}

FileNameContext WindowFileNames(PlaybackProgram& p) {
  FileNameContext names;
  names.memory = &RememberedDialogs(p);
  names.parameterFile = p.parameters.path;
  names.file = &p.file;
  names.edition = p.fileEdition.get();
  names.playbackOptions = p.parameters.playbackOptions;
  names.help = [](ui::HWND owner, unsigned topic) { ShowContextHelp(Help(), owner, topic); };
  return names;
}

namespace {

// An older-layout file whose calibration came from its calibration file.
bool CalibrationFromFile(const PlaybackProgram& p) {
  return !p.file.newHeader && !p.file.calibrationFileName.empty() &&
         plat::GetFileAttributes(p.file.calibrationFileName) != plat::INVALID_FILE_ATTRIBUTES;
}

// Whether the conversion copies the finished viewed file's header and trailer ("2", "8", and "6"
// of a current-layout file): it then reads with writers kept out. The edition says whether the
// file is still being written (a recorder still writing round its ring must not be kept out).
bool CopiesFinishedFile(const OpenFileState& file, char format) {
  if (EditionOf(file).stillBeingWritten(file)) return false;
  return format == kFormatBinaryWithHeader || format == kFormatCalc || (format == kFormatHardCopy && file.newHeader);
}

}  // namespace

void RegisterSaveAsResources() {
  RegisterExportStrings();
  RegisterFileDialogResources();
  RegisterExportDialogs();
  static const std::map<ui::UINT, std::string> kTexts = {
      {147, "Edit Compression Compressed Data Display must not be MxMn for compressed save."},
      {219, "NOTE"},
      {225, "HCU Comment"},
      {226, "HCU Comment ="},
      {240, "Notepad Annotation"},
      {241, "&Notepad Annotation ="},
      {242, "Open Notepad File"},
  };
  ui::RegisterStrings(kTexts);
}

ExportJob ViewExportJob(PlaybackProgram& p, const SavedView& view) {
  const DisplayLayout& l = p.display.layout;
  const StripLayout& strips = p.display.strips;
  ExportJob job;
  job.owner = p.mainWindow;
  job.cursorSample = ComputeCursorOffset(p.display);
  job.markerSample = p.file.view.markerSample;
  job.compression = l.E > 1 ? 1 : l.K;
  job.columnMethod = p.file.view.columnMethod;
  for (int slot = 0; slot < strips.slots; ++slot)
    job.slotChannels.push_back(static_cast<unsigned>(std::max(0, strips.slotChannel[static_cast<std::size_t>(slot)])));
  job.selectedSlot = p.selectedSlot;
  job.spectrumShown = SpectrumShown(p);
  if (strips.transformInSlot1 && p.stepper) job.transform = p.stepper->state().transform;
  job.eventMarksShown = p.display.marksShown;
  job.delimiterByte = p.parameters.block[773];
  job.exportFlags = p.parameters.playbackOptions;
  job.displayOptions = p.parameters.displayOptions;
  job.sheetOptions = p.sheet.options;
  job.markChannel = p.sheet.markChannel;
  // The export's times from the start are in their own unit (seconds beside minutes and seconds).
  job.timeDecimals = p.timeFromStartDecimals;
  job.view = &view;
  job.calibration = &p.calibration;
  job.calibrationFromFile = CalibrationFromFile(p);
  job.statusTop = l.H;
  job.screenFormat = strips.formatIndex;
  job.unitsPerDivision = (p.file.view.paletteOptions & 0x80) != 0;  // Units/Division
  for (std::size_t c = 0; c < job.stripDivisions.size(); ++c) {
    job.stripDivisions[c] = p.display.scales.pixelScale[c];
    job.stripBaselines[c] = p.display.scales.baselineOffset[c];
  }
  return job;
}

int SaveAsCommand(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen) return 1;
  const DisplayLayout& l = p.display.layout;
  if (p.file.view.columnMethod == kMethodMxMn && (l.K != 1 || l.E != 1)) {
    MessageById(window, kStrMxMnSave);
    return 1;
  }
  RememberedDialogs(p);
  // Byte 950 is shared by the spreadsheet's options and the DADiSP dialog's annotation choice.
  p.sheet.options = p.parameters.exportOptions;
  p.sheet.markChannel = p.parameters.markChannel;
  p.sheet.parameterFile = p.parameters.path;
  SavedView view = CurrentSavedView(p);
  ExportProgressBar progress(p, window);
  ExportJob base = ViewExportJob(p, view);
  base.progress = [&progress](std::uint64_t done, std::uint64_t rows) { progress.report(done, rows); };

  FileNameContext names = WindowFileNames(p);
  names.check.calibrationFromFile = base.calibrationFromFile;
  SaveAsDialogs dialogs;
  dialogs.names = &names;
  dialogs.sheet = &p.sheet;
  dialogs.cursorTime = [&p] { return CursorDateTimeText(p); };
  dialogs.dadispComment = [&p, window](ExportJob& job) {
    const int confirmed = ShowDadispCommentDialog(p, window, job.dadispComment);
    job.sheetOptions = p.parameters.exportOptions;  // its User Annotation choice names the series
    return confirmed;
  };
  dialogs.hardCopyComment = [window](ExportJob& job) {
    return ShowCommentDialog(window, job.hardCopyComment, 80, Text(kStrHardCopyCaption, "HCU Comment"),
                             Text(kStrHardCopyLabel, "HCU Comment =")) == ui::IDOK
               ? 1
               : 0;
  };

  SaveAsSurroundings around;
  around.programFolder = plat::ProgramFolder();
  around.iniPath = "ZODAROZ.INI";
  around.check = names.check;
  // The computation program runs with the window minimised; its messages go on meanwhile and
  // restoring it ends the wait.
  const OutsideProgramWait wait = WaitKeepingWindow(window);
  around.beforeWait = wait.before;
  around.afterWait = wait.after;
  around.keepWaiting = wait.keepWaiting;
  bool tookFile = false;
  around.beforeConvert = [&](ExportJob& job) {
    if (p.edition->beforeExport) {
      // The file as the edition reads it now: the range and the view a copy stores are taken
      // again from the window, which follows it.
      p.edition->beforeExport(p, window);
      view = CurrentSavedView(p);
      job.cursorSample = ComputeCursorOffset(p.display);
      job.markerSample = p.file.view.markerSample;
    }
    tookFile = CopiesFinishedFile(p.file, job.format);
    if (tookFile) {
      // A copy of the header and trailer must not meet a writer half-way.
      ReopenDataFile(p.file, kModeDenyWriteRead);
      if (p.file.accessMode != kModeDenyWriteRead) {
        tookFile = false;
        return false;
      }
    }
    SaveViewState(p);
    return true;
  };
  around.afterConvert = [&](const ExportJob&) {
    progress.close();
    if (tookFile) ReopenDataFileReadOnly(p.file);
    RestoreViewState(p, window);
    ui::InvalidateRect(window, nullptr, false);
  };
  const int result = DoSaveAs(window, p.file, base, dialogs, around);
  // At most one of the two dialogs ran: what the spreadsheet dialog chose is kept as well.
  if (p.parameters.exportOptions == base.sheetOptions) p.parameters.exportOptions = p.sheet.options;
  p.parameters.markChannel = static_cast<std::uint8_t>(p.sheet.markChannel);
  return result;
}

void NoteCommand(PlaybackProgram& p, ui::HWND window, bool commented) {
  if (!p.fileOpen) return;
  if (!p.note.open) {
    // The name is checked in the dialog: never the viewed file, an existing file only replaced.
    FileNameContext names = WindowFileNames(p);
    std::string path;
    if (GetDataFileName(window, Text(kStrNoteFileTitle, "Open Notepad File"), kRequestNotepad, FileKind::Notepad, path,
                        nullptr, names) != 1)
      return;
    if (ChooseNoteFile(p.note, path, window, true) != 0) return;
  }
  std::optional<std::string> comment;
  if (commented) {
    std::string text;
    if (ShowCommentDialog(window, text, static_cast<int>(kNoteCommentMax), Text(kStrNoteCaption, "Notepad Annotation"),
                          Text(kStrNoteLabel, "&Notepad Annotation =")) != ui::IDOK)
      return;
    comment = text;
  }
  const DisplayLayout& l = p.display.layout;
  const std::int64_t channels = std::max(1, l.channels);
  // In seconds: the line's writer turns them into milliseconds when the time option asks for it.
  const double interval = p.file.sampleInterval();
  NoteValues values;
  // Each time with the decimals of its unit: the cursor's from the start as the files count it
  // (seconds beside minutes and seconds), the one from the marker as the status line shows it.
  values.timeDecimals = p.timeFromStartDecimals;
  values.markerTimeDecimals = p.timeDecimals;
  const std::int64_t cursor = ComputeCursorOffset(p.display);
  // Both counted in recording order: a wrapping card ring's older part lies before the start.
  const std::int64_t cursorShift = ScanShift(p.file, cursor / channels);
  values.cursorSeconds = static_cast<double>(cursor / channels + cursorShift) * interval;
  if (p.timeMarkerOn) {
    const std::int64_t marker = p.file.view.markerSample;
    const std::int64_t shift = cursorShift - ScanShift(p.file, marker / channels);
    values.markerToCursorSeconds = static_cast<double>((cursor - marker) / channels + shift) * interval;
  }
  // Every displayed channel in channel order, whether a strip shows it or not (a card
  // recording's event-marker word is no channel to show).
  const int shown = static_cast<int>(EditionOf(p.file).displayChannels(p.file));
  for (int ch = 0; ch < shown; ++ch) {
    const int count = GetValueAtCursor(p, ch);
    values.channels.push_back(p.rawUnsigned ? RawUnsignedValue(count)
                                            : RawToEngineeringUnits(count, p.file.record(static_cast<unsigned>(ch))));
  }
  NoteOptions options;
  options.options = p.parameters.playbackOptions;
  options.delimiter = p.parameters.block[773];
  options.timeOptions = p.parameters.displayOptions;
  // "NOTE" in the mode field for a second (the timer's tick redraws the status line).
  const bool timer = ui::SetTimer(window, kNoteTimer, 1000) != 0;
  p.noteShown = timer;
  if (ui::DC* dc = ui::GetDC(window); dc && l.H > 0) {
    dc->selectFont(p.statusFont);
    dc->textOut(0, l.H, Text(kStrNoteShown, "NOTE"));
    ui::ReleaseDC(window, dc);
  }
  NotepadAnnotation(p.note, options, values, comment, window);
  if (!timer) DrawStatusText(p, window);
}

void CloseViewedNoteFile(PlaybackProgram& p) {
  NoteOptions options;
  options.options = p.parameters.playbackOptions;
  CloseNoteFile(p.note, options, p.mainWindow);
}

}  // namespace kx::pb
