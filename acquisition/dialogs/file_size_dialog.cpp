// FILESIZEBOX (see file_size_dialog.h).
#include "acquisition/dialogs/file_size_dialog.h"

#include <filesystem>
#include <system_error>

#include "acquisition/control/rate_rules.h"
#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/dialogs/file_size_rules.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/messages/message_boxes.h"

namespace kx::acq {
namespace {

using namespace ui;

// Asks for the size of a data file and keeps the size and time fields in step. working_ holds the
// size in bytes; Sync finds the edited field by comparing it with the text last displayed, updates
// working_ and rewrites the other field. proc calls Sync when a field loses the focus and may hold
// the complaint back until the other field is entered. ok runs Sync once more, checks the disk
// space and then stores the size in the program state.
void RegisterTemplate() {
  RegisterTemplateOnce({"FILESIZEBOX", "File Size", RECT{0, 0, 200, 92}, kDialogStyle,
                        {{kFileSizeLabel, "Static", "File &Size in KiloBytes =", RECT{8, 10, 130, 20}, WS_VISIBLE, 0},
                         {kFileSizeEdit, "Edit", "", RECT{134, 8, 192, 20}, kEditStyle, 7},
                         {kFileSizeRateText, "Static", "", RECT{8, 28, 192, 38}, WS_VISIBLE, 0},
                         {-1, "Static", "Recording &Time [hours:min:]sec =", RECT{8, 44, 130, 54}, WS_VISIBLE, 0},
                         {kFileSizeTimeEdit, "Edit", "", RECT{134, 42, 192, 54}, kEditStyle, 11},
                         {IDOK, "Button", "OK", RECT{40, 70, 90, 84}, kTabStop | BS_DEFPUSHBUTTON, 0},
                         {IDCANCEL, "Button", "Cancel", RECT{110, 70, 160, 84}, kTabStop, 0}}});
}

class FileSizeDialog {
 public:
  FileSizeDialog(ProgramState& s, const FileSizeSetup& setup) : s_(s), setup_(setup) {
    ctx_.totalRate = setup.totalRate;
    // The time shown and the smallest size count the header the file really gets: a time typed
    // is then the time the file holds, and a size accepted holds at least one scan.
    ctx_.headerBytes = setup.appendMode            ? 0
                       : setup.newFileHeaderBytes ? setup.newFileHeaderBytes
                                                  : NewFileHeaderBytes(s.enabledCount());
    // When appending, the size asked for is what is added, so the bytes already in the file reduce
    // the largest size allowed.
    ctx_.dataInFile = setup.appendMode ? setup.dataInFile : 0;
    reserve_ = setup.appendMode ? 8 : AnnotationReserve(setup.annotationLengths);
  }

  INT_PTR proc(HWND d, UINT msg, WPARAM wParam) {
    if (msg == WM_INITDIALOG) {
      init(d);
      // FALSE tells the dialog manager to keep the focus that init has placed in the size field.
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    const unsigned code = HIWORD(wParam);
    if (id == IDOK) {
      ok(d);
      return TRUE;
    }
    if (id == IDCANCEL) {
      EndDialog(d, 0);
      return TRUE;
    }
    // Warning boxes and SetFocus cause focus notifications of their own. Without this test they
    // would run Sync again and could stack a second warning on the first.
    if (reporting_) return FALSE;
    if (id == kFileSizeEdit && code == EN_KILLFOCUS) {
      // The result is only noted here and reported when the time field takes the focus, so going
      // from a size that is too large straight to Cancel shows no warning.
      sizeTooLarge_ = Sync(d) == 1;
    } else if (id == kFileSizeTimeEdit && code == EN_KILLFOCUS) {
      const int r = Sync(d);
      if (r == 1) report(d, [&] { tooLarge(d); });
      badTime_ = r == -1;
    } else if (id == kFileSizeTimeEdit && code == EN_SETFOCUS && sizeTooLarge_) {
      sizeTooLarge_ = false;
      report(d, [&] { tooLarge(d); });
    } else if (id == kFileSizeEdit && code == EN_SETFOCUS && badTime_) {
      badTime_ = false;
      report(d, [&] { badTime(d); });
    }
    return FALSE;
  }

 private:
  void init(HWND d) {
    if (setup_.appendMode) SetDlgItemText(d, kFileSizeLabel, LoadProgramText(d, dialog_text::kAdditionalSize));
    working_ = s_.parameterFile.defaultFileSize;
    // Rounds to the nearest kilobyte: 1500 bytes show as 1 and 1600 as 2. working_ keeps the exact
    // bytes for as long as the field is not edited.
    SetDlgItemText(d, kFileSizeEdit, std::to_string((working_ + 512) / 1024));
    // Read back from the control, so that Sync later compares the field with exactly what the
    // control returns.
    sizeText_ = GetDlgItemText(d, kFileSizeEdit);
    SetDlgItemText(d, kFileSizeRateText,
                   FormatMessageText(LoadProgramText(d, dialog_text::kAtSampleRate), {RateText(setup_.totalRate)}));
    showTime(d, false);
    SetFocus(GetDlgItem(d, kFileSizeEdit));
    SendDlgItemMessage(d, kFileSizeEdit, EM_SETSEL, 0, -1);
  }

  void showTime(HWND d, bool select) {
    timeText_ = RecordingTimeText(working_, ctx_);
    SetDlgItemText(d, kFileSizeTimeEdit, timeText_);
    if (select) SendDlgItemMessage(d, kFileSizeTimeEdit, EM_SETSEL, 0, -1);
  }

  void showSize(HWND d, std::uint64_t kilobytes) {
    SetDlgItemText(d, kFileSizeEdit, std::to_string(kilobytes));
    sizeText_ = GetDlgItemText(d, kFileSizeEdit);
    SendDlgItemMessage(d, kFileSizeEdit, EM_SETSEL, 0, -1);
  }

  // 0 consistent, 1 too large, -1 a time that cannot be read.
  int Sync(HWND d) {
    const std::string time = GetDlgItemText(d, kFileSizeTimeEdit);
    // The time is looked at first, so if both fields were edited the time decides and the typed
    // size is replaced.
    if (time == timeText_) {
      const std::string size = GetDlgItemText(d, kFileSizeEdit);
      if (size == sizeText_ && !recheck_) return 0;
      const SizeFieldResult r = ReadSizeField(size, ctx_);
      if (r.status == SizeEntry::tooLarge) return 1;
      recheck_ = false;
      sizeText_ = size;
      working_ = r.bytes;  // a text that is no number counts as 0 and is refused as too small
      showTime(d, true);
      return 0;
    }
    const auto seconds = ParseRecordingTime(time);
    if (!seconds) return -1;
    const auto bytes = SizeForTime(*seconds, ctx_);
    if (!bytes) {
      // The fields are left consistent (the largest size and its time), so that the refusal is
      // reported once and not again at every later change of focus.
      showSize(d, LargestKB(ctx_));
      working_ = LargestKB(ctx_) * 1024;
      showTime(d, false);
      return 1;
    }
    // The exact byte count is kept although the field shows kilobytes. With a header of 400 bytes
    // and 1000 samples per second, 100 seconds give 200400 bytes, shown as 196.
    working_ = *bytes;
    // The user's own spelling becomes the reference text: 100 stays 100 and is not rewritten as
    // 0:01:40.
    timeText_ = time;
    showSize(d, (working_ + 512) / 1024);
    return 0;
  }

  template <typename F>
  void report(HWND, F f) {
    reporting_ = true;
    f();
    reporting_ = false;
  }
  void tooLarge(HWND d) {
    WarnBoxS(d, StringId::sizeTooLarge, std::to_string(LargestKB(ctx_)));
    // Makes the next Sync read the size field even if its text has not changed since.
    recheck_ = true;
    SetFocus(GetDlgItem(d, kFileSizeEdit));
  }
  void badTime(HWND d) {
    WarnBox(d, dialog_text::kInvalidTime);
    SetFocus(GetDlgItem(d, kFileSizeTimeEdit));
  }

  void ok(HWND d) {
    reporting_ = true;
    // Pressing Enter triggers OK without taking the focus from the edit field, so the last edit
    // may not have been read yet.
    const int r = Sync(d);
    if (r == 1) {
      tooLarge(d);
    } else if (r == -1) {
      badTime(d);
    } else if (checkSpace(d)) {
      SetFileSize(s_, static_cast<std::uint32_t>(working_));  // at most the 4 GB limit
      // An appended amount does not become the default for later files.
      if (!setup_.appendMode) s_.parameterFile.defaultFileSize = working_;
      EndDialog(d, 1);
    }
    reporting_ = false;
  }

  // Refuses a size that cannot hold the header and one scan, or that does not fit on the drive.
  // Sync must have brought working_ up to date before.
  bool checkSpace(HWND d) {
    const std::uint64_t free = setup_.freeBytes ? setup_.freeBytes(setup_.dataPath) : DiskFreeBytes(setup_.dataPath);
    const SpaceCheck c = CheckFileSpace(working_, ctx_.headerBytes, s_.enabledCount(), free, reserve_);
    if (c.message == 0) return true;
    WarnBoxS(d, c.message == 22 ? StringId::sizeTooSmall : StringId::diskSpace, std::to_string(c.kilobytes));
    SetFocus(GetDlgItem(d, kFileSizeEdit));
    return false;
  }

  ProgramState& s_;
  const FileSizeSetup& setup_;
  SizeContext ctx_;
  std::uint64_t reserve_ = 0;
  std::uint64_t working_ = 0;
  std::string sizeText_, timeText_;
  bool recheck_ = false, sizeTooLarge_ = false, badTime_ = false, reporting_ = false;
};

}  // namespace

std::uint64_t DiskFreeBytes(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = path.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(path);
  // A name without a folder, such as run.dat, is looked up in the current directory; data/run.dat
  // uses data.
  if (!std::filesystem::is_directory(p, ec)) p = p.has_parent_path() ? p.parent_path() : std::filesystem::current_path(ec);
  const auto info = std::filesystem::space(p, ec);
  // A failed query counts as no free space, so checkSpace then refuses the size instead of
  // accepting it unchecked.
  return ec ? 0 : info.available;
}

INT_PTR RunFileSizeDialog(ProgramState& state, HWND owner, const FileSizeSetup& setup) {
  RegisterTemplate();
  // The dialog keeps a reference to setup, which must stay valid until DialogBox returns.
  FileSizeDialog dialog(state, setup);
  return DialogBox("FILESIZEBOX", owner,
                   [&](HWND d, UINT msg, WPARAM wParam, LPARAM) { return dialog.proc(d, msg, wParam); });
}

}  // namespace kx::acq
