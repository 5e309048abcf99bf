// The save questions and the comment dialogs.
#include "playback/window/file/save_prompts.h"

#include <algorithm>
#include <cstring>

#include "playback/display/display_rings.h"
#include "playback/export/export_dialogs.h"
#include "playback/export/parameter_bytes.h"
#include "playback/file/file_access.h"
#include "playback/file/time_positions.h"
#include "playback/marks/readout_text.h"
#include "playback/save/data_file_save.h"
#include "playback/window/file/saved_view.h"
#include "playback/window/xy/xy_pane.h"
#include "ui/base/codepage.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb {

namespace {

constexpr int kDoYouWant = 106;
constexpr std::uint64_t kExportOptionsOffset = 950;
constexpr int kDadispLength = 80;
constexpr char kCommentPrefix[] = "COMMENT ";

void RegisterTemplates() {
  if (ui::FindDialogTemplate("SWFILEBOX")) return;
  const ui::DWORD button = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};
  const char* caption = "Saving changes to current file header";
  const auto saveBox = [&](const char* name, const char* all, const char* cal, const char* none) {
    ui::RegisterDialogTemplate(ui::DialogTemplate{
        name, caption, ui::RECT{0, 0, 200, 110}, ui::DialogTemplate{}.style,
        {{kDoYouWant, "Static", "Do you want to:", ui::RECT{10, 6, 190, 16}, ui::WS_VISIBLE},
         {kSaveAll, "Button", all, ui::RECT{40, 20, 160, 34}, button | ui::BS_DEFPUSHBUTTON},
         {kSaveCalibration, "Button", cal, ui::RECT{40, 40, 160, 54}, button},
         {kNoSave, "Button", none, ui::RECT{40, 60, 160, 74}, button},
         {ui::IDCANCEL, "Button", "Cancel", ui::RECT{40, 84, 160, 98}, button}}});
  };
  saveBox("SWFILEBOX", "&Save All...", "Save &Calibration...", "&Proceed with No Save...");
  saveBox("EXITSVBOX", "&Save All", "Save &Calibration", "&Exit with No Save");
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "COMMENTBOX", "", ui::RECT{0, 0, 320, 60}, ui::DialogTemplate{}.style,
      {{kCommentPrompt, "Static", "", ui::RECT{6, 6, 314, 16}, ui::WS_VISIBLE},
       {kCommentEdit, "Edit", "", ui::RECT{6, 20, 314, 32}, button | ui::WS_BORDER | ui::ES_AUTOHSCROLL},
       {ui::IDOK, "Button", "OK", ui::RECT{200, 40, 250, 54}, button | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{256, 40, 306, 54}, button}}});
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "DADISPBOX", "DADiSP Comment", ui::RECT{0, 0, 320, 60}, ui::DialogTemplate{}.style,
      {{kCommentPrompt, "Static", "DADiSP Comment = ", ui::RECT{6, 6, 314, 16}, ui::WS_VISIBLE},
       {kCommentEdit, "Edit", "", ui::RECT{6, 20, 314, 32}, button | ui::WS_BORDER | ui::ES_AUTOHSCROLL},
       {ui::IDOK, "Button", "OK", ui::RECT{150, 40, 200, 54}, button | ui::BS_DEFPUSHBUTTON},
       {kUserAnnotation, "Button", "User Annotation", ui::RECT{6, 40, 140, 54}, button | ui::BS_AUTOCHECKBOX},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{256, 40, 306, 54}, button}}});
}

// The comment edit limited to `limit` characters, typing the cursor's date and time on Ctrl+Q,
// and focused.
void PrepareCommentEdit(ui::HWND d, int limit) {
  ui::SendDlgItemMessage(d, kCommentEdit, ui::EM_LIMITTEXT, static_cast<ui::WPARAM>(limit), 0);
  SubclassCommentField(ui::GetDlgItem(d, kCommentEdit), [] { return CursorDateTimeText(Playback()); });
  ui::SetFocus(ui::GetDlgItem(d, kCommentEdit));
}

// The typed comment, at most `limit` characters.
std::string TypedComment(ui::HWND d, int limit) {
  std::string typed = ui::GetDlgItemText(d, kCommentEdit);
  if (typed.size() > static_cast<std::size_t>(limit)) typed.resize(static_cast<std::size_t>(limit));
  return typed;
}

// OK runs `take` and ends the dialog with IDOK, Cancel ends it with 0; 1 when it was either.
template <class Take>
ui::INT_PTR OkOrCancel(ui::HWND d, ui::WPARAM w, Take take) {
  const int id = static_cast<int>(w & 0xFFFF);
  if (id == ui::IDOK) take();
  if (id != ui::IDOK && id != ui::IDCANCEL) return 0;
  ui::EndDialog(d, id == ui::IDOK ? ui::IDOK : 0);
  return 1;
}

// The calibration part of a channel record: slope, intercept and unit tag.
constexpr std::size_t kCalibrationAt = 8, kCalibrationBytes = 22;

// A current-layout file of the standard edition keeps its calibration in its channel records.
bool CalibrationInRecords(const PlaybackProgram& p) { return p.fileOpen && !p.edition->save && p.file.newHeader; }

std::uint8_t* ImageCalibration(PlaybackProgram& p, unsigned channel) {
  const std::size_t at = DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * std::size_t{channel} + kCalibrationAt;
  return at + kCalibrationBytes <= p.file.image.size() ? p.file.image.data() + at : nullptr;
}

// Before a save writes this window's records: a channel whose calibration the user did not change
// here takes the one the file holds now, which another window showing the file may have saved.
// The calibrator points of such a channel belonged to the calibration replaced.
void TakeCalibrationSavedElsewhere(PlaybackProgram& p) {
  const std::vector<std::uint8_t>& known = p.calibration.fileCalibration;
  if (!CalibrationInRecords(p) || known.empty()) return;
  OpenFileState& f = p.file;
  const std::uint64_t tableOffset = f.image[4], recordSize = f.image[5];
  HeldForAccess held(f);
  for (unsigned i = 0; i < f.N && kCalibrationBytes * (i + 1) <= known.size(); ++i) {
    std::uint8_t* mine = ImageCalibration(p, i);
    const std::uint8_t* read = known.data() + kCalibrationBytes * i;
    if (!mine || std::memcmp(mine, read, kCalibrationBytes) != 0) continue;  // the user's change here
    std::uint8_t now[kCalibrationBytes];
    if (ReadAt(f.fileHandle, tableOffset + recordSize * i + kCalibrationAt, now, sizeof now) != sizeof now) return;
    if (std::memcmp(now, read, sizeof now) == 0) continue;
    std::memcpy(mine, now, sizeof now);
    if (i < p.calibration.points.size()) p.calibration.points[i].forgetPoints();
  }
}

// The header bytes of KeptSettings and the bits of each that count: the screen format (24-26),
// the display options without the Scroll Lock bit (64), grids, annotation, readouts and column
// method (65), palette, time field and units per division without the reading direction (67), the
// strips' channels (68-99), the live and marker readout modes and the spectrum's readout kind
// (100-101), its window type (103) and the lower pane's size (108).
struct SettingBits {
  std::size_t offset;
  std::uint8_t mask;
};
constexpr SettingBits kHeaderSettings[] = {{24, 0xFF}, {25, 0xFF}, {26, 0xFF}, {64, 0xBF}, {65, 0xFF},
                                           {67, 0xBF}, {101, 0xBC}, {103, 0xC0}, {108, 0x3F}};
constexpr std::size_t kStripChannelsAt = 68, kStripChannelBytes = 32;
// The part of a channel record Save Calibration writes: display scale and offset, slope,
// intercept, tag.
constexpr std::size_t kWrittenRecordBytes = 30;
// The part File Save writes besides: the digital inversion mask (byte 33) and the input-type word
// whose plot bits Analog Plot and Digital Plot set (bytes 34-35).
constexpr std::size_t kPlotBytesAt = 33, kPlotBytes = 3;

// Where channel `i`'s record lies in KeptSettings.
std::size_t KeptRecordAt(unsigned i) {
  return std::size(kHeaderSettings) + kStripChannelBytes + kWrittenRecordBytes * std::size_t{i};
}

// After Save Cal wrote the records of a current header, the file holds their part of
// KeptSettings as the window has it now.
void RememberRecordsInFile(PlaybackProgram& p) {
  std::vector<std::uint8_t>& known = p.settingsInFile;
  const std::vector<std::uint8_t> now = KeptSettings(p);
  const std::size_t from = KeptRecordAt(0), to = KeptRecordAt(p.file.N);
  if (to <= known.size() && to <= now.size())
    std::copy(now.begin() + static_cast<std::ptrdiff_t>(from), now.begin() + static_cast<std::ptrdiff_t>(to),
              known.begin() + static_cast<std::ptrdiff_t>(from));
}

// A recording still being written gets a header of its writer's anew when it is closed: what a
// save stored in it before does not stay there.
bool KeepsWhatIsSaved(const PlaybackProgram& p) { return p.fileOpen && !EditionOf(p.file).stillBeingWritten(p.file); }

}  // namespace

std::vector<std::uint8_t> KeptSettings(PlaybackProgram& p) {
  std::vector<std::uint8_t> kept;
  if (!p.fileOpen) return kept;
  const std::vector<std::uint8_t> image = ImageWithView(p.file, CurrentSavedView(p));
  if (image.size() < DATA_FILE_HEADER_BYTES) return kept;
  // The bits of byte 65 the edition keeps for the recording (a card recording's state) are the
  // instrument's, not the user's.
  const std::uint8_t recordingBits = EditionOf(p.file).keptDisplayBits65(p.file);
  for (const SettingBits& b : kHeaderSettings) {
    kept.push_back(image[b.offset] & b.mask & (b.offset == 65 ? ~recordingBits : 0xFF));
  }
  kept.insert(kept.end(), image.begin() + kStripChannelsAt, image.begin() + kStripChannelsAt + kStripChannelBytes);
  for (unsigned i = 0; i < p.file.N; ++i) {
    const std::size_t at = DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * std::size_t{i};
    if (at + kWrittenRecordBytes > image.size()) break;
    kept.insert(kept.end(), image.begin() + static_cast<std::ptrdiff_t>(at),
                image.begin() + static_cast<std::ptrdiff_t>(at + kWrittenRecordBytes));
  }
  // After every record's calibration part, so that Save Calibration leaves these as they were.
  for (unsigned i = 0; i < p.file.N; ++i) {
    const std::size_t at = DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * std::size_t{i} + kPlotBytesAt;
    if (at + kPlotBytes > image.size()) break;
    kept.insert(kept.end(), image.begin() + static_cast<std::ptrdiff_t>(at),
                image.begin() + static_cast<std::ptrdiff_t>(at + kPlotBytes));
  }
  return kept;
}

void RememberSettingsInFile(PlaybackProgram& p) { p.settingsInFile = KeptSettings(p); }

bool SettingsChangedSinceSave(PlaybackProgram& p) { return p.fileOpen && KeptSettings(p) != p.settingsInFile; }

void RememberFileCalibration(PlaybackProgram& p) {
  std::vector<std::uint8_t>& known = p.calibration.fileCalibration;
  known.clear();
  if (!CalibrationInRecords(p)) return;
  for (unsigned i = 0; i < p.file.N; ++i) {
    const std::uint8_t* bytes = ImageCalibration(p, i);
    if (!bytes) break;
    known.insert(known.end(), bytes, bytes + kCalibrationBytes);
  }
}

std::string CursorDateTimeText(PlaybackProgram& p) {
  if (!p.fileOpen || !p.positions) return {};
  TimeTextOptions o;
  o.fractionalSeconds = (p.parameters.displayOptions & 0x80) != 0 && p.edition->fractionalSecondTexts;
  // In XY mode the sample under the crosshair, else the cursor's.
  const std::int64_t sample =
      XyPaneActive(p) ? ScanOfColumn(p.display.layout, XyCrosshairColumn(p)) * std::max(1, p.display.layout.channels)
                      : ComputeCursorOffset(p.display);
  const std::string text = FormatSampleTimeText(o, EditionSampleTime(p.file, *p.positions, sample));
  return text.size() > 3 ? text.substr(3) : std::string();
}

int SaveViewedFile(PlaybackProgram& p) {
  if (!p.fileOpen) return 0;
  if (p.edition->save) {
    const int result = p.edition->save(p);
    if (result == 0 && KeepsWhatIsSaved(p)) RememberSettingsInFile(p);
    return result;
  }
  const SavedView view = CurrentSavedView(p);
  SaveContext context;
  context.view = &view;
  context.positions = p.positions.get();
  context.olderRateValue = p.olderRate.rateValue;
  context.olderRateFromDecadeCode = p.olderRate.fromDecadeCode;
  TakeCalibrationSavedElsewhere(p);
  const int result = SaveDataFile(p.file, context);
  if (result == 0) {
    RememberFileCalibration(p);
    if (KeepsWhatIsSaved(p)) RememberSettingsInFile(p);
  }
  return result;
}

int SaveViewedCalibration(PlaybackProgram& p) {
  if (!p.fileOpen) return 0;
  TakeCalibrationSavedElsewhere(p);
  // A current header's records are written only when the calibration was changed (an older
  // header's calibration file holds no display scales).
  const bool records = p.calibration.calibrationChanged && p.file.newHeader;
  const int result = SaveCalibration(p.file, p.calibration, p.file.calibrationFileName, CalibrationView{});
  if (result != 0) RememberFileCalibration(p);
  if (result != 0 && records && KeepsWhatIsSaved(p)) RememberRecordsInFile(p);
  return result;
}

int AskToSaveChanges(PlaybackProgram& p, ui::HWND window, SavePrompt prompt, int mode) {
  RegisterTemplates();
  const char* name = prompt == SavePrompt::exit ? "EXITSVBOX" : "SWFILEBOX";
  const ui::INT_PTR result = ui::DialogBox(name, window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      ui::EnableWindow(ui::GetDlgItem(d, kSaveCalibration), p.calibration.calibrationChanged || mode == 1);
      ui::EnableWindow(ui::GetDlgItem(d, kNoSave), mode == 0);
      return 1;
    }
    if (msg != ui::WM_COMMAND) return 0;
    switch (static_cast<int>(w & 0xFFFF)) {
      case kSaveAll: ui::EndDialog(d, SaveViewedFile(p) == 0 ? 1 : 0); return 1;
      case kSaveCalibration: ui::EndDialog(d, SaveViewedCalibration(p) != 0 ? 1 : 0); return 1;
      case kNoSave: ui::EndDialog(d, 1); return 1;
      case ui::IDCANCEL: ui::EndDialog(d, 0); return 1;
      default: return 0;
    }
  });
  return result > 0 ? 1 : 0;
}

int ShowCommentDialog(ui::HWND owner, std::string& text, std::size_t limitChars, const std::string& caption,
                      const std::string& label, bool toOem) {
  RegisterTemplates();
  const int limit = static_cast<int>(std::min<std::size_t>(limitChars, 0x7FFF));
  const ui::INT_PTR result = ui::DialogBox("COMMENTBOX", owner, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      ui::SetWindowText(d, caption);
      ui::SetDlgItemText(d, kCommentPrompt, label);
      PrepareCommentEdit(d, limit);
      return 0;
    }
    if (msg != ui::WM_COMMAND) return 0;
    return OkOrCancel(d, w, [&] {
      const std::string typed = TypedComment(d, limit);
      text = toOem ? ui::ansiToOem(typed) : typed;
    });
  });
  return result == ui::IDOK ? ui::IDOK : 0;
}

int ShowDadispCommentDialog(PlaybackProgram& p, ui::HWND owner, std::string& comment) {
  RegisterTemplates();
  std::uint8_t& options = p.parameters.exportOptions;
  const ui::INT_PTR result = ui::DialogBox("DADISPBOX", owner, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      comment = kCommentPrefix;
      ui::CheckDlgButton(d, kUserAnnotation, (options & 0x04) ? ui::BST_CHECKED : ui::BST_UNCHECKED);
      PrepareCommentEdit(d, kDadispLength);
      return 0;
    }
    if (msg != ui::WM_COMMAND) return 0;
    return OkOrCancel(d, w, [&] {
      comment = std::string(kCommentPrefix) + ui::ansiToOem(TypedComment(d, kDadispLength));
      const bool checked = ui::IsDlgButtonChecked(d, kUserAnnotation) == ui::BST_CHECKED;
      if (checked != ((options & 0x04) != 0)) {
        options ^= 0x04;
        const std::uint8_t stored = options ^ 3;
        WriteParameterBytes(owner, p.parameters.path, kExportOptionsOffset, &stored, 1);
      }
    });
  });
  return result == ui::IDOK ? ui::IDOK : 0;
}

}  // namespace kx::pb
