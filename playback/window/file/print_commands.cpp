// The print commands of the window: options dialog, print dialog, capture and progress dialog.
#include "playback/window/file/print_commands.h"

#include <algorithm>
#include <array>
#include <span>
#include <filesystem>
#include <optional>

#include "platform/file.h"
#include "platform/folders.h"
#include "playback/file/recording_order_range.h"
#include "playback/file/message_boxes.h"
#include "playback/display/display_view.h"
#include "playback/display/grid_tiles.h"
#include "playback/marks/readout_text.h"
#include "playback/print/hard_copy.h"
#include "playback/print/hard_copy_text.h"
#include "playback/text/time_unit.h"
#include "playback/window/program/view_calls.h"
#include "playback/print/print_picture.h"
#include "playback/print/printer_errors.h"
#include "playback/window/program/mouse_handlers.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/program/window_strings.h"
#include "ui/draw/dib.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/host.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/print_dialog.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {
namespace {

constexpr int kFitFirst = kChoiceBestFit, kFitLast = kChoiceStretch;
constexpr int kLeftBar = 3110, kRightBar = 3111, kZoomLabel = 3112;
constexpr int kPrintingLine = 3301, kPrinterLine = 3302, kStatusLine = 3303;
constexpr ui::UINT kStrHardCopyCaption = 236, kStrHardCopyLabel = 237;

void RegisterTemplates() {
  if (ui::FindDialogTemplate("PRINTBOX")) return;
  ui::RegisterStrings({{kStrHardCopyCaption, "Hard Copy Comment"}, {kStrHardCopyLabel, "Hard Copy Comment ="}});
  const ui::DWORD tab = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};
  const ui::DWORD radio = tab | ui::BS_AUTORADIOBUTTON;
  const ui::DWORD check = tab | ui::BS_AUTOCHECKBOX;
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "PRINTBOX", "Print", ui::RECT{0, 0, 240, 150}, ui::DialogTemplate{}.style,
      {{kPrintWholeWindow, "Button", "Entire &Window", ui::RECT{8, 8, 230, 18}, radio | ui::WS_GROUP},
       {kPrintClientArea, "Button", "Window &Excluding Title and Menu Bars", ui::RECT{8, 20, 230, 30}, radio},
       {kPrintSelection, "Button", "&Graphic Selection Rectangle", ui::RECT{8, 32, 230, 42}, radio},
       {kPrintContinuous, "Button", "&Continuous From Cursor to Time Marker (TM)...", ui::RECT{8, 44, 230, 54}, radio},
       {kChoiceBestFit, "Button", "&Best Fit", ui::RECT{16, 62, 110, 72}, radio | ui::WS_GROUP},
       {kChoiceStretch, "Button", "Stretch to &Page", ui::RECT{116, 62, 230, 72}, radio},
       {kLeftBar, "Button", "TB&F on left", ui::RECT{16, 80, 110, 90}, check | ui::WS_GROUP},
       {kRightBar, "Button", "TB&R on right", ui::RECT{116, 80, 230, 90}, check},
       {kZoomLabel, "Static", "Time zoom factor =", ui::RECT{16, 96, 110, 106}, ui::WS_VISIBLE},
       {kPrintZoom, "Edit", "", ui::RECT{116, 94, 140, 106}, tab | ui::WS_BORDER},
       {ui::IDOK, "Button", "OK", ui::RECT{60, 124, 110, 138}, tab | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{130, 124, 180, 138}, tab}}});
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "PRINTING", "Printing", ui::RECT{0, 0, 200, 80}, ui::DialogTemplate{}.style,
      {{kPrintingLine, "Static", "", ui::RECT{8, 8, 192, 18}, ui::WS_VISIBLE},
       {kPrinterLine, "Static", "", ui::RECT{8, 20, 192, 30}, ui::WS_VISIBLE},
       {kStatusLine, "Static", "", ui::RECT{8, 32, 192, 42}, ui::WS_VISIBLE},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{75, 56, 125, 70}, ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP}}}});
}

// The hard-copy comment (at most 80 characters) in the comment dialog, where Ctrl+Q types the
// cursor's date and time: false when it was cancelled.
bool AskHardCopyComment(ui::HWND window, std::string& comment) {
  return ShowCommentDialog(window, comment, 80, ui::LoadStringText(kStrHardCopyCaption).value_or("Hard Copy Comment"),
                           ui::LoadStringText(kStrHardCopyLabel).value_or("Hard Copy Comment ="), false) == ui::IDOK;
}

bool HasSelection(const PlaybackProgram& p) {
  const ui::RECT& r = p.mouse.selection;
  return p.mouse.selectionShown && r.right > r.left && r.bottom > r.top;
}

void EnableKindOptions(ui::HWND d, int kind) {
  const bool continuous = kind == kPrintContinuous;
  for (int id : {kChoiceBestFit, kChoiceStretch}) ui::EnableWindow(ui::GetDlgItem(d, id), !continuous);
  for (int id : {kLeftBar, kRightBar, kZoomLabel, kPrintZoom}) ui::EnableWindow(ui::GetDlgItem(d, id), continuous);
}

// The picture the chosen kind prints, cut to the window's store; empty when there is none.
// The graphic selection (kind 3) prints `selection`.
ui::PackedDib CaptureWindowPicture(ui::HWND window, int kind, const std::optional<ui::RECT>& selection) {
  ui::Surface* store = ui::GetWindowSurface(window, false);
  if (!store || store->isEmpty()) return {};
  ui::Rect area = store->bounds();
  if (kind == 3) {
    if (!selection) return {};
    const ui::RECT s = *selection;
    area = {std::max(s.left, 0), std::max(s.top, 0), std::min(s.right, store->width()),
            std::min(s.bottom, store->height())};
  }
  if (area.isEmpty()) return {};
  ui::Surface part = ui::Surface::colour(area.width(), area.height());
  for (int y = 0; y < area.height(); ++y)
    std::copy_n(store->row32(area.top + y) + area.left, area.width(), part.row32(y));
  return ui::DibFromBitmap(part);
}

// The file a print to a file is first offered: the data file's name with ".pdf", in the data
// file's folder when that can be written to, else in the temporary folder.
std::string PrintFileOffer(const PlaybackProgram& p) {
  if (p.currentName.empty()) return {};
  const std::filesystem::path data(p.currentName);
  std::string folder = data.has_parent_path() ? data.parent_path().string() : plat::CurrentFolder();
  const plat::DWORD attributes = plat::GetFileAttributes(folder);
  const bool writable = attributes != plat::INVALID_FILE_ATTRIBUTES &&
                        (attributes & plat::FILE_ATTRIBUTE_DIRECTORY) && !(attributes & plat::FILE_ATTRIBUTE_READONLY);
  if (!writable) folder = plat::TempFolder();
  return (std::filesystem::path(folder) / (data.stem().string() + ".pdf")).string();
}

// The print dialog returning a printer context; the chosen printer is kept for the next time.
std::shared_ptr<ui::PrinterDC> GetPrinterDC(PlaybackProgram& p, ui::HWND window) {
  ui::PRINTDLG pd;
  pd.hwndOwner = window;
  pd.hDevMode = p.printerSetup;
  pd.Flags = ui::PD_RETURNDC | ui::PD_NOSELECTION | ui::PD_NOPAGENUMS | ui::PD_COLLATE;
  pd.outputFile = PrintFileOffer(p);
  if (!ui::PrintDlg(&pd)) return nullptr;
  p.printerSetup = pd.hDevMode;
  return pd.hDC;
}

void ReportPrinterError(ui::HWND window, int code, int systemError, const std::string& outputFile = {}) {
  ui::MessageBox(window, PrinterErrorText(code, systemError, outputFile), kPlaybackCaption,
                 ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

}  // namespace

bool RunPrintOptionsDialog(PlaybackProgram& p, ui::HWND window) {
  RegisterTemplates();
  PrintOptions& o = p.printOptions;
  const bool marker = p.timeMarkerOn;
  const bool selection = HasSelection(p);
  const ui::INT_PTR result = ui::DialogBox("PRINTBOX", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      const int shown = ShownPrintKind(o.kind, marker, selection);
      const PrintDialogEnabling e = PrintDialogEnablings(shown, marker, selection);
      ui::CheckRadioButton(d, kPrintWholeWindow, kPrintContinuous, shown);
      ui::EnableWindow(ui::GetDlgItem(d, kPrintSelection), e.selection);
      ui::EnableWindow(ui::GetDlgItem(d, kPrintContinuous), e.continuous);
      ui::CheckRadioButton(d, kFitFirst, kFitLast, o.fit);
      ui::CheckDlgButton(d, kLeftBar, o.leftBar);
      ui::CheckDlgButton(d, kRightBar, o.rightBar);
      ui::SendDlgItemMessage(d, kPrintZoom, ui::EM_LIMITTEXT, 2, 0);
      ui::SetDlgItemInt(d, kPrintZoom, static_cast<ui::UINT>(o.zoom), ui::FALSE);
      EnableKindOptions(d, shown);
      ui::SetFocus(ui::GetDlgItem(d, ui::IDOK));
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    const int id = ui::LOWORD(w);
    if (id >= kPrintWholeWindow && id <= kPrintContinuous) {
      EnableKindOptions(d, id);
      return ui::TRUE;
    }
    if (id == ui::IDCANCEL) {
      ui::EndDialog(d, 0);
      return ui::TRUE;
    }
    if (id != ui::IDOK) return ui::FALSE;
    for (int k = kPrintWholeWindow; k <= kPrintContinuous; ++k)
      if (ui::IsDlgButtonChecked(d, k)) o.kind = k;
    o.fit = ui::IsDlgButtonChecked(d, kChoiceStretch) ? kChoiceStretch : kChoiceBestFit;
    o.leftBar = ui::IsDlgButtonChecked(d, kLeftBar) != 0;
    o.rightBar = ui::IsDlgButtonChecked(d, kRightBar) != 0;
    const std::optional<int> zoom = ParseZoomFactor(ui::GetDlgItemText(d, kPrintZoom));
    if (!zoom) {
      ui::MessageBox(d, kInvalidValueText, kPlaybackCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
      ui::SetFocus(ui::GetDlgItem(d, kPrintZoom));
      return ui::TRUE;
    }
    o.zoom = *zoom;
    ui::EndDialog(d, 1);
    return ui::TRUE;
  });
  return result == 1;
}

namespace {

// Runs `print` with the progress dialog wired to the window; errors are shown as boxes.
// A close that arrives meanwhile waits for the print's end (the window procedure keeps it), and
// so does a quit taken from the queue by the abort check: both are posted again afterwards.
void RunWithProgress(PlaybackProgram& p, ui::HWND window, const std::shared_ptr<ui::PrinterDC>& printer,
                     const std::function<int(PrintProgress&, int*)>& print) {
  // The progress dialog: Cancel sets the flag, gives the window back and ends the dialog.
  bool cancelled = false;
  ui::HWND progressDialog = 0;
  const std::string device = printer->setup().deviceName;
  const std::string port = printer->setup().portName == device ? "net:" : printer->setup().portName;
  PrintProgress progress;
  progress.enableOwner = [&](bool on) { if (!cancelled) ui::EnableWindow(window, on); };
  progress.open = [&](const std::string& line) {
    progressDialog = ui::CreateDialogParam("PRINTING", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM, ui::LPARAM) -> ui::INT_PTR {
      if (msg == ui::WM_INITDIALOG) {
        ui::SetDlgItemText(d, kPrinterLine, "on " + device + " on " + port);
        ui::SetFocus(ui::GetDlgItem(d, ui::IDCANCEL));
        return ui::FALSE;
      }
      if (msg != ui::WM_COMMAND) return ui::FALSE;
      cancelled = true;
      ui::EnableWindow(window, ui::TRUE);
      ui::DestroyWindow(d);
      progressDialog = 0;
      return ui::TRUE;
    }, 0);
    if (progressDialog) ui::SetDlgItemText(progressDialog, kPrintingLine, line);
  };
  progress.status = [&](const std::string& text) {
    if (progressDialog) ui::SetDlgItemText(progressDialog, kStatusLine, text);
  };
  progress.close = [&] {
    if (progressDialog) ui::DestroyWindow(progressDialog);
    progressDialog = 0;
  };
  std::optional<int> quit;
  progress.cancelled = [&] {
    // The abort check: waiting messages are handled (painting, the Cancel button) first.
    ui::MSG m;
    while (!cancelled && !quit && ui::PeekMessage(&m, 0, 0, 0, ui::PM_REMOVE)) {
      if (m.message == ui::WM_QUIT) {
        quit = static_cast<int>(m.wParam);
        break;
      }
      if (progressDialog && ui::IsDialogMessage(progressDialog, &m)) continue;
      ui::TranslateMessage(&m);
      ui::DispatchMessage(&m);
    }
    return cancelled;
  };
  int systemError = 0;
  p.printing = true;
  const int code = print(progress, &systemError);
  p.printing = false;
  if (code != kPrintOk) {
    ReportPrinterError(window, code, systemError, printer->setup().portName == ui::kFilePort ? device : std::string());
  }
  if (quit) ui::PostQuitMessage(*quit);
  if (p.closeAfterPrint) {
    p.closeAfterPrint = false;
    ui::PostMessage(window, ui::WM_CLOSE, 0, 0);
  }
}

// A printed channel's header fields and print scaling; `channel` is the record's index (N for
// the transform channel in strip 2).
HardCopyChannel PrintedChannel(const PlaybackProgram& p, int channel, bool transform) {
  const ChannelRecord r = p.file.record(static_cast<unsigned>(channel));
  HardCopyChannel ch;
  ch.number = transform ? 0 : channel + 1;
  const HardCopyScaleTexts scales = FormatHardCopyScales(r);
  ch.bottom = scales.bottom;
  ch.baseline = scales.baseline;
  ch.top = scales.top;
  ch.unit = std::string(unitTagText(r));
  std::array<char, 40> note{};
  const auto* block = reinterpret_cast<const std::uint8_t*>(p.file.annotationText.data());
  const int length = GetUserAnnotation(std::span<const std::uint8_t>(block, p.file.annotationText.size()), channel,
                                       static_cast<int>(p.file.N), p.file.field<std::uint8_t>(27), note);
  ch.annotation.assign(note.data(), std::size_t(std::clamp(length, 0, 40)));
  ch.displayScale = r.displayScale;
  // The baseline without the display's half-division term for odd strip heights: the print adds
  // its own for an odd band width.
  ch.displayOffset = RoundFloat(double{r.displayOffset} * 32768);
  return ch;
}

// The continuous hard copy from the cursor to the time marker.
void PrintContinuous(PlaybackProgram& p, ui::HWND window, const std::string& documentName) {
  const std::shared_ptr<ui::PrinterDC> printer = GetPrinterDC(p, window);
  if (!printer) {
    ReportPrinterError(window, kPrintNoPrinter, 0);
    return;
  }
  const HardCopyJob job = BuildHardCopyJob(p);
  // The print reads with the display's stepper: its state is put back afterwards, and the time
  // marker's flags stay out of the printed traces meanwhile.
  SaveViewState(p);
  if (p.stepper) p.stepper->state().timeMarkerOn = false;
  RunWithProgress(p, window, printer, [&](PrintProgress& progress, int* systemError) {
    return PrintHardCopy(printer.get(), job, documentName, progress, nullptr, systemError);
  });
  RestoreViewState(p, window);
}

}  // namespace

HardCopyJob BuildHardCopyJob(PlaybackProgram& p) {
  PlaybackDisplay& d = p.display;
  const int n = std::max(1, int(p.file.N));
  const int k = std::max(1, d.layout.K);
  HardCopyJob job;
  job.layout.channelsPerScan = n;
  job.layout.leftBar = p.printOptions.leftBar;
  job.layout.rightBar = p.printOptions.rightBar;
  job.layout.zoom = p.printOptions.zoom;
  std::vector<int> rings;  // each printed channel's column position (N for the transform)
  for (int slot = 0; slot < d.strips.slots; ++slot) {
    const int c = d.strips.slotChannel[std::size_t(slot)];
    const bool transform = slot == 1 && !d.strips.slotEmpty(slot) && c >= n;
    if (!transform && (c < 0 || c >= n)) continue;  // empty slots
    const int record = transform ? n : c;
    if (std::size_t(record) >= p.file.R) continue;
    job.channels.push_back(PrintedChannel(p, record, transform));
    rings.push_back(record);
  }
  // One scan group per display column from the cursor's to the time marker's.
  const ScanRange range = RecordingOrderScans(p.file, ComputeCursorOffset(d), p.file.view.markerSample, k);
  job.startWord = range.first * n;
  job.totalWords = range.scans() / k * n;
  job.fileName = std::filesystem::path(p.currentName).filename().string();
  job.stopTime = FormatDateTime(p.file.field<std::uint32_t>(40));
  job.comment = p.hardCopyComment;
  job.compression = k;
  const std::uint8_t options = p.file.parameterDisplayOptions;
  job.minutes = (options & 0x10) != 0;
  job.timePerWord = p.file.sampleInterval() / n * (TimesFromStartInMilliseconds(options) ? 1000 : 1);
  job.timeDecimals = p.timeFromStartDecimals;
  job.scansAfterStart = [&file = p.file](std::int64_t scan) {
    return EditionOf(file).ScansAfterStart(file, StoredScan(file, scan));
  };
  job.grid = d.grid.grid;
  job.marksShown = d.marksShown;
  const std::int64_t firstScan = range.first;
  // A range round the end of a ring's data: the scans of the group that holds that end are read
  // up to it and on from scan 0.
  const std::int64_t ringScans =
      RingWordsBetween(p.file, ComputeCursorOffset(d), p.file.view.markerSample) != 0 ? std::int64_t(p.file.totalScans()) : 0;
  job.extents = [&d, &file = p.file, n, k, firstScan, ringScans, rings](std::int64_t group,
                                                                        std::vector<std::pair<int, int>>& e) {
    std::vector<std::int16_t> maxima(std::size_t(n + 1)), minima(maxima.size());
    if (!d.source) return;
    const std::int64_t first = StoredScan(file, firstScan + group * k);
    const int beforeEnd = ringScans > 0 && first + k > ringScans ? int(ringScans - first) : k;
    if (!d.source->ReadColumn(first, beforeEnd, maxima, minima)) return;
    if (beforeEnd < k) {
      std::vector<std::int16_t> moreMaxima(maxima.size()), moreMinima(maxima.size());
      if (!d.source->ReadColumn(0, k - beforeEnd, moreMaxima, moreMinima)) return;
      for (std::size_t i = 0; i < maxima.size(); ++i) {
        if (moreMaxima[i] == kNoDataSample) continue;
        const bool none = maxima[i] == kNoDataSample;
        maxima[i] = none ? moreMaxima[i] : std::max(maxima[i], moreMaxima[i]);
        minima[i] = none ? moreMinima[i] : std::min(minima[i], moreMinima[i]);
      }
    }
    for (std::size_t i = 0; i < rings.size() && i < e.size(); ++i) {
      const std::size_t r = std::size_t(rings[i]);
      if (r < maxima.size()) e[i] = {minima[r], maxima[r]};
    }
  };
  return job;
}

void PrintCommand(PlaybackProgram& p, ui::HWND window) {
  if (!RunPrintOptionsDialog(p, window)) return;
  const int kind = p.printOptions.kind;
  const std::string documentName = std::filesystem::path(p.currentName).filename().string();
  if (kind == kPrintContinuous) {
    if (AskHardCopyComment(window, p.hardCopyComment)) PrintContinuous(p, window, documentName);
    return;
  }
  // The graphic selection's inverted frame leaves the screen before the window is painted
  // afresh: the paint wipes the frame, and taking it off after the paint would draw it back,
  // into the picture and onto the screen with the selection forgotten. A selection kept over
  // the other pictures gets its frame back after the paint.
  std::optional<ui::RECT> selection;
  if (kind == kPrintSelection && HasSelection(p)) {
    selection = p.mouse.selection;
    ClearSelection(p, window);
  }
  ui::InvalidateRect(window, nullptr, false);
  ui::UpdateWindow(window);
  RedrawSelectionFrame(p, window);
  const ui::PackedDib picture = CaptureWindowPicture(window, kind - 3101, selection);
  if (picture.empty()) {
    ReportPrinterError(window, kPrintTooLarge, 0);
    return;
  }
  const std::shared_ptr<ui::PrinterDC> printer = GetPrinterDC(p, window);
  if (!printer) {
    ReportPrinterError(window, kPrintNoPrinter, 0);
    return;
  }
  const int fit = p.printOptions.fit - 3106;
  RunWithProgress(p, window, printer, [&](PrintProgress& progress, int* systemError) {
    return PrintDib(printer.get(), &picture, fit, 0, 0, documentName, progress, systemError);
  });
}

void PrintSetupCommand(PlaybackProgram& p, ui::HWND window) {
  ui::PRINTDLG pd;
  pd.hwndOwner = window;
  pd.hDevMode = p.printerSetup;
  pd.Flags = ui::PD_PRINTSETUP;
  if (ui::PrintDlg(&pd)) p.printerSetup = pd.hDevMode;
}

}  // namespace kx::pb
