// The block reader: aligned blocks of either size hold the words at their indices, the last block
// may end short without an error, and a failing read is reported as a data-block error.
#include "playback/file/sample_reader.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/syscalls.h"
#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

class BlockReader : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    Fixture f;
    f.channels = 3;
    f.samples = RampSamples(3, 20000);  // 120000 bytes: blocks across the header and the end
    f.entries = {5, 1};
    WriteFixture("BLK.KVR", f);
    samples = f.samples;
    ASSERT_EQ(OpenFileLayer(file, "BLK.KVR"), 0) << LastBox();
  }
  OpenFileState file;
  SampleBlockBuffer buffer;
  std::vector<std::int16_t> samples;
};

TEST_F(BlockReader, EveryWordIsReadThroughAlignedBlocksOfEitherSize) {
  for (bool small : {false, true}) {
    buffer.setSmallBlocks(small);
    for (std::int64_t i : {0, 1, 2, 15793, 16383, 16384, 30000, 59999}) {
      EXPECT_EQ(SampleWordAt(file, buffer, i), samples[static_cast<std::size_t>(i)]) << i;
      EXPECT_EQ(buffer.blockStart[0] % buffer.blockSize, 0);
      EXPECT_LE(buffer.blockStart[0], static_cast<std::int64_t>(1156 + 2 * i));
    }
  }
  EXPECT_TRUE(host.boxes().empty());
}

TEST_F(BlockReader, TheLastBlockEndsShortWithoutAnErrorAndTheSecondHalfIsSeparate) {
  const std::int64_t last = 59999;
  const std::int64_t got = ReadSampleBlock(file, buffer, last, 1);
  EXPECT_EQ(got, static_cast<std::int64_t>(1156 + 120000 + 8 - buffer.blockStart[1]));
  EXPECT_EQ(buffer.blockStart[0], kBlockEmpty) << "half 0 untouched";
  EXPECT_TRUE(host.boxes().empty());
}

TEST_F(BlockReader, AFailingReadIsReportedAsADataBlockError) {
  plat::Syscalls failing = plat::realSyscalls();
  failing.pread = [](int, void*, size_t, std::int64_t) -> long {
    errno = EIO;
    return -1;
  };
  {
    plat::ScopedSyscalls scoped(failing);
    EXPECT_EQ(ReadSampleBlock(file, buffer, 20000, 0), -1);
  }
  ASSERT_EQ(host.boxes().size(), 1u);
  EXPECT_EQ(LastBox().rfind("DATA FILE BLOCK 64 DISK ERROR ", 0), 0u) << LastBox();
  EXPECT_TRUE(file.fileHandle) << "the file stays open";
}

}  // namespace
}  // namespace kx::pb::test
