// The positional arguments at start-up: the data-file name, the reference file, the size or
// duration word with its check against the disk and the header, "-A" and "-S"; and reading the
// header image the acquisition is set up from (the reference file's header, else the parameter
// file's default image).
#pragma once

#include <cstdint>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Reads the arguments into state.data and checks the size word: 0, or -1 after its message
// (or with exitCode 7 when "-A" was given and the size cannot be used).
int ApplyDataArguments(ProgramState& state, ui::HWND window);

// What the size check compares with.
struct SizeLimits {
  std::uint64_t freeBytes = 0;         // free space on the data file's drive
  std::uint32_t headerSize = 0;
  std::uint32_t existingDataBytes = 0; // when appending
  unsigned channels = 1;
  std::uint32_t blockSize = 0;         // bytes of one block
};

// The size check: 1 when `size` can be used, 0 when the dialog must decide (after warning 21,
// 22 or 47, `size` adjusted to the largest size for 21), -1 with *exitCode 7 when "-A" cannot
// use it.
int CheckFileSize(std::uint32_t& size, const SizeLimits& limits, bool recordAtStart,
                  std::uint32_t* exitCode, ui::HWND owner);

// Reads the header source into state.header and state.headerRecords (a reference file with its
// checks and annotations, see acquisition/recording/reference_header.h): 0, or -1 after its
// message.
int ReadHeaderSource(ProgramState& state, ui::HWND window);

// The size of the next data file once the header source is read (state.header): without a
// data file, the image's data bytes when they hold a second of samples and four blocks (plus
// the header); otherwise, when no size was checked yet, the default file size, checked. Then the
// image's counts become those of an open recording (data bytes 1, no marks, no annotations).
// 0, or -1 after the check's message (exitCode 7 with "-A").
int SetNextFileSize(ProgramState& state, ui::HWND window);

// Once the acquisition is set up (its channels, its rate and the header its files are written
// with): a recording time on the command line sizes the next file with them, so that the file
// holds the time told. 0, or -1 after the size check's message (exitCode 7 with "-A").
int CountRecordingTimeAsSetUp(ProgramState& state, ui::HWND window);

}  // namespace kx::acq
