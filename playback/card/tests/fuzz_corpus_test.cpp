// The card header fuzz harness's corpus (write positions and lengths beyond the file or the ring,
// no channels, too many channels, intervals no recording has, stop times holding negative counts,
// unknown times, cut headers, packed files, marks and stamps cut by the end of the data, random
// bytes) replayed through the same entry points under the normal build: each input ends with the
// file refused or read, never a crash or a read outside its buffers.
#include "playback/card/fuzz/card_header_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::card::test {
namespace {

class CardFuzzCorpus : public pb::test::PlaybackFileTest {};

TEST_F(CardFuzzCorpus, EveryInputEndsWithoutACrash) {
  const std::filesystem::path corpus = std::filesystem::path(KX_SOURCE_DIR) / "playback/card/fuzz/corpus";
  std::size_t inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzz::RunCardHeaderInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                             std::filesystem::current_path().string());
    ++inputs;
  }
  EXPECT_GE(inputs, 30u);
}

}  // namespace
}  // namespace kx::pb::card::test
