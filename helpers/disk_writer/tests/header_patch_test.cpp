// The disk writer's service of the program's header patches: a patch inside the header's bytes
// goes into the file it holds, synced, and its next sample goes where it would have gone; a patch
// that reaches outside the header, into its end mark, or would change its geometry or counts is
// refused and leaves the file as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/control_block.h"
#include "helpers/disk_writer/header_patch.h"
#include "platform/file.h"
#include "platform/tests/support/child_process.h"

namespace kx::dsk {
namespace {

constexpr std::uint32_t kHeaderSize = 1156;  // 29 records

// A header of an unfinished recording (dataBytes 1) with 2 bytes of samples after it.
std::string FileBytes() {
  std::string b(kHeaderSize + 2, '\x11');
  b[4] = 110;
  b[5] = 36;
  b[6] = static_cast<char>(kHeaderSize & 0xFF);
  b[7] = static_cast<char>(kHeaderSize >> 8);
  std::memset(b.data() + 8, 0, 10);
  b[8] = 1;
  b[kHeaderSize - 2] = '\x01';
  b[kHeaderSize - 1] = '\x80';
  return b;
}

TEST(HeaderPatch, WritesWithinTheHeaderAndRefusesWhatWouldBreakTheFile) {
  struct Case {
    const char* name;
    std::uint32_t offset, bytes;
    std::uint16_t answer;
  };
  const std::string fixed = FileBytes().substr(4, 14);  // bytes 4-17 as they are
  for (const Case& c : {
           Case{"a_channel_record", 110, 36, HeaderPatch::written},
           Case{"the_fixed_part_with_its_counts_as_they_are", 4, 106, HeaderPatch::written},
           Case{"the_last_record_up_to_the_end_mark", kHeaderSize - 38, 36, HeaderPatch::written},
           Case{"into_the_end_mark", kHeaderSize - 36, 36, HeaderPatch::refused},
           Case{"into_the_samples", kHeaderSize - 2, 4, HeaderPatch::refused},
           Case{"bytes_0_to_3", 0, 36, HeaderPatch::refused},
           Case{"the_header_size", 6, 2, HeaderPatch::refused},
           Case{"the_data_byte_count", 8, 4, HeaderPatch::refused},
           Case{"nothing", 110, 0, HeaderPatch::refused},
           Case{"longer_than_the_mailbox", 110, 107, HeaderPatch::refused},
       }) {
    SCOPED_TRACE(c.name);
    kxtest::TempFolder folder;
    const std::string path = folder / "RUN1.KVR";
    std::ofstream(path, std::ios::binary) << FileBytes();
    plat::File file = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                       plat::FileDisposition::OpenExisting);
    ASSERT_TRUE(file);
    const std::int64_t end = file.seek(0, plat::SeekFrom::End);
    AcquisitionControlBlock cb{};
    std::vector<std::uint8_t> data(kHeaderPatchMaxBytes, 0x5A);
    // Where the patch covers bytes 4-17 it carries them unchanged, except where the case changes them.
    for (std::uint32_t at = c.offset; at < c.offset + c.bytes && at < 18 && at - c.offset < data.size(); ++at) {
      if (at >= 4) data[at - c.offset] = static_cast<std::uint8_t>(fixed[at - 4]);
    }
    if (c.offset == 6 || c.offset == 8) data[0] ^= 0x40;
    std::memcpy(cb.headerPatchData, data.data(), data.size());
    cb.headerPatchOffset = static_cast<std::uint16_t>(c.offset);
    cb.headerPatchBytes = static_cast<std::uint16_t>(c.bytes);
    EXPECT_FALSE(ServeHeaderPatch(cb, file, end)) << "nothing posted yet";
    atomicHeaderPatchState(cb).store(HeaderPatch::posted);
    ASSERT_TRUE(ServeHeaderPatch(cb, file, end));
    EXPECT_EQ(atomicHeaderPatchState(cb).load(), c.answer);
    EXPECT_EQ(file.position(), end) << "the next samples go where they would have gone";
    ASSERT_TRUE(file.close());

    std::ifstream in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string expected = FileBytes();
    if (c.answer == HeaderPatch::written) std::memcpy(expected.data() + c.offset, data.data(), c.bytes);
    EXPECT_EQ(after, expected);
  }
}

}  // namespace
}  // namespace kx::dsk
