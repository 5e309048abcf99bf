// The file dialogs of the playback program and the Save As controls in them.
#include "playback/export/file_name_dialog.h"

#include <algorithm>
#include <map>

#include "platform/file.h"
#include "playback/export/parameter_bytes.h"
#include "playback/file/cursor_marker_range.h"
#include "platform/filenames.h"
#include "playback/file/message_boxes.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/string_table.h"

namespace kx::pb {
namespace {

// The filter label of a kind is string kTextKindFirst plus the kind's number, so the texts
// registered from 370 on must follow the order of FileKind.
constexpr ui::UINT kTextAllFiles = 369, kTextKindFirst = 370, kTextDataFilter = 465, kTextWholeFile = 389;
constexpr ui::UINT kTextSpreadsheet = 376, kTextDestroyOrAppend = 426;
// Bits of the context's playbackOptions. When both are set the second wins, because AcceptRowFile
// tests it before it builds the question.
constexpr std::uint8_t kAppendByDefault = 0x08, kAppendWithoutAsking = 0x10;
// Offsets in the parameter block. An extension slot takes four bytes, so six kinds fill 910 to 933
// and end just before the conversion choice at 934; a seventh would run into it.
constexpr std::uint64_t kExtensionSlots = 910, kExportChoiceByte = 935, kConversionChoiceByte = 934;
constexpr ui::UINT kTextFirstConversionFormat = 160;

// The input formats of the conversion list (strings 160-175).
const char* const kConversionFormatTexts[kConversionFormatCount] = {
    " 0) Firno old header file",  " 1) Outside format 1",  " 2) Outside format 2",  " 3) Outside format 3",
    " 4) Outside format 4",       " 5) Outside format 5",  " 6) Outside format 6",  " 7) Outside format 7",
    " 8) Outside format 8",       " 9) Outside format 9",  "10) Outside format 10", "11) Outside format 11",
    "12) Outside format 12",      "13) Outside format 13", "14) Outside format 14",
    "15) Spreadsheet print file (ASCII) with fixed scale"};

// The position in this list fixes the format character: entry i is button kFirstFormatButton + i,
// which ReadControls turns into '1' + i. The fifth label therefore stands for '5', and the tenth
// gives ':', the character after '9', although its label shows A.
const char* const kFormatLabels[] = {"&1) ASCII (sequential)", "&2) Binary (with Firno header)",
                                     "&3) Binary (without Firno header)", "&4) ASYST(ANT)",
                                     "&5) Spreadsheet print (CSV)", "&6) Deferred Hard Copy", "&7) DADiSP",
                                     "&8) CALC", "&9) EASYEST LX or AG", "&A) nCode"};

// A string that is not registered gives an empty text, so callers can join the result without a
// check.
std::string Text(ui::UINT id) { return ui::LoadStringText(id).value_or(""); }

// A dot counts only after the last slash: "/a.b/run" has no extension, "/a.b/run.KVR" gives "KVR".
// A name that ends in its dot gives an empty text, like a name without one.
std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// The filter list: all files, the kind's filter with its last extension, and for the first Open
// of a run with no file open the data-file filter (preselected).
std::string FilterList(FileKind kind, FileNameContext& context, bool save, int& index) {
  // Entries are pairs of label and pattern, each closed by a NUL that is appended as a character.
  // Their order matters because the dialog counts filters from 1: all files is 1, the kind's own
  // is 2, the data-file filter, when offered, is 3.
  FileDialogMemory& m = *context.memory;
  const std::string& ext = m.lastExtensions[static_cast<std::size_t>(kind)];
  // The label shows exactly three characters, cut or padded with blanks, while the pattern below
  // uses the whole extension: "C" is labelled "(*.C  )" but filters "*.C".
  std::string stars = ext.substr(0, 3);
  stars.resize(3, ' ');
  static const FileEdition kStandardEdition;
  const FileEdition& edition = context.edition ? *context.edition : kStandardEdition;
  const auto own = kind == FileKind::Input ? edition.InputFilter(ext) : std::nullopt;
  std::string filter = Text(kTextAllFiles) + '\0' + "*.*" + '\0';
  if (own) {
    filter += own->first + '\0' + own->second + '\0';
  } else {
    filter += Text(kTextKindFirst + static_cast<ui::UINT>(kind)) + " (*." + stars + ")" + '\0' + "*." + ext + '\0';
  }
  index = m.filterIndex;
  // The third filter would be a duplicate when the remembered extension is already KVR, and it is
  // left out when the edition supplied an input filter of its own.
  if (kind == FileKind::Input && !save && m.offerDataFilter && !context.fileOpen() && !plat::EqualsNoCase(ext, "KVR") &&
      !own) {
    filter += Text(kTextDataFilter) + '\0' + edition.DataFilePattern() + '\0';
    index = 3;
  }
  // Cleared by the first dialog for input files even when the filter was not added or the user
  // cancels, so later ones start from the remembered index.
  if (kind == FileKind::Input) m.offerDataFilter = false;
  return filter;
}

// The Save As choices the hook reads from its controls.
void ReadControls(ui::HWND hook, FileDialogMemory& m) {
  m.visibleOnly = ui::IsDlgButtonChecked(hook, kVisibleOnlyBox) == ui::BST_CHECKED;
  m.outputAll = ui::IsDlgButtonChecked(hook, kOutputAllBox) == ui::BST_CHECKED;
  // With no button checked the loop assigns nothing and the earlier format stays.
  for (int id = kFirstFormatButton; id <= kLastFormatButton; ++id)
    if (ui::IsDlgButtonChecked(hook, id) == ui::BST_CHECKED) m.exportFormat = static_cast<char>('1' + id - kFirstFormatButton);
}

void ShowNote(ui::HWND hook, const FileNameContext& context) {
  const FileDialogMemory& m = *context.memory;
  // Without an open file and a view there is no range to judge; the empty text then also wipes a
  // note shown before.
  const std::string note = context.file && context.view ? WholeFileNote(*context.file, *context.view, m.visibleOnly, m.outputAll) : "";
  ui::SetDlgItemText(hook, kWholeFileNote, note);
}

// A statistics or frequency file takes rows at the end of an existing file, or replaces it on the
// user's word: true to accept (the disposition in the context).
bool AcceptRowFile(ui::HWND hook, const std::string& name, FileNameContext& context) {
  // Rows must not go into the recording that is being read, so its own name is refused before
  // anything else is decided.
  if (context.file && plat::SameFile(name, context.file->currentName())) {
    MessageById(hook, kTextSameAsInput);
    return false;
  }
  // Set before the existence test so that a name not yet on disk is accepted as a new file. The
  // later branches change it only for a file that exists.
  context.overwrite = true;
  if (plat::GetFileAttributes(name) == plat::INVALID_FILE_ATTRIBUTES) return true;
  if (context.playbackOptions & kAppendWithoutAsking) {
    context.overwrite = false;
    return true;
  }
  ui::UINT type = ui::MB_YESNOCANCEL | ui::MB_ICONEXCLAMATION;
  // The second button is No, which appends, so with this option a plain Enter keeps the existing
  // rows.
  if (context.playbackOptions & kAppendByDefault) type |= ui::MB_DEFBUTTON2;
  const int answer = AskByIdWithTexts(hook, static_cast<PbString>(kTextDestroyOrAppend), type, {});
  if (answer == ui::IDCANCEL) return false;
  context.overwrite = answer == ui::IDYES;
  return true;
}

// The checks of the name the user chose: true to accept.
bool Accept(ui::HWND hook, const std::string& chosen, FileKind kind, std::uint32_t flags, FileNameContext& context,
            std::string& accepted) {
  FileDialogMemory& m = *context.memory;
  // The pattern comes from GetDataFileName and may have been replaced since by a wildcard the user
  // typed; the checks below all work on the completed name, not on the chosen one.
  std::string name = MatchFilterExtension(chosen, m.defaultPattern);
  const bool save = (flags & kRequestSave) != 0;
  if (kind == FileKind::Converted) {
    // The list returns a negative index when nothing is selected; the range test then keeps the
    // earlier format. Format 0 skips the output name check below.
    const ui::LRESULT selected = ui::SendDlgItemMessage(hook, kConversionFormats, ui::LB_GETCURSEL, 0, 0);
    if (selected >= 0 && selected < kConversionFormatCount) m.conversionFormat = static_cast<int>(selected);
    if (m.conversionFormat != 0 && context.file && !ValidateOutputName(*context.file, name, hook)) return false;
  } else if (save && (kind == FileKind::Statistics || kind == FileKind::Frequency)) {
    if (!AcceptRowFile(hook, name, context)) return false;
  } else if (!save) {
    // Reached for the open requests of all kinds but the converted one, which is handled above
    // whatever the flags say.
    if (plat::GetFileAttributes(name) == plat::INVALID_FILE_ATTRIBUTES) {
      MessageByIdWithText(hook, PbString::cannotOpen, name);
      return false;
    }
  } else if (context.file) {
    // A copy of the view, so the name and choices tried here do not leak into the view when the
    // name is refused.
    ExportJob job = context.view ? *context.view : ExportJob{};
    job.outputPath = name;
    job.owner = hook;
    if (kind == FileKind::SaveAs && !(flags & kRequestNoExport)) {
      ReadControls(hook, m);
      job.format = m.exportFormat;
      job.visibleChannelsOnly = m.visibleOnly;
      job.outputAllValues = m.outputAll;
      if (!ValidateSaveAsOutput(*context.file, job, context.check)) return false;
    } else {
      // Saves without the export controls are checked as sequential ASCII of all channels; whether
      // all values are output stays as the view has it.
      job.format = kFormatAscii;
      job.visibleChannelsOnly = false;
      if (!ValidateSaveAsOutput(*context.file, job, context.check)) return false;
    }
  }
  // Written only after every check has passed, so a refused name leaves the caller's text
  // untouched.
  accepted = name;
  return true;
}

}  // namespace

// The dialogs look up their texts and templates by number, so this has to run before
// GetDataFileName is called.
void RegisterFileDialogResources() {
  static const std::map<ui::UINT, std::string> kTexts = {
      {224, "Save As"},
      {369, "All Files (*.*)"},
      {370, "Input Files"},
      {371, "Save As Files"},
      {372, "Notepad Files"},
      {373, "Statistics Files"},
      {374, "Frequency Files"},
      {375, "Converted Files"},
      {243, "Convert Output Open"},
      {389, "This will save the data for the entire file."},
      {kTextSpreadsheet, "Spreadsheet"},
      {kTextDestroyOrAppend, "File already exists! Is it OK to destroy?\nClick Yes to overwrite, No to append."},
      {465, "Kivrel Files (*.KVR)"},
  };
  ui::RegisterStrings(kTexts);
  std::map<ui::UINT, std::string> formats;
  for (int i = 0; i < kConversionFormatCount; ++i)
    formats[kTextFirstConversionFormat + static_cast<ui::UINT>(i)] = kConversionFormatTexts[i];
  ui::RegisterStrings(formats);
  // Child templates are set into the common file dialog. They are named by the decimal text of
  // their number, the same text GetDataFileName puts in lpTemplateName.
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      std::to_string(kConversionTemplate), "", ui::RECT{0, 0, 280, 70}, ui::WS_CHILD,
      {{kConversionFormats, "ListBox", "", ui::RECT{4, 2, 276, 66},
        ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_VSCROLL} | ui::LBS_NOTIFY}}});
  ui::DialogTemplate t{std::to_string(kSaveAsTemplate), "", ui::RECT{0, 0, 280, 100}, ui::WS_CHILD, {}};
  const ui::DWORD box = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP} | ui::BS_AUTOCHECKBOX;
  t.items.push_back({kVisibleOnlyBox, "Button", "Visible channels only", ui::RECT{4, 2, 130, 12}, box});
  t.items.push_back({kOutputAllBox, "Button", "Output all values when compressed", ui::RECT{140, 2, 276, 12}, box});
  for (int i = 0; i < 10; ++i) {
    ui::DWORD style = ui::DWORD{ui::WS_VISIBLE} | ui::BS_AUTORADIOBUTTON;
    // The group starts at the first button, which makes the ten one set of radio buttons with a
    // single tab stop.
    if (i == 0) style |= ui::WS_GROUP | ui::WS_TABSTOP;
    // Two columns of five: button 7 falls in column 1, row 2, and gets the rectangle 142, 40 to
    // 274, 50.
    const int column = i / 5, row = i % 5;
    t.items.push_back({kFirstFormatButton + i, "Button", kFormatLabels[i],
                       ui::RECT{4 + 138 * column, 16 + 12 * row, 136 + 138 * column, 26 + 12 * row}, style});
  }
  t.items.push_back({kWholeFileNote, "Static", "", ui::RECT{4, 80, 276, 90}, ui::WS_VISIBLE});
  ui::RegisterDialogTemplate(t);
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      std::to_string(kStatisticsTemplate), "", ui::RECT{0, 0, 280, 30}, ui::WS_CHILD,
      {{kTextLayoutButton, "Button", "&Text", ui::RECT{4, 2, 54, 16}, ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP}},
       {kStatisticsHint, "Static", "With no channel selected, write statistics for all channels to a file.",
        ui::RECT{60, 2, 276, 24}, ui::WS_VISIBLE}}});
}

std::string WholeFileNote(const OpenFileState& file, const ExportJob& view, bool visibleOnly, bool outputAll) {
  // Selected channels or compressed columns are not the entire file's data, so no note is due; a
  // file without channels has no scans to compare.
  if (visibleOnly || (view.compression > 1 && !outputAll) || file.N == 0) return {};
  // The range the export takes: the display columns from the cursor's to the marker's.
  const ScanRange range = CursorMarkerScans(view.cursorSample, view.markerSample, file.N, view.compression);
  const std::int64_t scans = static_cast<std::int64_t>(file.totalScans());
  // The last column may reach past the data, hence the >=: with 1000 scans, a range of 0 to 1007
  // counts as the entire file just as 0 to 999 does.
  return range.first == 0 && range.last >= scans - 1 ? Text(kTextWholeFile) : std::string();
}

// Whatever the block does not hold, because it is too short, zero or out of range, keeps the
// default of FileDialogMemory.
FileDialogMemory RememberedFileDialogs(std::span<const std::uint8_t> parameterBlock) {
  FileDialogMemory m;
  for (std::size_t kind = 0; kind < m.lastExtensions.size(); ++kind) {
    // Kind 2, for example, has its slot at 918 to 921. The whole slot must lie inside the block,
    // though at most three characters are read from it.
    const std::size_t at = kExtensionSlots + 4 * kind;
    if (at + 4 > parameterBlock.size() || parameterBlock[at] == 0) continue;
    std::string ext;
    for (std::size_t i = at; i < at + 3 && parameterBlock[i] != 0; ++i) ext.push_back(static_cast<char>(parameterBlock[i]));
    m.lastExtensions[kind] = ext;
  }
  // The bound matters later: the number selects a list entry and is handed back to the caller as
  // the format.
  if (kConversionChoiceByte < parameterBlock.size() && parameterBlock[kConversionChoiceByte] < kConversionFormatCount)
    m.conversionFormat = parameterBlock[kConversionChoiceByte];
  return m;
}

void SaveLastExtension(ui::HWND owner, FileKind kind, const std::string& path, FileNameContext& context) {
  const std::string ext = ExtensionOf(path);
  std::string& slot = context.memory->lastExtensions[static_cast<std::size_t>(kind)];
  // A change of case alone is no change: neither the memory nor the parameter file is touched.
  if (plat::EqualsNoCase(ext, slot)) return;
  slot = ext;
  char bytes[4] = {0, 0, 0, 0};
  // Memory keeps the full extension, the file its first three characters and a zero: "json" comes
  // back in the next run as "jso". A name without extension stores four zeros, which
  // RememberedFileDialogs skips.
  std::copy_n(ext.begin(), std::min<std::size_t>(ext.size(), 3), bytes);
  if (!context.parameterFile.empty())
    WriteParameterBytes(owner, context.parameterFile, kExtensionSlots + 4 * static_cast<std::uint64_t>(kind), bytes, 4);
}

// Returns 1 when a name was accepted and -1 when the dialog ended without one; name and format are
// written only in the first case. The choices in the context's memory can change even when the
// user cancels.
int GetDataFileName(ui::HWND owner, const std::string& title, std::uint32_t flags, FileKind kind, std::string& name,
                    char* format, FileNameContext& context) {
  FileDialogMemory& m = *context.memory;
  const bool save = (flags & kRequestSave) != 0;
  const std::string& ext = m.lastExtensions[static_cast<std::size_t>(kind)];
  m.defaultPattern = "*." + ext;
  std::string proposal = name;
  if (save && proposal.empty() && context.file) proposal = plat::ReplaceExtension(context.file->currentName(), "." + ext);
  if (format && kind == FileKind::SaveAs) m.exportFormat = *format;

  ui::OPENFILENAME ofn;
  ofn.hwndOwner = owner;
  // Call this once per dialog: besides building the list it sets the filter index and uses up the
  // offer of the data-file filter.
  ofn.lpstrFilter = FilterList(kind, context, save, ofn.nFilterIndex);
  ofn.lpstrFile = proposal;
  if (HasWildcards(proposal) && kind != FileKind::Converted) {
    const std::size_t slash = proposal.find_last_of('/');
    if (slash != std::string::npos) ofn.lpstrInitialDir = proposal.substr(0, slash);
  }
  ofn.lpstrTitle = title;
  ofn.Flags = ui::OFN_EXPLORER | ui::OFN_PATHMUSTEXIST | ui::OFN_ENABLEHOOK | ui::OFN_SHOWHELP | ui::OFN_HIDEREADONLY;
  const bool exportControls = kind == FileKind::SaveAs && !(flags & kRequestNoExport);
  if (exportControls) {
    ofn.Flags |= ui::OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = std::to_string(kSaveAsTemplate);
  }
  const bool statistics = kind == FileKind::Statistics;
  bool textLayout = false;
  if (statistics) {
    ofn.Flags |= ui::OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = std::to_string(kStatisticsTemplate);
  }
  const bool conversion = kind == FileKind::Converted;
  if (conversion) {
    ofn.Flags |= ui::OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = std::to_string(kConversionTemplate);
  }
  std::string accepted;
  // The hook captures the locals by reference; that holds because it runs inside the dialog call
  // below, before this function returns.
  ofn.lpfnHook = [&](ui::HWND hook, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      if (exportControls) {
        ui::CheckDlgButton(hook, kVisibleOnlyBox, m.visibleOnly ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        ui::CheckDlgButton(hook, kOutputAllBox, m.outputAll ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        // A remembered format outside the buttons is pulled to the nearest one, so some button is
        // checked at the start.
        const int index = std::clamp(m.exportFormat - '1', 0, kLastFormatButton - kFirstFormatButton);
        ui::CheckRadioButton(hook, kFirstFormatButton, kLastFormatButton, kFirstFormatButton + index);
        ShowNote(hook, context);
      }
      if (conversion) {
        for (int i = 0; i < kConversionFormatCount; ++i)
          ui::SendDlgItemMessage(hook, kConversionFormats, ui::LB_ADDSTRING, 0,
                                 reinterpret_cast<ui::LPARAM>(Text(kTextFirstConversionFormat + i).c_str()));
        // The selection must follow the additions, since an empty list has nothing to select. The
        // list is not sorted, so an entry's index is its format number.
        ui::SendDlgItemMessage(hook, kConversionFormats, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(m.conversionFormat), 0);
      }
      if (statistics) {
        // For statistics the OK button means the spreadsheet layout and is renamed so; the Text
        // button is the second way to accept. The hook window is a child, so the button belongs to
        // its parent.
        ui::SendMessage(ui::GetParent(hook), ui::CDM_SETCONTROLTEXT, ui::IDOK,
                        reinterpret_cast<ui::LPARAM>(Text(kTextSpreadsheet).c_str()));
        if (context.channelSelected) ui::SetDlgItemText(hook, kStatisticsHint, "");
      }
      return ui::TRUE;
    }
    if (msg == ui::WM_COMMAND) {
      const int id = ui::LOWORD(wParam);
      // Posted rather than sent, so that the list finishes handling the double click before the
      // dialog acts on OK.
      if (conversion && id == kConversionFormats && ui::HIWORD(wParam) == ui::LBN_DBLCLK)
        ui::PostMessage(ui::GetParent(hook), ui::WM_COMMAND, ui::IDOK, 0);
      if (statistics && id == kTextLayoutButton) {
        // Noted before OK is posted, because the acceptance itself takes the same path for both
        // layouts.
        textLayout = true;
        ui::PostMessage(ui::GetParent(hook), ui::WM_COMMAND, ui::IDOK, 0);
      }
      if (exportControls && (id == kVisibleOnlyBox || id == kOutputAllBox)) {
        // The memory follows the boxes at once, since ShowNote reads the choices from there.
        ReadControls(hook, m);
        ShowNote(hook, context);
      }
      return ui::TRUE;
    }
    if (msg != ui::WM_NOTIFY) return ui::FALSE;
    const auto* note = reinterpret_cast<const ui::OFNOTIFY*>(lParam);
    if (note->hdr.code == ui::CDN_HELP) {
      if (context.help) context.help(hook, kFileDialogHelpTopic + static_cast<unsigned>(kind));
    } else if (note->hdr.code == ui::CDN_SELCHANGE) {
      char typed[1024] = {0};
      ui::SendMessage(ui::GetParent(hook), ui::CDM_GETSPEC, sizeof typed, reinterpret_cast<ui::LPARAM>(typed));
      std::string pattern = typed;
      while (!pattern.empty() && pattern.back() == '/') pattern.pop_back();
      const std::string last = pattern.substr(pattern.find_last_of("/:") == std::string::npos ? 0 : pattern.find_last_of("/:") + 1);
      if (HasWildcards(last)) m.defaultPattern = last;
    } else if (note->hdr.code == ui::CDN_FILEOK) {
      char path[4096] = {0};
      ui::SendMessage(ui::GetParent(hook), ui::CDM_GETFILEPATH, sizeof path, reinterpret_cast<ui::LPARAM>(path));
      if (!Accept(hook, path, kind, flags, context, accepted)) {
        // A nonzero message result, together with the TRUE returned below, keeps the file dialog
        // open for another name.
        ui::SetWindowLongPtr(hook, ui::DWLP_MSGRESULT, 1);
        textLayout = false;  // the next OK chooses again
      }
    }
    return ui::TRUE;
  };
  const ui::BOOL ok = save ? ui::GetSaveFileName(&ofn) : ui::GetOpenFileName(&ofn);
  if (!ok) return -1;
  // Filter 3 is offered just once, so an open dialog that ended on it is remembered as 2, an entry
  // the next list has as well.
  if (save) m.filterIndex = ofn.nFilterIndex;
  else m.filterIndex = ofn.nFilterIndex == 3 ? 2 : ofn.nFilterIndex;
  // The accepted name is preferred because Accept may have completed its extension, which the
  // dialog's own text does not show.
  name = accepted.empty() ? ofn.lpstrFile : accepted;
  SaveLastExtension(owner, kind, name, context);
  // The format comes back in a form that depends on the kind: here 0 for text and 1 for
  // spreadsheet, for a conversion the list number, for Save As the format character.
  if (statistics && format) *format = textLayout ? 0 : 1;
  if (conversion) {
    if (format) *format = static_cast<char>(m.conversionFormat);
    const std::uint8_t choice = static_cast<std::uint8_t>(m.conversionFormat);
    if (!context.parameterFile.empty()) WriteParameterBytes(owner, context.parameterFile, kConversionChoiceByte, &choice, 1);
  }
  if (exportControls) {
    if (format) *format = m.exportFormat;
    // One byte holds all three choices: the format number in the low bits, 0x40 for all values,
    // 0x80 for visible channels only. Format '5' with both boxes checked gives 0xC5.
    const std::uint8_t choice = static_cast<std::uint8_t>((m.exportFormat - '0') | (m.outputAll ? 0x40 : 0) |
                                                          (m.visibleOnly ? 0x80 : 0));
    if (!context.parameterFile.empty()) WriteParameterBytes(owner, context.parameterFile, kExportChoiceByte, &choice, 1);
  }
  return 1;
}

}  // namespace kx::pb
