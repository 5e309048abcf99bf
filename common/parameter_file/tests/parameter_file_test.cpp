// Loading parameter files built by hand: the layout each size chooses, the refusals (no layout,
// a header image the file cannot hold, short reads), and where the file is searched.
#include "common/parameter_file/parameter_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"

namespace kx {
namespace {

using test::headerSizeOf;

// Hand-made files go through ParameterFile::load, and what it reports is compared with a table of
// sizes and header sizes. The file size picks the layout, and the header size in the image then
// has to fit the room that layout leaves. Further tests cut the reads short and search two folders
// for the file. The read hook and the current folder are process-wide, so scoped objects put both
// back.
struct LoadCase {
  const char* what;
  std::size_t size;
  std::uint16_t headerSize;     // written into the header image
  std::size_t imageOffset;      // where the fixture writes it (and where it must be read)
  ParameterFileError error;
  // For refused cases this field and the two below are not compared: the test moves on once load
  // returns nothing.
  unsigned channels;
  std::uint32_t annotations;
  unsigned records;
};

// With k = (size - 1134) / 68 rounded down, 4466 gives k = 49: annotations from 1024, the image at
// 1024 + 32 * 49 = 2592, and 110 + 36 * 49 bytes of header ending exactly at 4466. For k = 83 the
// layout has 144 channels, so the image starts at 5632 and the 1036 bytes after its fixed header
// hold 28 records, not 29.
const LoadCase kLoadCases[] = {
    {"16-channel layout, image filled exactly", 2734, headerSizeOf(16), 2048,
     ParameterFileError::none, 16, 144, 16},
    {"16-channel layout naming 29 records it cannot hold", 2734, headerSizeOf(29), 2048,
     ParameterFileError::cannotRead, 0, 0, 0},
    {"one byte more is the k = 23 layout", 2735, headerSizeOf(1), 1760,
     ParameterFileError::none, 23, 1024, 1},
    {"k = 49", 4466, headerSizeOf(49), 2592, ParameterFileError::none, 49, 1024, 49},
    {"k = 49 naming one record more than it holds", 4466, headerSizeOf(50), 2592,
     ParameterFileError::cannotRead, 0, 0, 0},
    {"k = 83 reads as 144 channels; room for 28 records", 1134 + 68 * 83, headerSizeOf(28), 5632,
     ParameterFileError::none, 144, 1024, 28},
    {"k = 83 naming 29 records", 1134 + 68 * 83, headerSizeOf(29), 5632,
     ParameterFileError::cannotRead, 0, 0, 0},
    {"k = 135 reads as 256 channels", 1134 + 68 * 135, headerSizeOf(27), 9216,
     ParameterFileError::none, 256, 1024, 27},
    {"256-channel form", 9326 + 36 * 100, headerSizeOf(100), 9216, ParameterFileError::none, 256,
     1024, 100},
    {"256-channel form, one byte more", 9326 + 36 * 100 + 1, headerSizeOf(100), 9216,
     ParameterFileError::cannotRead, 0, 0, 0},
    {"k above 256", 9326 + 36 * 260, headerSizeOf(100), 9216, ParameterFileError::cannotRead, 0,
     0, 0},
    {"smallest file: no channels, no records", 1134, headerSizeOf(0), 1024,
     ParameterFileError::none, 0, 1024, 0},
    {"k = 0 with room for one record", 1201, headerSizeOf(1), 1024, ParameterFileError::none, 0,
     1024, 1},
    {"k = 0 naming two records", 1201, headerSizeOf(2), 1024, ParameterFileError::cannotRead, 0,
     0, 0},
    {"header size below the fixed header", 1134, 100, 1024, ParameterFileError::cannotRead, 0, 0,
     0},
    {"one byte short of the smallest layout", 1133, headerSizeOf(0), 1024,
     ParameterFileError::cannotRead, 0, 0, 0},
    {"a block only", 1024, 0, 2000, ParameterFileError::cannotRead, 0, 0, 0},
    {"empty file", 0, 0, 2000, ParameterFileError::cannotRead, 0, 0, 0},
};

TEST(ParameterFileLoad, EachFixtureLoadsWithItsLayoutOrIsRefused) {
  kxtest::TempFolder folder;
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder / "DIZERARO.BIN";
    const std::uint32_t dataBytes = 0x00012340;
    auto image = test::parameterFileImage(c.size, c.imageOffset, c.headerSize, dataBytes);
    test::writeBytes(path, image);

    ParameterFileError error = ParameterFileError::none;
    auto pf = ParameterFile::load(path, &error);
    EXPECT_EQ(error, c.error);
    // A failed assertion here ends the whole test, not just this case, because the checks below
    // dereference pf.
    ASSERT_EQ(pf.has_value(), c.error == ParameterFileError::none);
    if (!pf) continue;
    EXPECT_EQ(pf->fileSize(), c.size);
    EXPECT_EQ(pf->annotationCount(), c.channels);
    EXPECT_EQ(pf->layout().annotationOffset, c.annotations);
    EXPECT_EQ(pf->layout().headerImageOffset, c.imageOffset);
    EXPECT_EQ(pf->imageRecords(), c.records);
    // The default size is the data bytes plus the header: for the first case 74560 + 686 = 75246.
    EXPECT_EQ(pf->defaultFileSize(), dataBytes + c.headerSize);
    // The block and the annotations are the file's own bytes.
    EXPECT_EQ(0, std::memcmp(&pf->block(), image.data(), sizeof(ParameterBlock)));
    if (c.channels > 0) {
      const auto last = pf->annotation(c.channels - 1);
      ASSERT_TRUE(last);
      // The last channel shows a wrong offset or stride best: with 16 channels from 144 it
      // occupies bytes 624 to 655.
      EXPECT_EQ(0, std::memcmp(last->data(), &image[c.annotations + 32 * (c.channels - 1)], 32));
    }
    // Channel numbers start at 0, so the count itself is the first one out of range, also when the
    // file has no channels.
    EXPECT_FALSE(pf->annotation(c.channels));
    const auto header = pf->readHeaderImage();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->records.size(), c.records);
    EXPECT_EQ(header->header.headerSize, c.headerSize);
  }
}

TEST(ParameterFileLoad, MissingFileCannotBeOpened) {
  kxtest::TempFolder folder;
  ParameterFileError error = ParameterFileError::none;
  EXPECT_FALSE(ParameterFile::load(folder / "DIZERARO.BIN", &error));
  EXPECT_EQ(error, ParameterFileError::cannotOpen);
}

// Every read of the load ended early in turn: each run is refused as unreadable, none reads on.
TEST(ParameterFileLoad, AShortReadAnywhereRefusesTheFile) {
  kxtest::TempFolder folder;
  const std::string path = folder / "DIZERARO.BIN";
  test::writeBytes(path, test::parameterFileImage(4466, 2592, headerSizeOf(49), 100));

  // Static, because a lambda that captures nothing is needed to convert to the plain function
  // pointer in the table.
  static int readsLeft;
  plat::Syscalls table = plat::realSyscalls();
  table.read = [](int fd, void* buffer, size_t count) -> long {
    // Only the chosen read comes back empty. The counter then goes below zero and later reads
    // reach the real call, so the loader has to notice the short read itself.
    if (--readsLeft == 0) return 0;  // the file ends early
    return plat::realSyscalls().read(fd, buffer, count);
  };
  int failures = 0;
  // If load made fewer than n reads, nothing would be cut short and the run would fail by loading.
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    readsLeft = n;
    plat::ScopedSyscalls scoped(table);
    ParameterFileError error = ParameterFileError::none;
    const bool loaded = ParameterFile::load(path, &error).has_value();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, ParameterFileError::cannotRead);
    failures += !loaded;
  }
  EXPECT_EQ(failures, 2);
}

// Changes the process's current folder for one scope and returns to the earlier one on
// destruction, or to the root if that could not be read.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& path) {
    char buffer[4096];
    saved_ = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    EXPECT_EQ(::chdir(path.c_str()), 0);
  }
  ~WorkingFolder() { (void)::chdir(saved_.c_str()); }

 private:
  std::string saved_;
};

TEST(ParameterFileFind, CurrentFolderFirstThenProgramFolderInAnyLetterCase) {
  kxtest::TempFolder current, program;
  // Declared after the temporary folders, so it is destroyed first and the process has left the
  // folder before its TempFolder goes.
  WorkingFolder cwd(current.path());
  std::string tried;

  EXPECT_FALSE(findParameterFile(program.path(), &tried));
  EXPECT_EQ(tried, program / "DIZERARO.BIN") << "the message names the program folder's path";

  // Empty files are enough, as the search goes by name and leaves judging the contents to load.
  test::writeBytes(program / "Dizeraro.bin", {});
  auto found = findParameterFile(program.path());
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, program / "Dizeraro.bin");

  // The program folder still holds its own match, so this result shows which folder wins.
  test::writeBytes(current / "dizeraro.BIN", {});
  found = findParameterFile(program.path());
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, current / "dizeraro.BIN");
}

}  // namespace
}  // namespace kx
