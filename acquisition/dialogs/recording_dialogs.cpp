// User Annotation, Insert Commented Mark and the exit prompt (see recording_dialogs.h).
#include "acquisition/dialogs/recording_dialogs.h"

#include <algorithm>
#include <cstring>

#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/messages/message_boxes.h"
#include "ui/base/codepage.h"

namespace kx::acq {
namespace {

using namespace ui;

// Runs three modal dialogs, each a lambda that works on its caller's variables and ends with 1 for
// accepted or 0 for refused. Annotation texts travel from the edit field through StoreAnnotation
// into a fixed-size table entry and back through ShownAnnotation, with the character set converted
// each way. The annotation dialog does not walk the channels itself: it closes and leaves the next
// channel in a step for its caller. Templates are registered at the start of each run, and repeats
// have no effect.
void RegisterTemplates() {
  RegisterTemplateOnce({"USERANNOBOX", "User Annotation", RECT{0, 0, 220, 72}, kDialogStyle,
                        {{-1, "Static", "Channel &#", RECT{8, 10, 50, 20}, WS_VISIBLE, 0},
                         {kAnnotationChannelEdit, "Edit", "", RECT{54, 8, 84, 20}, kEditStyle, 3},
                         {-1, "Static", "&Annotation", RECT{8, 28, 50, 38}, WS_VISIBLE, 0},
                         {kAnnotationEdit, "Edit", "", RECT{54, 26, 212, 38}, kEditStyle, 32},
                         {IDOK, "Button", "OK", RECT{8, 50, 52, 64}, kTabStop | BS_DEFPUSHBUTTON, 0},
                         {IDCANCEL, "Button", "Cancel", RECT{60, 50, 104, 64}, kTabStop, 0},
                         {kNextButton, "Button", "&Next", RECT{112, 50, 156, 64}, kTabStop, 0},
                         {kPreviousButton, "Button", "&Previous", RECT{164, 50, 212, 64}, kTabStop, 0}}});
  RegisterTemplateOnce({"EVTCMNTBOX", "Insert Commented Mark", RECT{0, 0, 220, 72}, kDialogStyle,
                        {{-1, "Static", "Event &Comment", RECT{8, 10, 68, 20}, WS_VISIBLE, 0},
                         {kEventCommentEdit, "Edit", "", RECT{72, 8, 212, 20}, kEditStyle, kEventCommentChars},
                         {kEventCommentNote, "Static", "", RECT{8, 26, 212, 44}, WS_VISIBLE, 0},
                         {IDOK, "Button", "OK", RECT{56, 50, 106, 64}, kTabStop | BS_DEFPUSHBUTTON, 0},
                         {IDCANCEL, "Button", "Cancel", RECT{114, 50, 164, 64}, kTabStop, 0}}});
  RegisterTemplateOnce({"EXITSVBOX", "Exit", RECT{0, 0, 180, 56}, kDialogStyle,
                        {{kExitText, "Static", "Do you want to close file and exit?", RECT{8, 10, 172, 30}, WS_VISIBLE, 0},
                         {IDOK, "Button", "OK", RECT{36, 36, 86, 50}, kTabStop | BS_DEFPUSHBUTTON, 0},
                         {IDCANCEL, "Button", "Cancel", RECT{94, 36, 144, 50}, kTabStop, 0}}});
}

}  // namespace

void StoreAnnotation(ChannelAnnotation& entry, std::string_view ansi) {
  const std::string oem = ansiToOem(ansi.substr(0, kAnnotationChars));
  // Clearing the whole entry first leaves no tail of a longer old text behind a shorter new one.
  entry.fill(0);
  std::memcpy(entry.data(), oem.data(), std::min<std::size_t>(oem.size(), entry.size()));
}

std::string ShownAnnotation(const ChannelAnnotation& entry) {
  // A full entry has no NUL, so the search ends at the entry's end and all its characters are
  // shown; "abc" followed by zeros gives a length of 3.
  const auto end = std::find(entry.begin(), entry.end(), '\0');
  return oemToAnsi(std::string_view(entry.data(), static_cast<std::size_t>(end - entry.begin())));
}

INT_PTR RunAnnotationDialog(ProgramState& s, HWND owner, const ChannelFieldRules& rules, int channel,
                            ChannelStep& step) {
  RegisterTemplates();
  // The step object brings in the direction of the previous move and takes out the new one, so the
  // old value is saved before the reset. Cancel and plain OK therefore leave a default step.
  const int lastDirection = step.direction;
  step = ChannelStep{};
  auto& table = s.parameterFile.annotations;
  auto entryOf = [&](int c) -> ChannelAnnotation* {
    // Null for a channel outside the table: show then displays an empty text, and finish closes
    // the dialog without storing anything.
    return c >= 0 && static_cast<std::size_t>(c) < table.size() ? &table[static_cast<std::size_t>(c)] : nullptr;
  };
  // Set while the dialog fills its own fields, so that the EN_CHANGE this causes in the channel
  // field is not taken for typing.
  bool filling = false;
  auto show = [&](HWND d, int c) {
    filling = true;
    const ChannelAnnotation* e = entryOf(c);
    SetDlgItemText(d, kAnnotationEdit, e ? ShownAnnotation(*e) : std::string());
    filling = false;
  };
  // The channel of the field: -1 invalid (reported), -2 incomplete, else the channel.
  auto parse = [&](HWND d) {
    const int c = ParseChannelText(GetDlgItemText(d, kAnnotationChannelEdit), rules);
    // Only an invalid channel is reported; an incomplete one stays silent, since the user may
    // still be typing it.
    if (c == kChannelInvalid) {
      WarnBox(d, dialog_text::kChannelInvalid);
      SetFocus(GetDlgItem(d, kAnnotationChannelEdit));
    }
    return c;
  };
  auto finish = [&](HWND d, int direction) {
    const int c = parse(d);
    // Both negative results keep the dialog open with nothing stored.
    if (c < 0) return;
    if (ChannelAnnotation* e = entryOf(c)) StoreAnnotation(*e, GetDlgItemText(d, kAnnotationEdit));
    // The text is already in the table here, so moving to the next or previous channel also
    // accepts the current annotation.
    if (direction != 0) step = {StepChannel(s.enabled, c, direction), direction};
    EndDialog(d, 1);
  };
  return DialogBox("USERANNOBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      filling = true;
      SetDlgItemText(d, kAnnotationChannelEdit, ChannelFieldText(channel, rules));
      filling = false;
      show(d, channel);
      SetUpStepButtons(d, s.enabled, channel, lastDirection);
      SetFocus(GetDlgItem(d, kAnnotationEdit));
      SendDlgItemMessage(d, kAnnotationEdit, EM_SETSEL, 0, -1);
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case IDOK: finish(d, 0); return TRUE;
      case kNextButton: finish(d, +1); return TRUE;
      case kPreviousButton: finish(d, -1); return TRUE;
      case IDCANCEL: EndDialog(d, 0); return TRUE;
      // Runs at each change of the channel field and loads that channel's text. What was typed for
      // the channel shown before is replaced without being stored; only OK, Next and Previous
      // store.
      case kAnnotationChannelEdit: {
        if (HIWORD(wParam) != EN_CHANGE || filling) return FALSE;
        const std::string text = GetDlgItemText(d, kAnnotationChannelEdit);
        const int c = parse(d);
        if (c < 0) return TRUE;
        channel = c;
        show(d, c);
        SendDlgItemMessage(d, kAnnotationEdit, EM_SETSEL, 0, -1);
        // Moves on to the text once a further digit could not give an existing channel. With base
        // 1 and 64 analog channels the limit is 64 / 10 = 6: a 7 moves the focus at once, while a
        // 6 waits because 64 is still possible.
        if (TypedChannelNumber(text) > (rules.base - 1 + rules.analogCount) / 10) {
          SetFocus(GetDlgItem(d, kAnnotationEdit));
          SetUpStepButtons(d, s.enabled, c, lastDirection);
        }
        return TRUE;
      }
      default: return FALSE;
    }
  });
}

INT_PTR RunEventCommentDialog(HWND owner, std::string& pendingComment, bool recording) {
  RegisterTemplates();
  return DialogBox("EVTCMNTBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetDlgItemText(d, kEventCommentEdit, oemToAnsi(pendingComment));
      // The note appears only when no recording is running to take the comment now.
      if (!recording) SetDlgItemText(d, kEventCommentNote, LoadProgramText(d, dialog_text::kCommentAppliedLater));
      SetFocus(GetDlgItem(d, kEventCommentEdit));
      SendDlgItemMessage(d, kEventCommentEdit, EM_SETSEL, 0, -1);
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
      // Cut to the limit before the conversion; Cancel leaves the earlier pending comment as it
      // was.
      pendingComment = ansiToOem(GetDlgItemText(d, kEventCommentEdit).substr(0, kEventCommentChars));
      EndDialog(d, 1);
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(d, 0);
      return TRUE;
    }
    return FALSE;
  });
}

INT_PTR RunExitDialog(HWND owner, const ExitSetup& setup) {
  RegisterTemplates();
  // Shared by the OK button and the automatic answer in WM_INITDIALOG. Without an open file there
  // is nothing to stop or close, so the exit is granted directly.
  auto ok = [&](HWND d) {
    if (!setup.fileOpen) {
      EndDialog(d, 1);
      return;
    }
    // The stop goes out to the other windows before this program's own file is closed.
    if (setup.broadcastSync && setup.broadcastStop) setup.broadcastStop();
    // A missing close function counts as success; a failed close ends the dialog with 0, so the
    // program keeps running.
    EndDialog(d, !setup.closeDataFile || setup.closeDataFile() ? 1 : 0);
  };
  return DialogBox("EXITSVBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      if (!setup.fileOpen) SetDlgItemText(d, kExitText, LoadProgramText(d, dialog_text::kAskExit));
      // An unattended start or exit-on-full answers the prompt by itself during initialization,
      // with the same stop and close steps as a click on OK.
      if (setup.unattended || setup.exitOnFull) ok(d);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
      ok(d);
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(d, 0);
      return TRUE;
    }
    return FALSE;
  });
}

}  // namespace kx::acq
