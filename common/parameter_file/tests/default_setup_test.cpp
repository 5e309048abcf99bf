// Save Default Setup's ranges written into hand-made parameter files: a byte diff of the file
// before and after touches only the named ranges, the file reads back with the values written,
// and the header image never names more records than it holds.
#include "common/parameter_file/default_setup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"

namespace kx {
namespace {

using Range = std::pair<std::size_t, std::size_t>;  // [first, end)

struct SaveCase {
  const char* what;
  std::size_t size;
  bool exitOnFull;
  bool letter1;
  unsigned recordedChannels;
  unsigned headerRecords;   // R of the rebuilt header
  unsigned tableChannels;   // the program's channel table
  unsigned annotated;       // the channels with an annotation
  std::size_t sizeAfter;    // expected
  unsigned recordsWritten;  // expected
};

const SaveCase kSaveCases[] = {
    {"16 channels, annotations inside the block, 4 recorded", 2734, false, false, 4, 29, 16, 256, 2734, 16},
    {"k = 49 with Exit on Full and the letter '1'", 4466, true, true, 49, 144, 49, 256, 4466, 49},
    {"k = 83: 144 annotations, the 29th record grows the file", 1134 + 68 * 83, false, false, 10, 29, 144, 256,
     5632 + 110 + 36 * 29, 29},
    {"256-channel form holding 100 records, 144 written", 9326 + 36 * 100, true, false, 120, 144, 256, 256,
     9326 + 36 * 144, 144},
    {"no channels, no room for records", 1134, false, false, 2, 29, 0, 256, 1134, 0},
    // The program widened its table to the instrument's channels: the file is laid out anew when
    // its own layout would lose a channel, a channel number or an annotation, else it stays.
    {"16-channel file, 17 channels of a 144-channel table", 2734, false, false, 17, 144, 144, 16,
     1134 + 68 * 144, 144},
    {"16-channel file, a channel above 31 of a 256-channel table", 2734, true, false, 3, 144, 256, 16,
     1134 + 68 * 256, 144},
    {"k = 49 file, channel 100 annotated in a 144-channel table", 4466, false, false, 5, 29, 144, 100,
     1134 + 68 * 144, 29},
    {"16-channel file, 2 channels of a 144-channel table", 2734, false, false, 2, 29, 144, 16, 2734, 16},
};

DefaultSetup setupFor(const SaveCase& c) {
  DefaultSetup s;
  s.displayModeCode = 3;
  s.updateInterval = 55;
  s.scrollLimit = 64;
  s.skipFactor = 2;
  s.reserved942 = 0x1234;
  s.acquisitionOptions = 0x00C5;
  s.sampleRateDivisor = 17;
  s.markSizing = 300;
  s.acquisitionFlags = static_cast<std::uint16_t>(
      AcquisitionFlag::writeThrough | (c.exitOnFull ? AcquisitionFlag::exitOnFull : 0));
  s.rmsWindowSize = 128;
  s.windowOrigin = {-40, 25};
  s.f2vWindowSamples = 500;
  s.f2vTrigger = 0x00ABCDEF;
  s.writeMaxUsbBurstDivisor = c.letter1;
  s.maxUsbBurstDivisor = 150;
  for (unsigned i = 0; i < 256; ++i) {
    ChannelAnnotation a{};
    if (i < c.annotated) std::snprintf(a.data(), a.size(), "channel %u annotation", i + 1);
    s.annotations.push_back(a);
  }
  s.header.channelCount = static_cast<std::uint16_t>(c.recordedChannels);
  s.header.rateDivisor = 10;
  s.header.channelTableOffset = kChannelTableOffset;
  s.header.channelRecordSize = kChannelRecordSize;
  s.header.headerSize = static_cast<std::uint16_t>(headerSizeFor(c.headerRecords));
  s.header.dataBytes = 1;  // the copy's own value, not what the image gets
  s.header.startTime = 1600000000;
  s.records.resize(c.headerRecords);
  for (unsigned i = 0; i < s.records.size(); ++i) {
    s.records[i] = ChannelRecord{};
    s.records[i].calSlope = kDefaultCalSlope * (i + 1);
    s.records[i].physicalChannel = static_cast<std::uint8_t>(i < c.recordedChannels ? i + 1 : 0);
  }
  s.tableChannels = c.tableChannels;
  s.defaultFileSize = 368640;
  return s;
}

// `layout` is the one written; a file that grew may change anywhere after its old end.
std::vector<Range> allowedRanges(const SaveCase& c, const ParameterFileLayout& layout) {
  std::vector<Range> r = {{116, 118}, {936, 950}, {956, c.exitOnFull ? 964u : 960u}, {992, 998}};
  r.push_back({c.size, c.sizeAfter});
  if (c.letter1) r.push_back({1002, 1004});
  r.push_back({layout.annotationOffset, layout.annotationOffset + 32 * layout.channels});
  r.push_back({layout.headerImageOffset, layout.headerImageOffset + 110 + 36 * c.recordsWritten});
  return r;
}

// Offsets at which the two images differ outside the allowed ranges.
std::vector<std::size_t> strayChanges(const std::vector<std::uint8_t>& before,
                                      const std::vector<std::uint8_t>& after,
                                      const std::vector<Range>& allowed) {
  std::vector<std::size_t> stray;
  for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
    const bool same = i < before.size() && i < after.size() && before[i] == after[i];
    if (same) continue;
    bool inside = false;
    for (const Range& r : allowed) inside = inside || (i >= r.first && i < r.second);
    if (!inside) stray.push_back(i);
  }
  return stray;
}

class SaveDefaultSetupFile : public ::testing::Test {
 protected:
  // A file of the case's size whose image names as many records as it holds.
  std::vector<std::uint8_t> freshFile(const SaveCase& c, ParameterFileLayout* layout) {
    *layout = *parameterFileLayout(c.size);
    const unsigned room = headerImageRoom(*layout, c.size);
    auto image = test::parameterFileImage(c.size, layout->headerImageOffset,
                                          test::headerSizeOf(room), 4096);
    test::writeBytes(path, image);
    return image;
  }
  kxtest::TempFolder folder;
  const std::string path = folder / "DIZERARO.BIN";
};

TEST_F(SaveDefaultSetupFile, TouchesOnlyTheNamedRangesAndReadsBack) {
  for (const SaveCase& c : kSaveCases) {
    SCOPED_TRACE(c.what);
    ParameterFileLayout layout;
    const auto before = freshFile(c, &layout);
    const DefaultSetup s = setupFor(c);
    const DefaultSetupWrite write = defaultSetupPatches(s, layout, c.size);
    ASSERT_EQ(writeParameterPatches(path, write.patches, write.fileSize), ParameterFileError::none);
    const auto after = test::readBytes(path);
    ASSERT_EQ(after.size(), c.sizeAfter);
    ASSERT_EQ(write.fileSize, c.sizeAfter);
    const ParameterFileLayout written = *parameterFileLayout(c.sizeAfter);
    EXPECT_EQ(written.channels, c.sizeAfter == c.size ? layout.channels : c.tableChannels)
        << "the file reads back in the layout it was written in";
    EXPECT_EQ(strayChanges(before, after, allowedRanges(c, written)), std::vector<std::size_t>{});
    EXPECT_EQ(0, std::memcmp(&before[950], &after[950], 6)) << "export options, port, type, baud";
    EXPECT_EQ(0, std::memcmp(&before[964], &after[964], 8)) << "the password";

    ParameterFileError error;
    auto pf = ParameterFile::load(path, &error);
    ASSERT_TRUE(pf) << static_cast<int>(error);
    const ParameterBlock& b = pf->block();
    EXPECT_EQ(b.displayModeCode, 3);
    EXPECT_EQ(b.updateInterval, 55);
    EXPECT_EQ(b.reserved942, 0x1234);
    EXPECT_EQ(b.acquisitionOptions, 0x00C5);
    EXPECT_EQ(b.markSizing, 300);
    EXPECT_EQ(b.acquisitionFlags, s.acquisitionFlags);
    EXPECT_EQ(b.rmsWindowSize, 128);
    EXPECT_EQ(b.f2vWindowSamples, 500);
    EXPECT_EQ(b.f2vTrigger, 0x00ABCDEFu);
    if (c.exitOnFull) {
      EXPECT_EQ(b.acquisitionWindowOrigin[0], -40);
      EXPECT_EQ(b.acquisitionWindowOrigin[1], 25);
    }
    if (c.letter1) {
      EXPECT_EQ(b.maxUsbBurstDivisor, 150);
    }
    for (unsigned ch = 0; ch < written.channels; ++ch) EXPECT_EQ(*pf->annotation(ch), s.annotations[ch]);

    EXPECT_EQ(pf->imageRecords(), c.recordsWritten) << "the header names the records it holds";
    EXPECT_EQ(pf->imageRecords() > 29, c.headerRecords > 29)
        << "the record count tells the next start the channel-number mask the records were built with";
    EXPECT_EQ(pf->defaultFileSize(), s.defaultFileSize);
    const auto image = pf->readHeaderImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->header.startTime, 1600000000u);
    for (unsigned r = 0; r < c.recordsWritten; ++r) {
      EXPECT_EQ(image->records[r].calSlope, s.records[r].calSlope);
      EXPECT_EQ(image->records[r].physicalChannel, r < c.recordedChannels ? r + 1 : 0);
    }
  }
}

// Each write failing in turn (disk full) until the save gets through: a failed save reports it,
// and what was written before it still lies only in the named ranges.
TEST_F(SaveDefaultSetupFile, AFailedWriteIsReportedAndStraysNowhere) {
  const SaveCase& c = kSaveCases[1];
  static int writesLeft;
  plat::Syscalls table = plat::realSyscalls();
  table.write = [](int fd, const void* buffer, size_t count) -> long {
    if (--writesLeft == 0) {
      errno = ENOSPC;
      return -1;
    }
    return plat::realSyscalls().write(fd, buffer, count);
  };
  ParameterFileLayout layout;
  const auto patches = defaultSetupPatches(setupFor(c), *parameterFileLayout(c.size), c.size).patches;
  bool savedAtLast = false;
  for (std::size_t n = 1; n <= patches.size() + 1 && !savedAtLast; ++n) {
    SCOPED_TRACE(n);
    const auto before = freshFile(c, &layout);
    writesLeft = static_cast<int>(n);
    ParameterFileError error;
    {
      plat::ScopedSyscalls scoped(table);
      error = writeParameterPatches(path, patches);
    }
    savedAtLast = writesLeft > 0;  // no write failed
    EXPECT_EQ(error, savedAtLast ? ParameterFileError::none : ParameterFileError::cannotWrite);
    const auto after = test::readBytes(path);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(strayChanges(before, after, allowedRanges(c, layout)), std::vector<std::size_t>{});
  }
  EXPECT_TRUE(savedAtLast);
}

// The program stopped at each write, sync, rename or deletion of a save (N = 1, 2, ...), one that
// grows the file or one that keeps its size: the next start reads either the file as it was or
// the whole new set-up, never some fields of each nor a file whose size names another layout
// than its bytes follow; the next save then leaves no staged copy behind.
TEST_F(SaveDefaultSetupFile, AProgramStoppedPartWayLeavesTheOldFileOrTheNewOne) {
  static long stopAt, seen;
  plat::Syscalls table = plat::realSyscalls();
  table.write = [](int fd, const void* b, size_t n) -> long {
    return ++seen >= stopAt ? (errno = EIO, -1) : plat::realSyscalls().write(fd, b, n);
  };
  table.pwrite = [](int fd, const void* b, size_t n, int64_t o) -> long {
    return ++seen >= stopAt ? (errno = EIO, -1) : plat::realSyscalls().pwrite(fd, b, n, o);
  };
  table.fsync = [](int fd) -> int { return ++seen >= stopAt ? (errno = EIO, -1) : plat::realSyscalls().fsync(fd); };
  table.rename = [](const char* a, const char* b) -> int {
    return ++seen >= stopAt ? (errno = EIO, -1) : plat::realSyscalls().rename(a, b);
  };
  table.renameat2 = [](const char* a, const char* b, unsigned f) -> int {
    return ++seen >= stopAt ? (errno = EIO, -1) : plat::realSyscalls().renameat2(a, b, f);
  };
  table.unlink = [](const char* a) -> int {
    return ++seen >= stopAt ? (errno = EIO, -1) : plat::realSyscalls().unlink(a);
  };
  for (const SaveCase& c : kSaveCases) {
    SCOPED_TRACE(c.what);
    ParameterFileLayout layout;
    const DefaultSetup s = setupFor(c);
    const DefaultSetupWrite write = defaultSetupPatches(s, *parameterFileLayout(c.size), c.size);
    freshFile(c, &layout);
    ASSERT_EQ(writeParameterPatches(path, write.patches, write.fileSize), ParameterFileError::none);
    const auto saved = test::readBytes(path);
    bool reachedTheEnd = false;
    for (long n = 1; n < 50 && !reachedTheEnd; ++n) {
      SCOPED_TRACE(n);
      const auto before = freshFile(c, &layout);
      stopAt = n;
      seen = 0;
      {
        plat::ScopedSyscalls stopped(table);
        writeParameterPatches(path, write.patches, write.fileSize);
      }
      reachedTheEnd = seen < n;
      const auto after = test::readBytes(path);
      EXPECT_TRUE(after == before || after == saved) << "a file of " << after.size() << " bytes, mixed";
      ParameterFileError error;
      EXPECT_TRUE(ParameterFile::load(path, &error)) << static_cast<int>(error);
      ASSERT_EQ(writeParameterPatches(path, write.patches, write.fileSize), ParameterFileError::none);
      EXPECT_EQ(test::readBytes(path), saved);
      EXPECT_FALSE(std::filesystem::exists(path + ".new")) << "staged copy left behind";
    }
    EXPECT_TRUE(reachedTheEnd);
  }
}

// A save that grows the file replaces it: the file keeps who may read and write it (a set-up
// shared by a group of users stays theirs), and a name that is a link to a shared file stays a
// link, the shared file taking the new set-up.
TEST_F(SaveDefaultSetupFile, AGrowingSaveKeepsTheFilesPermissionsAndTheLinkToIt) {
  namespace fs = std::filesystem;
  const SaveCase& c = kSaveCases[2];
  ASSERT_NE(c.sizeAfter, c.size);
  const DefaultSetupWrite write = defaultSetupPatches(setupFor(c), *parameterFileLayout(c.size), c.size);
  ParameterFileLayout layout;
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write;
  const std::string target = folder / "shared.BIN";
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "through a link" : "the file itself");
    fs::remove(path);
    freshFile(c, &layout);
    if (linked) {
      fs::rename(path, target);
      fs::create_symlink(target, path);
    }
    fs::permissions(path, shared);
    ASSERT_EQ(writeParameterPatches(path, write.patches, write.fileSize), ParameterFileError::none);
    EXPECT_EQ(fs::status(path).permissions(), shared);
    EXPECT_EQ(fs::is_symlink(path), linked);
    EXPECT_EQ(test::readBytes(path).size(), c.sizeAfter);
    EXPECT_TRUE(ParameterFile::load(path, nullptr));
    EXPECT_FALSE(fs::exists(path + ".new") || fs::exists(target + ".new")) << "staged copy left behind";
  }
}

TEST_F(SaveDefaultSetupFile, WriterRefusalsLeaveTheFileAlone) {
  EXPECT_EQ(writeParameterPatches(folder / "missing.bin", {{0, {1}}}),
            ParameterFileError::cannotOpen);

  ParameterFileLayout layout;
  const auto before = freshFile(kSaveCases[0], &layout);
  EXPECT_EQ(writeParameterPatches(path, {{116, {9, 9}}, {2733, {1, 2}}}),
            ParameterFileError::cannotWrite)
      << "a range past the end would grow the file and change its layout";
  EXPECT_EQ(test::readBytes(path), before);
}

// The password dialog's write: only 964-971 change, and every reader of the block sees the lock.
TEST_F(SaveDefaultSetupFile, ThePasswordFieldIsWrittenAloneAndReadBackAsTheLock) {
  ParameterFileLayout layout;
  const auto before = freshFile(kSaveCases[0], &layout);
  ASSERT_EQ(writeParameterPatches(path, {accessPasswordPatch(StoredPassword::fromEntry("Cal8"))}),
            ParameterFileError::none);
  const auto after = test::readBytes(path);
  EXPECT_EQ(strayChanges(before, after, {{964, 972}}), std::vector<std::size_t>{});
  auto pf = ParameterFile::load(path, nullptr);
  ASSERT_TRUE(pf);
  EXPECT_TRUE(storedPasswordOf(pf->block()).isSet());
  EXPECT_TRUE(storedPasswordOf(pf->block()).matches("CAL8"));

  ASSERT_EQ(writeParameterPatches(path, {accessPasswordPatch(StoredPassword::fromEntry(""))}),
            ParameterFileError::none);
  pf = ParameterFile::load(path, nullptr);
  ASSERT_TRUE(pf);
  EXPECT_FALSE(storedPasswordOf(pf->block()).isSet()) << "the empty password removes the lock";
}

}  // namespace
}  // namespace kx
