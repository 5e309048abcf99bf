// What the acquisition program keeps about its data file between commands: the file's name and
// its open recording, the recording state (0 no file open, 1 open for recording or append, 2
// being closed), the append flag, the requested size, the file limit and the program's copy of
// the bytes the disk writer may still write, the comment waiting for the file, and the last
// disk error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/recording/recording_file.h"

namespace kx::acq {

struct RecordingState {
  std::string dataFileName;            // full path; empty = none chosen
  std::string lastRecordedPath;        // the file a recording last started in (kept after Close)
  std::unique_ptr<RecordingFile> file; // while a recording file is open
  int state = 0;                       // RecordingState: 0, 1, 2
  bool appendMode = false;
  bool keepNameOnClose = false;
  std::uint32_t headerSize = 0;
  std::uint64_t existingDataBytes = 0;
  std::uint32_t fileLimit = 0;
  std::uint32_t freeBytes = 0;         // 0xFFFFFFFF after Stop
  std::uint32_t startTime = 0;
  bool commentPending = false;
  std::string pendingComment;
  std::string slotComment;             // a comment text another process left with command 208
  std::uint16_t lastDiskError = 0;
  bool fullShown = false;
  std::uint32_t lastGapCount = 0;
  std::string lastPercentText;
  std::uint64_t lastPercentTick = 0;   // of the last KivrelPercent broadcast
  // A recording command is running (its waits for the writer and the server pump messages);
  // the recording commands that arrive meanwhile wait in `deferred` and run after it.
  bool busy = false;
  std::vector<unsigned> deferred;
};

}  // namespace kx::acq
