// The fuzz harness's run of one input through the file layer.
#include "playback/file/fuzz/file_layer_input.h"

#include <algorithm>
#include <fstream>

#include "playback/file/data_file_open.h"
#include "playback/file/growing_file.h"
#include "playback/file/playback_strings.h"
#include "playback/file/program_exception.h"
#include "playback/file/sample_stepper.h"
#include "playback/file/side_files.h"
#include "playback/file/time_positions.h"

namespace kx::pb::fuzz {
namespace {

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // opened. Truncation matters because every input reuses the same names in its folder.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Exercise(OpenFileState& state) {
  LoadEventMarks(state);
  for (std::size_t i = 0; i < std::min<std::size_t>(state.markImage.size(), 64); ++i) {
    if (state.markImage[i] < 0) CommentText(state, state.markImage[i]);
  }
  for (unsigned c = 0; c < state.N; ++c) ChannelAnnotation(state, c);
  SampleBlockBuffer buffer;
  const std::int64_t words = static_cast<std::int64_t>(state.totalScans() * state.N);
  // First, middle and last word: 10 words give 0, 5 and 9. Without data the last index is -1,
  // which the range test skips.
  for (std::int64_t i : {std::int64_t{0}, words / 2, words - 1}) {
    if (i >= 0 && i < words) SampleWordAt(state, buffer, i);
  }
  for (std::int32_t compression : {1, 3}) {
    SampleStepper stepper(state, buffer);
    stepper.state().compression = compression;
    stepper.state().stepperMode = kStepperLongOperation;
    stepper.state().readerChannel = static_cast<int>(state.N) - 1;
    // Starts at most 64 words before the end, fewer than the 96 calls that follow, and then makes
    // as many calls with the scroll direction reversed.
    stepper.state().readerSample = std::max<std::int64_t>(0, words - 64);
    for (int step = 0; step < 96; ++step) stepper.NextSample();
    stepper.state().scrollDirection = -1;
    for (int step = 0; step < 96; ++step) stepper.NextSample();
  }
  TimePositions positions(state);
  const std::uint64_t last = positions.SampleToTime(std::max<std::int64_t>(0, words - 1));
  positions.SampleToTime(0);
  if (state.totalScans() < 100000) positions.GoToTime(last, 0, {}, true);
  // Comes last because a refresh can move the data end and clear the mark image, which the steps
  // above rely on, and can raise ProgramException.
  RefreshGrowingFile(state);
}

}  // namespace

void RunFileLayerInput(const std::uint8_t* data, std::size_t size, const std::string& folder) {
  RegisterPlaybackStrings();
  std::size_t lengths[3] = {0, 0, 0};
  std::size_t at = 0;
  for (std::size_t& length : lengths) {
    // Lengths are little-endian. In a 5-byte input the first two are read, the third stays 0 and
    // `at` stops at 5, so `size - at` below cannot wrap.
    if (at + 2 <= size) length = data[at] | (data[at + 1] << 8);
    at = std::min(at + 2, size);
  }
  const std::string base = folder + "/FUZZ";
  const char* extensions[3] = {".KVE", ".KVN", ".KVU"};
  for (int i = 0; i < 3; ++i) {
    // With 10 bytes and lengths 3, 9 and 1, the side files get 3, 1 and 0 bytes and the data file
    // is empty.
    const std::size_t length = std::min(lengths[i], size - at);
    Write(base + extensions[i], data + at, length);
    at += length;
  }
  Write(base + ".KVR", data + at, size - at);
  OpenFileState state;
  try {
    if (OpenFileLayer(state, base + ".KVR") == 0) Exercise(state);
  } catch (const ProgramException&) {
    // The window procedure takes these and closes the file.
  }
  // Runs after a refused open and after an exception too, so that no handle stays open when the
  // next input rewrites these files.
  CloseFileLayer(state);
}

}  // namespace kx::pb::fuzz
