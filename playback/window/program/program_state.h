// The playback program's state: one PlaybackProgram per process (tests make a fresh one per run).
// It holds the start-up values (command line, parameter file, registered messages), the viewed
// file with its sample buffer and stepper, the display, the window's modes (sync, follow,
// placement, wheel, keys) and the menu states last applied.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "playback/save/calibration_file.h"
#include "playback/display/display_view.h"
#include "playback/display/stepper_column_source.h"
#include "playback/export/export_dialogs.h"
#include "playback/export/file_name_dialog.h"
#include "playback/file/open_file_state.h"
#include "playback/file/sample_reader.h"
#include "playback/file/sample_stepper.h"
#include "playback/file/time_positions.h"
#include "playback/marks/cursor_moves.h"
#include "playback/marks/time_marker.h"
#include "playback/measure/range_dialog.h"
#include "playback/measure/statistics_file.h"
#include "playback/file/older_header_import.h"
#include "playback/window/program/program_edition.h"
#include "playback/print/print_options.h"
#include "playback/save/note_file.h"
#include "playback/window/program/mouse_state.h"
#include "playback/window/program/screen_metrics.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/view/split_pane_state.h"
#include "playback/window/xy/xy_pane_state.h"
#include "playback/live/live_link.h"
#include "ui/base/win_types.h"
#include "ui/draw/font.h"
#include "ui/window/print_dialog.h"

namespace kx::pb {

inline constexpr char kPlaybackClass[] = "PlaybackWClass";
inline constexpr char kPlaybackTitle[] = "KIVREL";
inline constexpr char kPlaybackMenuName[] = "PlaybackMenu";
inline constexpr ui::UINT kSysCmdAlwaysOnTop = 4096;
inline constexpr std::size_t kParameterBlockBytes = 1024;

// The values of the parameter file's fixed block that the program keeps.
struct PlaybackParameters {
  std::string path;  // full path of the parameter file that was read
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kParameterBlockBytes, 0);
  std::uint16_t boardBase = 0;      // word 32 (no slot probe on this platform)
  std::uint8_t boardKind = 0;       // byte 42
  std::uint8_t boardType = 0;       // byte 785
  std::uint8_t boardSetting = 0;    // byte 790
  std::uint16_t rateDivisor = 0;    // word 946
  std::uint8_t exportOptions = 0;   // byte 950, held XOR 3
  std::uint8_t playbackOptions = 0; // byte 951
  std::uint8_t displayOptions = 0;  // byte 782
  std::uint8_t markChannel = 0;     // byte 989
  char saveAsFormat = '2';          // byte 935 low nibble as "0" + value, "0" read as "2"
  std::int16_t windowX = 0;         // words 980 and 982: the first placement
  std::int16_t windowY = 0;
};

// What a long operation that reads with the display's reader saves and puts back.
struct HeldView {
  int scrollDirection = 1;
  StepperState reader;
  int ringLeft = 0, ringRight = 0, fillFront = 0, fillBack = 0;
  std::int64_t frontColumn = 0, backColumn = -1, readerSample = 0;
  int repeatCount = 0;
};

// A channel number typed after "=" (one strip) or ":" (a range of strips).
struct TypedAssignment {
  int state = 0;  // 0 not typing, 1 waiting for the first digit, 2 one digit typed, 3 two
  int first = 0, second = 0;
  bool range = false;
};

// Follow mode's chain to the next recording (follow_chain.h).
struct FollowChain {
  int attempt = -1;  // -1 idle; 0 the name still to be read; 1..20 the retries
  std::uint32_t previousStart = 0;  // start time of the recording left
  std::string name;
};

// The three enable states of the menu rules and their last applied values.
struct MenuStates {
  int strip = -1, channel = -1, realChannel = -1, calibrationBlocked = -1;
};

// The cursor and limit lines of a file just opened: cursor 0, the limits at the screen's edges.
inline constexpr XyLines kLinesAtOpen{0, -32768, 32767, 0};

struct PlaybackProgram {
  // The edition this program runs as, and the file layer's edition it made (nothing: standard).
  const ProgramEdition* edition = &StandardPlaybackEdition();
  std::unique_ptr<FileEdition> fileEdition;
  ui::UINT msgAlarm = 0;  // the edition's alarm message, once the start succeeded

  // Start-up.
  std::vector<std::string> arguments;
  std::string commandLine;  // after the options: the data-file name
  std::string driverLibrary;
  int deviceNumber = -1;
  bool followMode = false;
  bool followStarted = false;
  std::string baseTitle = kPlaybackTitle;
  PlaybackParameters parameters;
  bool startedMinimized = false;
  int placementState = -1;  // -1 initially, 1 deferred, 0 done
  bool firstPlacement = true;
  ScreenMetrics metrics;
  int wheelLines = 3;

  // Window.
  ui::HWND mainWindow = 0;
  ui::HWND scrollBar = 0;
  ui::HWND paneScrollBar = 0;
  ui::HMENU menuBar = 0;  // kept while the sync view has taken it off
  int nestingDepth = 0;
  std::uint32_t exitCode = 0;
  bool exitUnderWay = false;
  bool continuousFill = false;
  bool busy = false;  // a long operation reads with the display's reader
  ui::RECT collected{};
  HeldView savedView;
  bool syncHidden = false;
  int syncState = 0;
  bool followSync = false;
  bool syncSent = false;  // this window's Sync command sent the time now under way
  ui::UINT msgSync = 0, msgCmd = 0, msgTime = 0;
  bool alwaysOnTop = false;
  bool menuOpen = false;
  bool helpMode = false;
  int wheelAccumulator = 0;
  bool shiftHeld = false, ctrlHeld = false;
  int keyRepeatStep = 0;
  int autoscroll = 0;  // -1 left, 0 off, 1 right
  int autoscrollInterval = 54;
  bool thumbTracking = false;    // the scroll thumb is being dragged
  unsigned trackedLiveMode = 0;  // the live-display kind put back when the drag ends
  int chainFlag = 1;  // the data-byte count last seen while the viewed file was being recorded
  FollowChain followChain;
  TypedAssignment typing;  // a channel number typed after "=" or ":"
  bool swallowLeftUp = false, swallowRightUp = false;
  MenuStates menu;

  // The viewed file and its display.
  OpenFileState file;
  SampleBlockBuffer buffer;
  std::unique_ptr<SampleStepper> stepper;
  std::unique_ptr<StepperColumnSource> source;
  std::unique_ptr<TimePositions> positions;
  PlaybackDisplay display;
  int selectedSlot = -1;
  bool fileOpen = false;
  std::string previousName;
  std::string currentName;
  MouseState mouse;
  unsigned cursorLinesDrawn = 0;  // bit 0 cursor, 1 left limit, 2 right limit (XOR lines on screen)
  // With a lower pane, the cursor, limit lines and active line of the view not shown (the
  // whole-file view while scrolling, the scrolled view while the whole file shows), swapped with
  // the shown ones when the view changes (SetViewCompression).
  XyLines otherViewLines = kLinesAtOpen;
  bool placing = false;          // PlaceMainWindow runs
  int allocatedW = 0, allocatedH = 0;  // the size the rings and the painter were made for
  std::shared_ptr<const ui::Font> statusFont;
  bool dataCursor = true;
  bool timeMarkerOn = false;
  // Decimals of the time readouts in the display's time unit (status line, notes, lists): set at
  // open from the interval and the recording's length so that its longest time keeps to its field.
  int timeDecimals = 3;
  // The same for the times counted from the start of the file in their own unit (seconds while
  // minutes and seconds are shown, even with milliseconds chosen): statistics, files, hard copy.
  int timeFromStartDecimals = 3;
  MarkerReturn markerReturn;  // where Go to TM Position came from
  TimeMarker timeMarker;      // the flagged display columns of the time marker
  bool engineeringDialogOpen = false;
  ScaleUndo undo;
  CalibrationState calibration;
  // The settings a save of the viewed file keeps (KeptSettings, save_prompts.h) as the file holds
  // them: at open, and after each save that wrote them.
  std::vector<std::uint8_t> settingsInFile;
  PrintOptions printOptions;                  // kept from start to end
  std::shared_ptr<ui::PrinterSetup> printerSetup;  // the printer chosen last
  std::string hardCopyComment;                 // printed in the hard copy's header
  // While a print runs, a close waits for its end: the window stays (the print still draws and
  // reports into it) and closes once the print is over.
  bool printing = false;
  bool closeAfterPrint = false;
  RangeSearchMemory rangeSearch;  // Go to Range's limits, kept for the next search on the channel
  StatisticsFile statisticsFile;  // where Statistics appends its rows
  // The file dialogs' memory, from the parameter file at first use (RememberedDialogs).
  std::optional<FileDialogMemory> fileDialogs;
  // The save question of a close with a file open: true to close. Unset: EXITSVBOX.
  std::function<bool(ui::HWND)> closeQuestion;
  SpectrumPane spectrum;  // the spectrum of strip 1's channel in the lower pane
  XyPaneState xy;      // the XY pane (xy_pane.h)
  SplitPaneMemory split;  // the lower pane's size and format kept by Exit/Enter Split (pane_commands.h)
  LiveLink liveLink;   // the live link through a driver library (live_link_commands.h)
  ui::HWND engineeringDialog = 0;  // the modeless Engineering Unit Settings while it is open
  // Save As and the notes (save_as_commands.h): what the spreadsheet dialog remembers during the
  // run, and the note file of the viewed file.
  SpreadsheetMemory sheet;
  NoteFileState note;
  bool noteShown = false;  // "NOTE" in the status line until the note timer ticks
  bool rawUnsigned = false;  // Raw Unsigned Data (942): readouts and notes as unsigned words
  // Outside programs started without waiting (Export to Excel), collected once they end.
  std::vector<plat::ProcessRef> outsidePrograms;
  // Where the converter of files of other formats lies; empty: the program's folder.
  std::string converterFolder;
  // The rate of a file with the older header, stored again when a save converts the header.
  OlderRate olderRate;
  // Analog-output playback's channel, the speed ratio asked for and the device's interval between
  // output points, kept for the file named (another file chooses them anew).
  int dacChannel = 255;
  double dacRatio = 1.0;
  double dacInterval = 0;
  std::string dacFile;

  // Records of the header image (as many as the file has).
  DataFileHeader header() const;
  void storeHeader(const DataFileHeader& h);
  std::vector<ChannelRecord> records() const;
  void storeRecords(const std::vector<ChannelRecord>& records);
};

// The program of this process, and a fresh one for a new run as `edition` (with the file layer's
// edition the record makes).
PlaybackProgram& Playback();
PlaybackProgram& NewPlayback(const ProgramEdition& edition = StandardPlaybackEdition());

}  // namespace kx::pb
