// Surroundings of the saving library's tests.
#include "playback/save/tests/support/save_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "acquisition/recording/recording_file.h"
#include "playback/file/data_file_open.h"
#include "playback/save/save_strings.h"

namespace kx::pb::test {

// Helpers that prepare the saving tests and examine their files from outside: raw bytes, the
// playback open, and a reopen and close by the acquisition code.
void SaveTest::SetUp() {
  PlaybackFileTest::SetUp();
  RegisterSaveStrings();
}

// Binary mode keeps line ends and the 0x1A end byte as stored; a file that cannot be opened reads
// as empty.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

void OpenForTest(OpenFileState& state, const std::string& path) {
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(OpenFileLayer(state, path), 0) << path;
}

AppendResult AcquisitionAppend(const std::string& path) {
  AppendResult result;
  acq::RecordingEnvironment env;
  env.warn = [&](acq::StringId id, const std::string& text) {
    result.warnings.push_back(std::to_string(static_cast<unsigned>(id)) + " " + text);
  };
  env.askYesNo = [](acq::StringId, const std::string&) { return true; };
  env.now = [] { return 1700000000u; };
  acq::RecordingFile file;
  acq::DataFileImage image;
  std::vector<std::string> annotations;
  result.reopen = file.reopen(path, image, annotations, env);
  // On failure the byte count and closed stay at their defaults.
  if (result.reopen != 0) return result;
  result.existingDataBytes = file.existingDataBytes();
  EXPECT_EQ(file.close(image, annotations, env), 0);
  // Read after close, so it shows what close left on disk.
  result.closed = acq::test::ReadDataFileAt(path);
  return result;
}

}  // namespace kx::pb::test
