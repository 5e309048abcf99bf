// FILESIZEBOX: the size of the next data file in kilobytes or, equivalently, its recording time,
// asked when a file is opened for recording or appending. The size field and the time field
// follow each other; the size is checked against the 4 GB limit of a data file (in 64 bits),
// against the header and one scan, and against the free space of the file's drive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/program/program_state.h"

namespace kx::acq {

inline constexpr int kFileSizeLabel = 2400;
inline constexpr int kFileSizeEdit = 2401;
inline constexpr int kFileSizeRateText = 2402;
inline constexpr int kFileSizeTimeEdit = 2403;

struct FileSizeSetup {
  bool appendMode = false;
  std::uint64_t dataInFile = 0;            // appending: bytes already in the file
  double totalRate = 0;                    // samples per second of all channels
  // A new file: the header it will be written with (its channel records are more than the
  // enabled channels); 0 counts 112 + 36 x enabled channels.
  std::uint64_t newFileHeaderBytes = 0;
  std::vector<unsigned> annotationLengths; // of the enabled channels (new files)
  std::string dataPath;                    // the data file; its folder's free space counts
  // Free bytes for the caller on the drive of a path (the real query when empty).
  std::function<std::uint64_t(const std::string&)> freeBytes;
};

// Free bytes of the file system that holds `path` (its folder when the file does not exist).
std::uint64_t DiskFreeBytes(const std::string& path);

// 1: state.fileSizeBytes set (and the default size for a new file); 0: cancelled.
ui::INT_PTR RunFileSizeDialog(ProgramState& state, ui::HWND owner, const FileSizeSetup& setup);

}  // namespace kx::acq
