// Surroundings of the playback file-layer tests.
#include "playback/file/tests/support/playback_test_env.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "playback/file/file_access.h"
#include "playback/file/playback_strings.h"
#include "ui/window/host.h"
#include "ui/window/string_table.h"

namespace kx::pb::test {

void PlaybackFileTest::SetUp() {
  home_ = std::filesystem::current_path().string();
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pbfileXXXXXX";
  // mkdtemp replaces the X's inside `pattern` itself, which therefore names the new folder
  // afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  std::filesystem::current_path(pattern);
  ui::SetHost(&host);
  ui::ClearStrings();
  RegisterPlaybackStrings();
}

void PlaybackFileTest::TearDown() {
  ui::ClearStrings();
  ui::SetHost(nullptr);
  // The folder to delete is taken from the working folder, so a test that changes it must change
  // back before it ends.
  const std::string folder = std::filesystem::current_path().string();
  std::filesystem::current_path(home_);
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of the teardown.
  std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> PlaybackFileTest::BoxTexts() const {
  std::vector<std::string> texts;
  for (const ui::ShownBox& box : host.boxes()) texts.push_back(box.request.text);
  return texts;
}

std::string PlaybackFileTest::LastBox() const {
  return host.boxes().empty() ? std::string() : host.boxes().back().request.text;
}

// A failed ASSERT leaves only this helper; the calling test goes on unless it checks for fatal
// failures.
void PrepareHeaderRead(OpenFileState& state, const std::string& path, unsigned records, std::uint64_t dataStart) {
  state.fileName = path;
  state.openRecord.fullPath = std::filesystem::absolute(path).string();
  state.fileHandle = OpenWithRetry(path, state.openRecord, OF_SHARE_DENY_NONE);
  ASSERT_TRUE(state.fileHandle) << path;
  state.handleHeld = OF_SHARE_DENY_NONE;
  std::uint8_t first[8] = {};
  ASSERT_EQ(ReadAt(state.fileHandle, 0, first, 8), 8);
  // The channel count below comes from word 0 of the image, so these bytes must be in place first.
  std::copy(first, first + 8, state.image.begin());
  state.newHeader = true;  // a current header, as the open has found it before it reads the rest
  state.R = records;
  // Below 30 records only the low 5 bits count, otherwise the low 8: a word of 0x22 gives 2
  // channels with 29 records and 34 with 30.
  state.N = state.field<std::uint16_t>(0) & (records < 30 ? 0x1F : 0xFF);
  state.scanBytes = 2ull * state.N;
  state.dataStart = dataStart;
  state.trailerStart = static_cast<std::uint64_t>(state.fileHandle.size());
}

}  // namespace kx::pb::test
