// Dialogs of the memory-card edition: GOTIMEBOX, the go-to-time dialog on the edition's time base
// of whole seconds (the date shown and stepped by days, the time typed as hh:mm or hh:mm:ss in at
// most 8 characters, fractions of a second dropped), and SEARCHINGBOX, the modeless box shown
// while the marks held in the samples are searched, whose Cancel ends the search.
#pragma once

#include <cstdint>
#include <functional>

#include "playback/card/event_search.h"
#include "playback/file/open_file_state.h"
#include "playback/file/time_positions.h"
#include "playback/measure/go_time_dialog.h"
#include "ui/base/win_types.h"

namespace kx::pb::card {

// Registers the two dialogs' templates (GOTIMEBOX's is the shared one) and the texts they show.
void RegisterCardDialogs();

// GOTIMEBOX over the open card recording, starting at the cursor's second: 1 when a time was
// chosen (`chosenScan` set to its scan), 0 on Cancel.
int GoTimeDialog(ui::HWND owner, OpenFileState& state, TimePositions& positions, std::int64_t cursorSample,
                 std::int64_t& chosenScan, const PositionView& view = {});

// SEARCHINGBOX while a search runs: created modeless over the window that has the focus, with the
// main window disabled; Cancel re-enables it and destroys the box, as does the end of the search
// (the focus then goes back where it was). Cancelled() is the search's question before each new
// block: it serves at most one waiting message of the thread.
class SearchingBox : public MarkSearchWatch {
 public:
  explicit SearchingBox(ui::HWND mainWindow);
  ~SearchingBox() override;
  SearchingBox(const SearchingBox&) = delete;
  SearchingBox& operator=(const SearchingBox&) = delete;
  bool Cancelled() override;
  // The box (0 once it is gone).
  ui::HWND window() const { return box_; }

 private:
  ui::HWND main_ = 0;
  ui::HWND box_ = 0;
  ui::HWND focusBefore_ = 0;
  bool cancelled_ = false;
};

}  // namespace kx::pb::card
