// The memory-card edition's commands.
#include "playback/kpvcard/card_commands.h"

#include "playback/card/card_edition.h"
#include "playback/card/card_save.h"
#include "playback/display/display_layout.h"
#include "playback/file/growing_file.h"
#include "playback/file/message_boxes.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/program/menu_template.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/view/view_commands.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb::card {

namespace {

constexpr ui::UINT kStrFinishFirst = 387;

// User Annotation waits until the recording's length is final.
bool RefuseUnfinished(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen || !EditionOf(p.file).stillBeingWritten(p.file)) return false;
  ui::RegisterStrings({{kStrFinishFirst, "Finish acquisition first or do File Save if already done."}});
  MessageById(window, static_cast<PbString>(kStrFinishFirst));
  return true;
}

// User Annotation rewrites the trailer from the header's counts: marks the search found are put
// into the trailer first, so that the annotation block is never written over them or over the
// comments. True when that failed (the command ends after its message).
bool FoundMarksNotSaved(PlaybackProgram& p) {
  auto* edition = dynamic_cast<CardEdition*>(p.fileEdition.get());
  return p.fileOpen && edition && SaveFoundMarks(p.file, *edition) != 0;
}

}  // namespace

void EditCardMenu(std::vector<ui::MenuTemplateItem>& bar) {
  RemoveTemplateItem(bar, kCmdSync);
  InsertTemplateItemAfter(bar, kCmdGoToTime, ui::MenuTemplateItem("Go to R&ecent\tAlt+Shift+R", kCmdGoToRecent));
}

void RefreshCardMenus(PlaybackProgram& p, ui::HMENU menu) {
  const bool complete = !IsCardFile(p.file) || RecordingState(p.file) == 0;
  ui::EnableMenuItem(menu, kCmdCalculate, ui::MF_BYCOMMAND | (complete ? ui::MF_ENABLED : ui::MF_GRAYED));
}

void GoToRecent(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen) return;
  RefreshViewAtEnd(p, window);
  if (IsCardFile(p.file) && RecordingState(p.file) == kCardWrapping) {
    GoToSyncPosition(p, window, WritePosition(p.file));
    return;
  }
  GoToSyncPosition(p, window, std::max<std::int64_t>(0, p.display.layout.lastScan));
}

bool CardCompressionChosen(PlaybackProgram& p, ui::HWND window, int answer, long compression) {
  if (!p.fileOpen || !IsCardFile(p.file)) return false;
  const std::uint8_t state = RecordingState(p.file);
  const bool wholeFile = answer == -1 || compression == CountScreens(p.display.layout);
  if ((state == kCardGrowing || state == kCardWrapping) && wholeFile) {
    // The scans added since the file was read, or written over in a ring, and the header's write
    // position and start time that time them: the blocks and the whole-file columns read before
    // are stale.
    const std::uint64_t before = p.file.endOfData;
    RefreshGrowingFile(p.file);
    p.buffer.invalidate();
    FreeColumnBuffers(p.display.columns);
    p.display.layout.fitCompression = 0;
    ShowRefreshedFile(p, window, before, false);
    return true;
  }
  return state == kCardWrapping;
}

bool CardCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  switch (command) {
    case kCmdSync:
    case kCmdFollowOff:
    case kCmdFollowOn:
      return true;  // no synchronisation in this edition
    case kCmdGoToRecent:
      GoToRecent(p, window);
      return true;
    case kCmdUserAnnotation:
      return RefuseUnfinished(p, window) || FoundMarksNotSaved(p);
    default:
      return false;
  }
}

}  // namespace kx::pb::card
