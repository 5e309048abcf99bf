// The rewrite of a data file's byte counts: the 10 bytes at offset 8 and nothing else; a failed
// write is reported with the file's name and closes the file.
#include "acquisition/dialogs/header_counts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "acquisition/tests/support/program_rig.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/tests/support/child_process.h"

namespace kx::acq {
namespace {

// Rewrites the counts of an existing file through an open handle, once with write access and once
// without. The same header image and `pending` flag go through both calls, so the test sees what
// success changes and what failure leaves as it was.
TEST(HeaderCounts, RewritesTheCountsOnly) {
  test::MessageRig rig;
  kxtest::TempFolder folder;
  const std::string path = folder / "RUN.KVR";
  // A uniform filler makes a stray write outside the ten bytes visible in the comparison.
  const std::vector<std::uint8_t> original(200, 0xAA);
  kx::test::writeBytes(path, original);
  DataFileHeader image{};
  // No two bytes are alike, so a wrong byte order or swapped fields would show.
  image.dataBytes = 0x01020304;
  image.eventMarkBytes = 0x05060708;
  image.annotationBytes = 0x090A;
  image.displayOptions = kDisplayTimeMarker | kDisplayLive;
  bool pending = true;
  plat::File file = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                     plat::FileDisposition::OpenExisting);
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(RewriteHeaderCounts(file, image, pending, "RUN.KVR", 0), 0);
  file.close();
  std::vector<std::uint8_t> expected = original;
  // Two four-byte counts and a two-byte one, each with its low byte first: 0x01020304 is stored as
  // 04 03 02 01.
  const std::uint8_t counts[] = {0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05, 0x0A, 0x09};
  std::memcpy(&expected[8], counts, sizeof counts);
  EXPECT_EQ(kx::test::readBytes(path), expected);
  EXPECT_EQ(image.displayOptions, kDisplayLive);
  EXPECT_FALSE(pending);

  // Success cleared the flag; it is set again to show that a failed write keeps it.
  pending = true;
  // A handle without write access makes the write fail.
  plat::File readOnly = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                         plat::FileDisposition::OpenExisting);
  EXPECT_EQ(RewriteHeaderCounts(readOnly, image, pending, "RUN.KVR", 0), -1);
  EXPECT_FALSE(readOnly.isOpen());
  EXPECT_TRUE(pending);
  EXPECT_EQ(rig.texts(), std::vector<std::string>{"Cannot write RUN.KVR."});
}

}  // namespace
}  // namespace kx::acq
