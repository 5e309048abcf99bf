// The fuzz harness's corpus of malformed inputs (huge counts and lengths, no channels, more
// channels than records, packed divisors of 0 and 255, intervals no recording has, references
// beyond their files, short records, card and older headers, random bytes) replayed through the
// same entry points under the normal build: each ends with the file refused or read, never a
// crash or an allocation the file's size does not justify.
#include "playback/file/fuzz/file_layer_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

class FuzzCorpus : public PlaybackFileTest {};

TEST_F(FuzzCorpus, EveryInputEndsWithoutACrash) {
  const std::filesystem::path corpus = std::filesystem::path(KX_SOURCE_DIR) / "playback/file/fuzz/corpus";
  std::size_t inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzz::RunFileLayerInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            std::filesystem::current_path().string());
    ++inputs;
  }
  EXPECT_GE(inputs, 15u);
}

}  // namespace
}  // namespace kx::pb::test
