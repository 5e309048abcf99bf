// Test support: a recording left by an ended program, reopened as the program's next start does
// (every question answered Yes) and closed into a finished file.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/data_file/recording_file.h"
#include "acquisition/tests/support/data_file_reader.h"

namespace kx::acq::test {

// True when the reopen and the close both succeeded; `warnings` receives what they showed.
inline bool RecoverAndClose(const std::string& path, std::vector<std::string>& warnings) {
  RecordingEnvironment env;
  env.warn = [&](StringId id, const std::string& text) {
    warnings.push_back(std::to_string(static_cast<unsigned>(id)) + " " + text);
  };
  env.askYesNo = [](StringId, const std::string&) { return true; };
  env.now = [] { return static_cast<std::uint32_t>(std::time(nullptr)); };
  RecordingFile recovered;
  DataFileImage image;
  std::vector<std::string> annotations;
  return recovered.reopen(path, image, annotations, env) == 0 && recovered.close(image, annotations, env) == 0;
}

// The data file at `path` and its side files as they are now (what a crash leaves of the
// recording), copied into `folder`: the copy's path.
inline std::string CopyRecordingFiles(const std::string& path, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (const char* extension : {"KVR", "KVE", "KVN", "KVU"}) {
    std::filesystem::path side = path;
    side.replace_extension(extension);
    if (std::filesystem::exists(side)) std::filesystem::copy_file(side, folder / side.filename());
  }
  return (folder / std::filesystem::path(path).filename()).string();
}

// What a crash leaves of the recording at `path` now: its files copied into `folder`, recovered
// and closed as the next start does, and read back (a failed recovery or an unsound file fails
// the test).
inline ReadDataFile RecoveredAfterCrash(const std::string& path, const std::filesystem::path& folder) {
  const std::string left = CopyRecordingFiles(path, folder);
  std::vector<std::string> warnings;
  EXPECT_TRUE(RecoverAndClose(left, warnings)) << ::testing::PrintToString(warnings);
  ReadDataFile recovered = ReadDataFileAt(left);
  EXPECT_TRUE(recovered.sound()) << ::testing::PrintToString(recovered.problems);
  return recovered;
}

}  // namespace kx::acq::test
