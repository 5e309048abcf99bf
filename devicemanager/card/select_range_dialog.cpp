// The range window: the file's header values and time range, the selection by times or by a
// leading percentage, and the copy into a .KVD file.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "devicemanager/card/card_upload.h"
#include "devicemanager/card/upload_dialogs.h"
#include "devicemanager/devices/entry_link.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/globals/number_text.h"
#include "devicemanager/logger/clock_set.h"
#include "platform/file.h"
#include "platform/staged_copy.h"
#include "ui/window/common_dialogs.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/process_messages.h"

namespace kx::dm {
namespace {

using namespace ui;

void registerTemplate() {
  if (FindDialogTemplate(kSelectFileTemplate)) return;
  const DWORD tab = kTabStop;
  const DWORD edit = tab | WS_BORDER | ES_AUTOHSCROLL;
  const auto label = [](int id, const char* text, RECT r) {
    return DialogItemTemplate{id, "Static", text, r, WS_VISIBLE, 0};
  };
  RegisterDialogTemplate(
      {kSelectFileTemplate, "Select Data Range", RECT{0, 0, 300, 246},
       kFormStyle,
       {label(-1, "File Name:", RECT{8, 8, 90, 18}), label(kRangeFileName, "", RECT{92, 8, 292, 18}),
        label(-1, "File Size:", RECT{8, 20, 90, 30}), label(kRangeFileSize, "", RECT{92, 20, 292, 30}),
        label(-1, "File Start Time:", RECT{8, 32, 90, 42}), label(kRangeFileStart, "", RECT{92, 32, 292, 42}),
        label(-1, "End Time:", RECT{8, 44, 90, 54}), label(kRangeFileEnd, "", RECT{92, 44, 292, 54}),
        label(-1, "Total Elapsed Time:", RECT{8, 56, 90, 66}), label(kRangeElapsed, "", RECT{92, 56, 292, 66}),
        label(kRangeStartLabel, "Enter Start Time", RECT{8, 74, 90, 84}),
        {kRangeStartEdit, "Edit", "", RECT{92, 72, 200, 84}, edit, 40},
        label(kRangeEndLabel, "Enter End Time", RECT{8, 90, 90, 100}),
        {kRangeEndEdit, "Edit", "", RECT{92, 88, 200, 100}, edit, 40},
        label(kRangeRemoteText,
              "This File is enabled for Remote Storage.  Enter the percentage of the file to Upload starting from "
              "the beginning of the file.",
              RECT{8, 72, 292, 96}),
        {kRangePercentEdit, "Edit", "100", RECT{92, 100, 130, 112}, edit, 10},
        label(kRangePercentLabel, "%", RECT{132, 102, 142, 112}),
        label(kRangeElapsedLabel, "Elapsed time from beginning of the file", RECT{8, 116, 160, 126}),
        label(kRangeRemoteElapsed, "", RECT{162, 116, 292, 126}),
        label(-1, "Upload Progress", RECT{8, 132, 90, 142}),
        {kRangeProgress, PROGRESS_CLASS, "", RECT{92, 132, 240, 142}, WS_VISIBLE, 0},
        label(kRangeProgressText, "", RECT{244, 132, 292, 142}),
        label(-1, "Size of Selected Data to Upload", RECT{8, 148, 140, 158}),
        label(kRangeSizeText, "", RECT{142, 148, 292, 158}),
        label(-1, "Save File As", RECT{8, 166, 90, 176}),
        {kRangePathEdit, "Edit", "", RECT{8, 178, 240, 190}, edit, 260},
        {kRangeBrowse, "Button", "Browse", RECT{244, 177, 292, 191}, tab, 0},
        {kRangeRefresh, "Button", "Refresh", RECT{80, 222, 140, 236}, tab, 0},
        {IDOK, "Button", "OK", RECT{150, 222, 210, 236}, tab | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, "Button", "Cancel", RECT{220, 222, 280, 236}, tab, 0}}});
}

std::int64_t localOf(std::int64_t utc) { return DayCountToUnix(UTCToLocalText(UnixToDayCount(utc))); }

std::string localEditText(std::int64_t utc) { return EditTimeText(UTCToLocalText(UnixToDayCount(utc))); }

// The moments (seconds since 1970 UTC) whose local time is `wall`: one, or two in the hour a
// clock is set back, the earlier first.
std::vector<std::int64_t> utcReadings(std::int64_t wall) {
  std::vector<std::int64_t> readings{DayCountToUnix(LocalToUTC(UnixToDayCount(wall)))};
  // The offsets in force a day before and a day after are the two a change of clock switches
  // between.
  for (const std::int64_t day : {std::int64_t{-86400}, std::int64_t{86400}}) {
    const std::int64_t near = readings.front() + day;
    const std::int64_t other = wall - (localOf(near) - near);
    if (std::find(readings.begin(), readings.end(), other) == readings.end() && localOf(other) == wall)
      readings.push_back(other);
  }
  std::sort(readings.begin(), readings.end());
  return readings;
}

class SelectRange {
 public:
  SelectRange(CommandTransport& t, int16_t portType, const CardVolume& volume, const CardFileEntry& file,
              std::string folder)
      : t_(t), portType_(portType), file_(file), folder_(std::move(folder)),
        address_(CardFileAddress(volume, file.firstCluster)) {}

  INT_PTR handle(HWND d, UINT msg, WPARAM wParam);

 private:
  void open(HWND d);
  std::optional<CardSelection> refresh(HWND d);
  void refreshOnEnter(HWND d);
  std::optional<double> percentage(HWND d, bool report);
  void upload(HWND d);
  void browse(HWND d);
  void message(HWND d, const std::string& text, const std::string& caption = "") {
    MessageBox(d, text, caption, MB_OK);
  }
  void setEditTime(HWND d, int id, std::int64_t utc);
  std::optional<std::int64_t> editUtc(HWND d, int id) const;

  CommandTransport& t_;
  int16_t portType_;
  CardFileEntry file_;
  std::string folder_;
  std::optional<std::uint32_t> address_;
  std::optional<CardFileInfo> info_;
  CardFileRange range_;
  bool cancel_ = false;
  bool uploading_ = false;
  std::string enteredInputs_;  // the inputs the last refresh on entering an edit checked
  std::map<int, std::pair<std::string, std::int64_t>> shownTimes_;  // a time edit's text as this window wrote it
};

// A local time text names one moment except in the hour a clock is set back, where it names two:
// the window keeps the moment of each time it writes into an edit, so that an untouched edit
// reads back as exactly that moment.
void SelectRange::setEditTime(HWND d, int id, std::int64_t utc) {
  const std::string text = localEditText(utc);
  SetDlgItemText(d, id, text);
  shownTimes_[id] = {text, utc};
}

// An edit's local date-time as seconds since 1970 UTC; nothing when it does not read as one. A
// time the user typed that names two moments is the one inside the file (the earlier when both
// are).
std::optional<std::int64_t> SelectRange::editUtc(HWND d, int id) const {
  const std::string text = GetDlgItemText(d, id);
  if (const auto shown = shownTimes_.find(id); shown != shownTimes_.end() && shown->second.first == text)
    return shown->second.second;
  const auto wall = ParseInstrumentTime(text);
  if (!wall) return std::nullopt;
  const std::vector<std::int64_t> readings = utcReadings(wall->time_since_epoch().count());
  for (const std::int64_t utc : readings)
    if (utc >= range_.start && utc <= range_.end) return utc;
  return readings.front();
}

void SelectRange::open(HWND d) {
  SendDlgItemMessage(d, kRangeProgress, PBM_SETPOS, 0, 0);
  SetDlgItemText(d, kRangeProgressText, "");
  SetDlgItemText(d, kRangeFileName, file_.name);
  char size[32];
  std::snprintf(size, sizeof size, "%.1f KB", file_.size / 1024.0);
  SetDlgItemText(d, kRangeFileSize, size);
  CardFileInfoResult read{std::nullopt, kBlockTransferFailed};
  if (address_) read = ReadCardFileInfo(CardBlockReaderOf(ExchangeOf(t_, portType_)), *address_);
  info_ = read.info;
  if (!info_) {
    message(d, read.message);
    EnableWindow(GetDlgItem(d, IDOK), FALSE);
    EnableWindow(GetDlgItem(d, kRangeRefresh), FALSE);
    return;
  }
  const bool remote = info_->remoteStorage;
  for (int id : {kRangeStartEdit, kRangeEndEdit, kRangeStartLabel, kRangeEndLabel})
    ShowWindow(GetDlgItem(d, id), remote ? SW_HIDE : SW_SHOWNORMAL);
  for (int id : {kRangeRemoteText, kRangePercentEdit, kRangePercentLabel, kRangeElapsedLabel, kRangeRemoteElapsed})
    ShowWindow(GetDlgItem(d, id), remote ? SW_SHOWNORMAL : SW_HIDE);
  char seconds[48];
  std::snprintf(seconds, sizeof seconds, "%.1f Seconds", info_->duration);
  SetDlgItemText(d, kRangeElapsed, seconds);
  if (remote && !percentage(d, true)) return;
  range_ = CardFileRangeOf(*info_, file_.savedUtc);
  SetDlgItemText(d, kRangeFileStart, localEditText(range_.start));
  SetDlgItemText(d, kRangeFileEnd, localEditText(range_.end));
  setEditTime(d, kRangeStartEdit, range_.start);
  setEditTime(d, kRangeEndEdit, range_.end);
  SetDlgItemText(d, kRangePathEdit, folder_ + "/" + PcCopyName(file_.name));
  refresh(d);
}

std::optional<double> SelectRange::percentage(HWND d, bool report) {
  const PercentageCheck check = CheckPercentage(GetDlgItemText(d, kRangePercentEdit));
  if (!check.value) {
    if (report) message(d, check.message);
    return std::nullopt;
  }
  SetDlgItemText(d, kRangeRemoteElapsed, ElapsedTimeText(*check.value * info_->duration / 100.0));
  return check.value;
}

std::optional<CardSelection> SelectRange::refresh(HWND d) {
  if (!info_) return std::nullopt;
  const auto start = editUtc(d, kRangeStartEdit);
  if (!start || *start < range_.start || *start > range_.end) {
    message(d, OutsideRangeText(GetDlgItemText(d, kRangeStartEdit)), kStartCaption);
    setEditTime(d, kRangeStartEdit, range_.start);
    return std::nullopt;
  }
  const auto end = editUtc(d, kRangeEndEdit);
  const RangeError error = end ? CheckRangeTimes(range_, *start, *end) : RangeError::EndOutside;
  if (error != RangeError::None) {
    message(d, error == RangeError::EndBeforeStart ? std::string(kEndBeforeStart)
                                                   : OutsideRangeText(GetDlgItemText(d, kRangeEndEdit)),
            kEndCaption);
    setEditTime(d, kRangeEndEdit, range_.end);
    return std::nullopt;
  }
  std::optional<double> percent;
  if (info_->remoteStorage) {
    percent = percentage(d, true);
    if (!percent) return std::nullopt;
  }
  const CardSelection selection = SelectCardRange(*info_, range_, *start, *end, percent);
  SetDlgItemText(d, kRangeSizeText, SelectionSizeText(selection.bytes));
  return selection;
}

// Entering the end or the path edit refreshes the selection as Refresh does. A message the check
// shows may give the focus back to the edit when it closes: the same inputs are not checked again
// then, or the message would come back at once.
void SelectRange::refreshOnEnter(HWND d) {
  std::string inputs;
  for (const int id : {kRangeStartEdit, kRangeEndEdit, kRangePercentEdit}) inputs += GetDlgItemText(d, id) + '\n';
  if (inputs == enteredInputs_) return;
  enteredInputs_ = inputs;
  refresh(d);
}

void SelectRange::upload(HWND d) {
  cancel_ = false;
  const std::string percentText = GetDlgItemText(d, kRangePercentEdit);
  const auto whole = ParseInteger(percentText);
  if (!whole) {
    message(d, percentText + " is not a valid entry.  Please enter a number between 0 and 100.");
    return;
  }
  const auto selection = refresh(d);
  if (!selection || !address_) return;
  if (selection->bytes == 0) {
    if (info_->dataBytes == 0) message(d, NoLengthText(info_->recordingState));  // not a selection of nothing
    return;
  }
  const std::string path = GetDlgItemText(d, kRangePathEdit);
  const plat::DWORD attributes = plat::GetFileAttributes(path);
  if (path.empty() || (attributes != plat::INVALID_FILE_ATTRIBUTES && (attributes & plat::FILE_ATTRIBUTE_DIRECTORY))) {
    message(d, "Error Opening " + path + ".");  // no file name: the window stays for one
    return;
  }
  // A file already at the path is only replaced when the user says so, and only by a whole copy.
  if (attributes != plat::INVALID_FILE_ATTRIBUTES &&
      MessageBox(d, ReplaceFileText(path), "Confirm Save As", MB_YESNO) != IDYES)
    return;
  CardUploadIo io;
  io.read = CardBlockReaderOf(ExchangeOf(t_, portType_));
  io.progress = [&](std::uint64_t written) {
    SetDlgItemText(d, kRangeProgressText, UploadProgressText(written, selection->bytes));
    SendDlgItemMessage(d, kRangeProgress, PBM_SETPOS, static_cast<WPARAM>(100 * written / selection->bytes), 0);
    ProcessMessages();
  };
  io.cancelled = [this] { return cancel_; };
  // The copy is written beside the path and put in its place only once it is whole, so that a
  // failed or cancelled upload leaves no part copy and keeps a file the path held before.
  plat::StagedCopy staged(path);
  std::optional<UploadResult> result;
  uploading_ = true;
  const bool written = staged.write([&](plat::File& out) {
    io.write = [&out](std::span<const std::uint8_t> bytes) {
      plat::DWORD done = 0;
      return out.write(bytes.data(), static_cast<plat::DWORD>(bytes.size()), &done) && done == bytes.size();
    };
    result = UploadCardRange(io, *address_, *info_, *selection, info_->remoteStorage && *whole == 100);
    return *result == UploadResult::Done;
  });
  uploading_ = false;
  if (!result) {  // the copy could not be created: the window stays for another path
    message(d, "Error Opening " + path + ".");
    return;
  }
  const bool saved = written && staged.replace();
  if (*result == UploadResult::HeaderUnreadable) message(d, kHeaderReadFailed);
  else if (*result == UploadResult::BlockUnreadable) message(d, kBlockTransferFailed);
  else if (*result == UploadResult::Cancelled) message(d, kUploadCancelled);
  else if (!saved) message(d, "Error writing " + path + ".");
  EndDialog(d, saved ? IDOK : IDCANCEL);
}

void SelectRange::browse(HWND d) {
  OPENFILENAME ofn;
  ofn.hwndOwner = d;
  ofn.lpstrFilter = std::string("*.KVD\0*.KVD\0", 12);
  ofn.lpstrFile = GetDlgItemText(d, kRangePathEdit);
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  if (GetSaveFileName(&ofn)) SetDlgItemText(d, kRangePathEdit, ofn.lpstrFile);
}

INT_PTR SelectRange::handle(HWND d, UINT msg, WPARAM wParam) {
  if (msg == WM_INITDIALOG) {
    open(d);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case kRangeRefresh: refresh(d); return TRUE;
    case kRangeEndEdit:
    case kRangePathEdit:
      if (HIWORD(wParam) != EN_SETFOCUS) return FALSE;
      refreshOnEnter(d);
      return TRUE;
    case kRangeBrowse: browse(d); return TRUE;
    case IDOK:
      if (!uploading_) upload(d);
      return TRUE;
    case IDCANCEL:
      cancel_ = true;
      if (!uploading_) EndDialog(d, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

std::string PcCopyName(const std::string& cardName) {
  std::string name;
  for (char c : cardName)
    if (c != ' ') name.push_back(c);
  const std::size_t dot = name.find('.');
  const bool plain = dot != std::string::npos && IsPlainName(name.substr(0, dot)) && IsPlainName(name.substr(dot + 1));
  return plain ? name : "CARDFILE.KVD";
}

std::string ReplaceFileText(const std::string& path) {
  return path + " already exists.\nDo you want to replace it?";
}

std::string EditTimeText(TDateTime value) {
  const plat::SYSTEMTIME t = DecodeDateTime(value);
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u %u:%02u:%02u", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond);
  return text;
}

void ShowSelectRange(HWND owner, CommandTransport& transport, int16_t portType, const CardVolume& volume,
                     const CardFileEntry& file, const std::string& folder) {
  registerTemplate();
  SelectRange window(transport, portType, volume, file, folder);
  DialogBox(kSelectFileTemplate, owner,
            [&window](HWND d, UINT msg, WPARAM wParam, LPARAM) { return window.handle(d, msg, wParam); });
}

}  // namespace kx::dm
