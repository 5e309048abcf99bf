// The playback file-layer tests' surroundings: the scripted host that answers and records the
// layer's message boxes, the file layer's string table, and helpers to open fixtures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/file/open_file_state.h"
#include "ui/host/scripted_host.h"

namespace kx::pb::test {

// Each test works in a fresh folder of its own (its working folder), answers boxes through the
// scripted host and has the file layer's texts registered.
class PlaybackFileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The texts of the boxes shown so far.
  std::vector<std::string> BoxTexts() const;
  std::string LastBox() const;

  ui::ScriptedHost host;

 private:
  std::string home_;  // the working folder before the test
};

// Opens `path` for a direct ReadFileHeader: the handle, N from word 0, R and dataStart given,
// trailerStart the file size.
void PrepareHeaderRead(OpenFileState& state, const std::string& path, unsigned records, std::uint64_t dataStart);

}  // namespace kx::pb::test
