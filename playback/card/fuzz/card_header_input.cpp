// The card header fuzz harness's run of one input.
#include "playback/card/fuzz/card_header_input.h"

#include <algorithm>
#include <fstream>

#include "playback/card/card_edition.h"
#include "playback/card/card_refresh.h"
#include "playback/card/card_time.h"
#include "playback/file/data_file_open.h"
#include "playback/file/playback_strings.h"
#include "playback/file/program_exception.h"
#include "playback/file/sample_stepper.h"

namespace kx::pb::card::fuzz {
namespace {

void Exercise(OpenFileState& state, CardEdition& edition) {
  SampleBlockBuffer buffer;
  const std::int64_t words = static_cast<std::int64_t>(state.totalScans() * state.N);
  // Bounds the pass on large inputs: 10000 words give step 2 and 5000 reads, and the floor of 1
  // keeps the loop advancing below 4096 words.
  const std::int64_t step = std::max<std::int64_t>(1, words / 4096);
  for (std::int64_t i = 0; i < words; i += step) SampleWordAt(state, buffer, i);
  buffer.setSmallBlocks(true);
  for (std::int64_t i : {std::int64_t{0}, words / 2, words - 1}) {
    // With no words the list is 0, 0 and -1, and the check rejects all three.
    if (i >= 0 && i < words) SampleWordAt(state, buffer, i);
  }
  SampleStepper stepper(state, buffer);
  stepper.state().compression = 1;
  stepper.state().stepperMode = kStepperLongOperation;
  // Starts at most 32 words before the end, so the 96 calls outnumber the words left; a shorter
  // file starts at 0.
  stepper.state().readerSample = std::max<std::int64_t>(0, words - 32);
  for (int i = 0; i < 96; ++i) stepper.NextSample();
  TimePositions positions(state);
  const std::uint32_t last = SampleToTime(state, positions, std::max<std::int64_t>(0, words - 1));
  const std::uint32_t first = SampleToTime(state, positions, 0);
  if (state.totalScans() < 100000) {
    FindTimePosition(state, positions, last, 0);
    // Unsigned arithmetic: a first time of 0 wraps to 0xFFFFFFFF here.
    FindTimePosition(state, positions, first - 1, 0);
    FindTimePosition(state, positions, last + 1, 0);
  }
  OnAlarmMessage(state, edition.card(), buffer);
  SampleWordAt(state, buffer, 0);
}

}  // namespace

void RunCardHeaderInput(const std::uint8_t* data, std::size_t size, const std::string& folder) {
  RegisterPlaybackStrings();
  // The name is fixed, so runs in parallel need separate folders.
  const std::string path = folder + "/FUZZ.KVD";
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // open below.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Declared before the state, which keeps a pointer to it, and so destroyed after it.
  CardEdition edition;
  OpenFileState state;
  state.edition = &edition;
  try {
    if (OpenFileLayer(state, path) == 0) Exercise(state, edition);
  } catch (const ProgramException&) {
    // The window procedure takes these and closes the file.
  }
  CloseFileLayer(state);
}

}  // namespace kx::pb::card::fuzz
