// KPVCARD's edition record and its alarm handling in the window.
#include "playback/kpvcard/card_program.h"

#include "playback/card/card_dialogs.h"
#include "playback/card/card_edition.h"
#include "playback/card/card_refresh.h"
#include "playback/card/card_save.h"
#include "playback/card/circular_reader.h"
#include "playback/file/growing_file.h"
#include "playback/window/file/saved_view.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/view/view_commands.h"
#include "playback/kpvcard/card_commands.h"

namespace kx::pb::card {

void OnCardAlarm(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen || !p.fileEdition) return;
  auto* edition = dynamic_cast<CardEdition*>(p.fileEdition.get());
  if (!edition) return;
  const std::uint64_t before = p.file.endOfData;
  // A ring found complete is already shown in its new order (FollowNewStoredOrder).
  if (OnAlarmMessage(p.file, edition->card(), p.buffer) == AlarmResponse::none) return;
  ShowRefreshedFile(p, window, before, false);
}

namespace {

// The view built again in the recording's new order, the cursor on `scan`: the blocks read
// before are stale, and the time marker takes its scan at its place in that order.
void ShowInNewOrder(PlaybackProgram& p, std::int64_t scan) {
  p.buffer.invalidate();
  TakeStoredTimeMarker(p);
  if (!p.mainWindow) return;
  ShowRefreshedFile(p, p.mainWindow, p.file.endOfData, true);
  GoToSyncPosition(p, p.mainWindow, scan);
}

}  // namespace

void FollowNewStoredOrder(PlaybackProgram& p) {
  p.buffer.invalidate();
  if (!p.fileOpen || p.file.N == 0) return;
  const std::int64_t N = p.file.N;
  const std::int64_t cursorSample = CursorScan(p) * N;
  p.file.view.markerSample = CircularSampleOf(p.file, p.file.view.markerSample);
  ShowInNewOrder(p, CircularSampleOf(p.file, cursorSample) / N);
}

void ShowScansWrittenOver(PlaybackProgram& p) {
  p.buffer.invalidate();
  if (p.fileOpen && p.mainWindow) RedrawView(p, p.mainWindow);
}

namespace {

// File Save in this edition: a card recording is completed and saved as a card recording (with
// the cursor's scan as the wrap point of a ring), an ordinary data file as the playback saves it.
int SaveCardRecording(PlaybackProgram& p) {
  auto* edition = dynamic_cast<CardEdition*>(p.fileEdition.get());
  if (!edition) return 1;
  // A recording still being written is read up to its newest scans first: a ring the instrument
  // completed meanwhile is shown in its new order before the view to store is taken from it.
  if (edition->stillBeingWritten(p.file)) RefreshGrowingFile(p.file);
  const SavedView view = CurrentSavedView(p);
  CardSaveContext context;
  context.view = &view;
  context.ordinary.view = &view;
  context.cursorSample = CursorScan(p) * static_cast<std::int64_t>(p.file.N);
  context.ordinary.positions = p.positions.get();
  const bool wrapping = IsCardFile(p.file) && RecordingState(p.file) == kCardWrapping;
  const std::uint32_t orderChanges = edition->card().orderChanges;
  const int result = SaveCardFile(p.file, *edition, context);
  // Completed by this save (one the instrument completed meanwhile was followed at its refresh).
  const bool completedHere = edition->card().orderChanges == orderChanges;
  // A ring saved complete reads from its new oldest scan on, where the view then starts.
  if (result == 0 && wrapping && completedHere && RecordingState(p.file) == kCardCircularComplete) ShowInNewOrder(p, 0);
  return result;
}

// Save As of a recording the instrument still writes reads it as written by then: Refresh first,
// so that the export orders and times the scans by the header's write position, start time and
// recording state as they stand (a ring completed meanwhile is shown in its new order).
void ReadToTheMomentOfExport(PlaybackProgram& p, ui::HWND window) { ViewCommand(p, window, kCmdRefresh); }

}  // namespace

const ProgramEdition& CardProgramEdition() {
  static const ProgramEdition edition = [] {
    ProgramEdition e;
    e.makeFileEdition = [] {
      auto card = std::make_unique<CardEdition>();
      card->onStoredOrderChanged = [] { FollowNewStoredOrder(Playback()); };
      card->onScansWrittenOver = [] { ShowScansWrittenOver(Playback()); };
      // The search of the marks held in the samples shows its box, whose Cancel skips the file.
      card->watchSearch = [](ui::HWND owner) { return std::make_unique<SearchingBox>(owner); };
      return card;
    };
    e.synchronises = false;
    e.alarmMessage = kAlarmMessageName;
    e.alarmCode = kAlarmGrown;
    e.onAlarm = OnCardAlarm;
    e.editMenu = EditCardMenu;
    e.command = CardCommand;
    e.compressionChosen = CardCompressionChosen;
    // Whole seconds, and a ring still wrapping in its recording order.
    e.goTimeDialog = [](PlaybackProgram& p, ui::HWND window, std::int64_t cursorSample, const PositionView& view,
                        std::int64_t& scan) {
      return GoTimeDialog(window, p.file, *p.positions, cursorSample, scan, view);
    };
    e.save = SaveCardRecording;
    e.beforeExport = ReadToTheMomentOfExport;
    e.calibrationByInputType = false;
    e.fractionalSecondTexts = false;
    e.refreshMenus = RefreshCardMenus;
    e.registerResources = [] {
      RegisterCardDialogs();
      RegisterCardFileDialogTexts();
    };
    // A card recording's length is final only with a nonzero data-byte count; the recording state
    // says whether the instrument still adds scans (0x40) or still writes round its ring (0x80).
    // An older header has no data-byte count: its length is final.
    e.followsAtStart = [](const OpenFileState& f) { return f.newHeader && f.dataBytes() == 0; };
    e.followsAtEnd = [](const OpenFileState& f) {
      return f.newHeader && (f.dataBytes() == 0 || (IsCardFile(f) && RecordingState(f) == kCardGrowing));
    };
    return e;
  }();
  return edition;
}

}  // namespace kx::pb::card
