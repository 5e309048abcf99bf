// The channel annotations in the window (see annotation_commands.h).
#include "playback/window/edit/annotation_commands.h"

#include <array>
#include <cstdio>
#include <span>
#include <vector>

#include "common/data_file_header.h"
#include "common/recording_format.h"
#include "playback/display/grid_tiles.h"
#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/file/side_files.h"
#include "playback/save/annotation_rewrite.h"
#include "playback/save/data_file_save.h"
#include "playback/window/program/menu_state.h"
#include "ui/base/codepage.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Edits the per-channel texts stored in the data file and toggles their display in the strips. The
// command takes write access, rereads the annotation count and then the texts, runs the dialog,
// and reopens the file for reading. The dialog works on a copy of the texts and rewrites the file
// only when OK finds that one was changed; its result tells the command whether to rebuild the
// strip tile. Strips and dialog both get their texts from ShownAnnotation.
constexpr ui::UINT kStrFinishFirst = 387;
constexpr int kFileKindWindowsText = 3;  // header byte 27: texts kept in the Windows character set
constexpr int kListTabStop = 20;

void RegisterResources() {
  ui::RegisterStrings({{kStrFinishFirst, "Finish acquisition first or do File Save if already done."}});
  // Each User Annotation command comes through here, so a template registered earlier is kept and
  // not registered again.
  if (ui::FindDialogTemplate("USERANNOBOX")) return;
  const ui::DWORD button = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "USERANNOBOX", "Channel Annotation", ui::RECT{0, 0, 220, 170}, ui::DialogTemplate{}.style,
      {{kAnnotationList, "ListBox", "", ui::RECT{6, 6, 214, 120},
        button | ui::WS_BORDER | ui::WS_VSCROLL | ui::LBS_USETABSTOPS | ui::LBS_NOTIFY},
       {kAnnotationEdit, "Edit", "", ui::RECT{6, 126, 214, 138}, button | ui::WS_BORDER | ui::ES_AUTOHSCROLL},
       {ui::IDOK, "Button", "OK", ui::RECT{50, 148, 100, 162}, button | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{120, 148, 170, 162}, button}}});
}

int TextKind(const OpenFileState& file) { return file.field<std::uint8_t>(27); }

// The annotation of channel position `channel` as the user sees it.
std::string ShownAnnotation(const OpenFileState& file, unsigned channel) {
  std::array<char, 40> field{};
  const auto* block = reinterpret_cast<const std::uint8_t*>(file.annotationText.data());
  const int length = GetUserAnnotation(std::span<const std::uint8_t>(block, file.annotationText.size()),
                                       static_cast<int>(channel), static_cast<int>(file.N), TextKind(file), field);
  // A negative length gives an empty text. The string is built from the length, so field needs no
  // terminator.
  return std::string(field.data(), static_cast<std::size_t>(std::max(0, length)));
}

std::string ListLine(unsigned channel, const std::string& text) {
  char number[16];
  // Channels are shown from 1 and padded to three places, so channel 0 gives "1", two blanks and a
  // tab; the text after the tab lines up at the list's tab stop.
  std::snprintf(number, sizeof number, "%-3u\t", channel + 1);
  return number + text;
}

// The annotation count of the file's header as it is on disk: false after message 5 or 1.
bool ReadAnnotationCount(OpenFileState& file) {
  std::uint8_t bytes[2] = {0, 0};
  if (file.fileHandle.seek(16) < 0) {
    MessageByIdWithText(file.owner, PbString::cannotSeek, file.fileName);
    return false;
  }
  if (ReadAt(file.fileHandle, 16, bytes, 2) != 2) {
    MessageByIdWithText(file.owner, PbString::cannotRead, file.fileName);
    return false;
  }
  // The count is stored low byte first: bytes 0x2C 0x01 give 44 + 256 = 300. It goes into the
  // header in memory, while the file's position and contents are not relied on afterwards.
  file.setField<std::uint16_t>(16, static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
  return true;
}

}  // namespace

std::function<std::string(int)> StripAnnotations(const PlaybackProgram& p) {
  // The function returned holds a reference to p, so p must outlive it. It looks at p.file on each
  // call and therefore follows a rewrite or another file; an index outside 0..N-1 gives an empty
  // text.
  return [&p](int channel) {
    if (!p.fileOpen || channel < 0 || channel >= static_cast<int>(p.file.N)) return std::string();
    return ShownAnnotation(p.file, static_cast<unsigned>(channel));
  };
}

void RebuildStripTile(PlaybackProgram& p) { ApplyGridOptions(p.display); }

int ShowAnnotationsCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  // The grid flag and the bit in the view's options byte are both flipped, not set, so they agree
  // afterwards only if they agreed before.
  p.display.grid.annotations = !p.display.grid.annotations;
  p.file.view.displayOptions2 = static_cast<std::uint8_t>(p.file.view.displayOptions2 ^ kDisplayUserAnnotation);
  RebuildStripTile(p);
  ui::InvalidateRect(window, nullptr, false);
  RefreshTitleAndMenus(p);
  return 0;
}

int UserAnnotationDialog(PlaybackProgram& p, ui::HWND window, bool writable) {
  OpenFileState& file = p.file;
  std::vector<std::string> texts;
  for (unsigned ch = 0; ch < file.N; ++ch) texts.push_back(ShownAnnotation(file, ch));
  const int active = GetSelectedChannel(p.display.strips, p.selectedSlot);
  // The dialog opens on the selected strip's channel, or on channel 0 when that is not one of
  // 0..N-1.
  int selected = active >= 0 && active < static_cast<int>(file.N) ? active : 0;
  // edited means typing not yet stored, stored that some text was changed, and filling that the
  // dialog itself is setting the field. stored stays set even if a text is later typed back to its
  // old value.
  bool edited = false, stored = false, filling = false;
  // StoreChannelAnnotation: the field's text into the selected channel's line.
  auto store = [&](ui::HWND d) {
    if (selected < 0 || selected >= static_cast<int>(texts.size())) return;
    const std::string text = ui::GetDlgItemText(d, kAnnotationEdit).substr(0, kUserAnnotationChars);
    edited = false;
    // An unchanged text leaves stored as it was, which is how OK without an edit ends without a
    // rewrite.
    if (text == texts[static_cast<std::size_t>(selected)]) return;
    texts[static_cast<std::size_t>(selected)] = text;
    const std::string line = ListLine(static_cast<unsigned>(selected), text);
    // A list box has no message to change a line's text, so the line is deleted and inserted again
    // at the same index. Deleting it drops the selection, which LB_SETCURSEL then puts back.
    ui::SendDlgItemMessage(d, kAnnotationList, ui::LB_DELETESTRING, static_cast<ui::WPARAM>(selected), 0);
    ui::SendDlgItemMessage(d, kAnnotationList, ui::LB_INSERTSTRING, static_cast<ui::WPARAM>(selected),
                           reinterpret_cast<ui::LPARAM>(line.c_str()));
    ui::SendDlgItemMessage(d, kAnnotationList, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(selected), 0);
    stored = true;
  };
  auto showSelected = [&](ui::HWND d) {
    // Setting the text raises EN_CHANGE during the call; filling keeps that from counting as
    // typing.
    filling = true;
    ui::SetDlgItemText(d, kAnnotationEdit, texts.empty() ? std::string() : texts[static_cast<std::size_t>(selected)]);
    filling = false;
    edited = false;
  };
  const ui::INT_PTR result = ui::DialogBox("USERANNOBOX", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      const int stop = kListTabStop;
      ui::SendDlgItemMessage(d, kAnnotationList, ui::LB_SETTABSTOPS, 1, reinterpret_cast<ui::LPARAM>(&stop));
      for (unsigned ch = 0; ch < texts.size(); ++ch) {
        const std::string line = ListLine(ch, texts[ch]);
        ui::SendDlgItemMessage(d, kAnnotationList, ui::LB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(line.c_str()));
      }
      ui::SendDlgItemMessage(d, kAnnotationList, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(selected), 0);
      showSelected(d);
      if (!writable) {
        ui::EnableWindow(ui::GetDlgItem(d, kAnnotationEdit), ui::FALSE);
        return ui::TRUE;
      }
      ui::SendDlgItemMessage(d, kAnnotationEdit, ui::EM_LIMITTEXT, kUserAnnotationChars, 0);
      ui::SetFocus(ui::GetDlgItem(d, kAnnotationEdit));
      // FALSE tells the dialog manager that the focus was set here; the TRUE of the read-only case
      // lets it choose the control.
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    const int id = ui::LOWORD(w);
    const int code = ui::HIWORD(w);
    if (id == kAnnotationList && (code == ui::LBN_SELCHANGE || code == ui::LBN_DBLCLK)) {
      const auto index = ui::SendDlgItemMessage(d, kAnnotationList, ui::LB_GETCURSEL, 0, 0);
      if (index >= 0 && static_cast<std::size_t>(index) < texts.size()) {
        // The pending text must go to the old channel before selected changes. store() may also
        // move the list's selection back to the old line, so the new line is selected again below.
        if (edited) store(d);
        selected = static_cast<int>(index);
        ui::SendDlgItemMessage(d, kAnnotationList, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(selected), 0);
        showSelected(d);
        if (code == ui::LBN_DBLCLK && writable) ui::SetFocus(ui::GetDlgItem(d, kAnnotationEdit));
      }
      return ui::TRUE;
    }
    if (id == kAnnotationEdit) {
      if (code == ui::EN_CHANGE && !filling) edited = true;
      if (code == ui::EN_KILLFOCUS && edited) store(d);
      return ui::TRUE;
    }
    if (id == ui::IDCANCEL) {
      ui::EndDialog(d, 0);
      return ui::TRUE;
    }
    if (id != ui::IDOK) return ui::FALSE;
    // Enter can press OK while the focus is still in the field, so EN_KILLFOCUS may not have
    // stored the last text yet.
    if (writable) store(d);  // a pending edit
    if (!stored) {
      ui::EndDialog(d, 0);
      return ui::TRUE;
    }
    // The texts are converted only here, on their way to the file: with 3 in header byte 27 they
    // are written as typed, with another value in the OEM character set.
    std::vector<std::string> kept;
    for (const std::string& text : texts)
      kept.push_back(TextKind(file) == kFileKindWindowsText ? text : ui::ansiToOem(text));
    const ui::HWND owner = file.owner;
    file.owner = d;  // the rewrite's messages over the dialog
    const int failed = RewriteAnnotationBlock(file, AnnotationBlock(kept, kUserAnnotationChars));
    // The owner is put back whether or not the rewrite failed, because d does not outlive the
    // dialog.
    file.owner = owner;
    // A failed rewrite ends with 0, as Cancel does, so the command does not rebuild the strips.
    ui::EndDialog(d, failed ? 0 : 1);
    return ui::TRUE;
  });
  return result == 1 ? 1 : 0;
}

int UserAnnotationCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  if (!p.fileOpen) return 0;
  RegisterResources();
  OpenFileState& file = p.file;
  // An older header has no annotation block (its bytes 16-17 belong to its mark table): File Save
  // gives it a current header first, as it finishes a recording still read from its side files.
  if (!file.newHeader || file.readsSideFiles()) {
    MessageById(window, static_cast<PbString>(kStrFinishFirst));
    return 0;
  }
  // The handle is made one that writes (a failure has shown its message: the dialog then only
  // shows the annotations), and back to shared reading afterwards.
  TakeWriteAccess(file);
  const bool writable = file.accessMode == kModeDenyWriteWrite && file.fileHandle;
  int rewritten = 0;
  // The count is refreshed from the disk before the texts are read. If either read fails the
  // dialog is skipped and rewritten stays 0.
  if (ReadAnnotationCount(file) && ReadAnnotationText(file, true) == 0) rewritten = UserAnnotationDialog(p, window, writable);
  // Reached after a failed read, a cancelled dialog and a rewrite alike; a return added between
  // TakeWriteAccess and this line would skip the change back to shared reading.
  ReopenDataFileReadOnly(file);
  if (rewritten) {
    RebuildStripTile(p);
    ui::InvalidateRect(window, nullptr, false);
  }
  return 0;
}

}  // namespace kx::pb
