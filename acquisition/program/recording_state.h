// What the acquisition program keeps about its data file: what the command line and the
// start-up set (the data file named, the file size and whether it was checked), and between
// commands the file's name and its open recording, the recording state (0 no file open, 1 open
// for recording or append, 2 being closed), the append flag, the requested size, the file limit
// and the program's copy of the bytes the disk writer may still write, the comment waiting for
// the file, the last disk error, and what the file dialogs remember (the default extension, the
// filter).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/data_file/recording_file.h"
#include "acquisition/device/command_line.h"

namespace kx::acq {

// RecordingState::freeBytes after Stop.
inline constexpr std::uint32_t kStoppedFreeBytes = 0xFFFFFFFFu;

struct RecordingState {
  std::string dataFileName;            // full path: the file dialog starts from it
  bool fileChosen = false;             // dataFileName is the data file (Record runs Open when not)
  bool nextFilePending = false;        // Open takes the next numbered name without its dialog
  std::string lastRecordedPath;        // the file a recording last started in (kept after Close)
  std::unique_ptr<RecordingFile> file; // while a recording file is open
  int state = 0;                       // RecordingState: 0, 1, 2
  // A file is being reopened for append: from the first look at its header until the disk
  // writer has answered (the waits and boxes on the way pump the program's messages).
  bool opening = false;
  bool appendMode = false;
  bool keepNameOnClose = false;
  bool stopClosing = false;            // Stop runs as the first half of Close (Exit on Full)
  std::uint32_t headerSize = 0;
  std::uint64_t existingDataBytes = 0;
  std::uint32_t fileLimit = 0;
  std::uint32_t freeBytes = 0;         // 0xFFFFFFFF after Stop
  std::uint32_t startTime = 0;
  bool commentPending = false;
  std::string pendingComment;
  // The comment texts other processes left with command 208, one for each such command still to
  // run (a command that arrives while a recording command runs waits for it), in their order.
  std::deque<std::string> slotComments;
  std::int64_t eventBytesAtMark = -1;  // .KVE's size when the last mark was asked for (-1: no .KVE)
  std::uint16_t lastDiskError = 0;
  bool fullShown = false;
  std::uint32_t lastGapCount = 0;
  std::string lastPercentText;
  std::uint64_t lastPercentTick = 0;   // of the last KivrelPercent broadcast
  // A recording command, a stop, a close or the file-full handling is running (its waits for
  // the writer and the server, and its boxes, pump messages): the display update's file-full
  // check waits, the recording commands that arrive meanwhile wait in `deferred`, the window's
  // close and end wait in `deferredWindowMessages`, and all run after it (RecordingBusy).
  bool busy = false;
  std::vector<unsigned> deferred;
  std::vector<unsigned> deferredWindowMessages;
  bool closing = false;                // a close of the data file runs: a second one cannot
  // The file is being handed to the disk writer (its open may come at any moment): nothing else
  // opens it for writing meanwhile.
  bool handingFile = false;
  // The file dialogs: the default extension (empty when the last one had 4 or more characters),
  // the extension of the filter's second pair, and the filter chosen last (1-based).
  std::string defaultExtension = "KVR";
  std::string filterExtension = "KVR";
  int filterIndex = 2;
  // Free bytes of the drive that holds a path (the file system's answer when empty).
  std::function<std::uint64_t(const std::string&)> diskFreeBytes;

  // A data file is open, or on its way to being open: created or reopened and not yet answered
  // by the disk writer. Its header already states the channels and the rate its scans are taken at.
  bool fileHeld() const { return state != 0 || file != nullptr || opening; }
};

// The data file as the command line and the start-up set it.
struct DataFileSetup {
  DataArguments data;
  bool dataFileGiven = false;           // the data file named exists: it is appended to
  // The size of the next data file, and the same in KB rounded up. Freeze narrows it to the
  // room its file had left; `chosenFileSizeBytes` keeps the size the user chose (command line,
  // File Size dialog, reference file), which every Open takes again.
  std::uint32_t fileSizeBytes = 368640;
  std::uint32_t fileSizeKB = 360;
  std::uint32_t chosenFileSizeBytes = 368640;
  bool fileSizeChecked = false;         // the size was checked (argument or dialog)
};

// The size of the next data file for this file only (`chosen` false: Freeze's room left), or as
// the size chosen for every next file.
inline void SetFileSize(DataFileSetup& s, std::uint32_t bytes, bool chosen = true) {
  s.fileSizeBytes = bytes;
  s.fileSizeKB = static_cast<std::uint32_t>((std::uint64_t{bytes} + 1023) / 1024);
  if (chosen) s.chosenFileSizeBytes = bytes;
}

}  // namespace kx::acq
