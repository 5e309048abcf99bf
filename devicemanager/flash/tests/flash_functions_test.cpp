// Save Flash and Restore Flash against a simulated instrument: the 53-byte file (also after a save
// stopped part-way), the exact restore commands, and the refusal of another instrument's file or
// an old one.
#include "devicemanager/flash/flash_functions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "devicemanager/devices/device_commands.h"
#include "devicemanager/flash/flash_image.h"
#include "platform/syscalls.h"
#include "testing/devicemanager/desk_fixture.h"

namespace kx::dm {
namespace {

std::string gFlashFolder;  // the folder of the flash file the test in progress saves

class FlashFunctionsTest : public test::DeskFixture {
 protected:
  TMyGlobals entry(int model = 913) {
    TMyGlobals e;
    e.portType = PORT_SERIAL;
    e.address = test::kComPort;
    e.modelCode = static_cast<int16_t>(model);
    e.serialNumber = "00012345";
    state_.programFolder = folder().substr(0, folder().size() - 1);
    gFlashFolder = folder();
    return e;
  }
  std::string flashFile() const { return folder() + "00012345.bin"; }
  std::vector<std::uint8_t> read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write(const std::string& path, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string lastBox() const { return host_.boxes().empty() ? "" : host_.boxes().back().request.text; }
  int writes(test::SerialUnit& unit) {
    return unit.with([](sim::UnitInstrument& i) {
      return static_cast<int>(std::count_if(i.commands().begin(), i.commands().end(),
                                            [](const std::string& c) { return c[0] == 'W' || c[0] == 'E'; }));
    });
  }
};

TEST_F(FlashFunctionsTest, SaveWritesTheMarkAndTheTableBytes) {
  test::SerialUnit& unit = serialUnit();
  unit.with([](sim::UnitInstrument& i) {
    for (std::size_t k = 4; k < kFlashImageBytes; ++k) i.memory()[FlashTable()[k]] = static_cast<std::uint8_t>(k * 3);
  });
  SaveFlashFunction(*transport_, entry(), "1.54");
  const auto bytes = read(flashFile());
  ASSERT_EQ(bytes.size(), 53u);
  EXPECT_EQ(bytes[0], 154);
  EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 1, bytes.begin() + 5)),
            (std::vector<std::uint8_t>{0x45, 0x23, 0x01, 0x00}));
  for (std::size_t k = 4; k < kFlashImageBytes; ++k) EXPECT_EQ(bytes[k + 1], k * 3) << k;
  EXPECT_EQ(lastBox(), "Save Flash Finished.");
  EXPECT_TRUE(comm_->PortOpen());  // the save leaves the connection open
}

TEST_F(FlashFunctionsTest, SaveForAModelWithoutImageWritesNothing) {
  serialUnit();
  SaveFlashFunction(*transport_, entry(4180), "1.54");
  EXPECT_FALSE(std::ifstream(flashFile()).good());
  EXPECT_EQ(lastBox(), "Save Flash Finished.");
}

TEST_F(FlashFunctionsTest, SaveWithBytesMissingWritesNoFile) {
  test::SerialUnit& unit = serialUnit();
  unit.with([](sim::UnitInstrument& i) {
    i.faults().add({.kind = sim::FaultKind::MuteAfterEcho, .letter = 'y', .skip = 20});
  });
  SaveFlashFunction(*transport_, entry(), "1.54");
  EXPECT_FALSE(std::ifstream(flashFile()).good());
  EXPECT_EQ(lastBox(), "Error communicating with Device.");
}

// Whether a descriptor is open on the flash file of serial number 00012345, a copy beside it, or
// an unnamed file in its folder (a whole-file write stages its copy in one where it can).
bool OnFlashFile(int fd) {
  char link[512];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
  if (n <= 0) return false;
  const std::string target(link, static_cast<std::size_t>(n));
  if (target.find("/00012345.bin") != std::string::npos) return true;
  const std::filesystem::path file(target);
  return file.filename().string().rfind('#', 0) == 0 && target.ends_with(" (deleted)") &&
         file.parent_path().string() + "/" == gFlashFolder;
}

// A disk that takes no more bytes: the flash file of the last save stays whole and usable.
TEST_F(FlashFunctionsTest, SaveThatCannotWriteKeepsTheLastImage) {
  serialUnit();
  FlashImage last{};
  last[0] = 0x45, last[1] = 0x23, last[2] = 0x01;
  for (std::size_t k = 4; k < kFlashImageBytes; ++k) last[k] = static_cast<std::uint8_t>(k);
  write(flashFile(), FlashFileBytes(154, last));
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int fd, const void* b, size_t n) -> long {
    if (OnFlashFile(fd)) return errno = ENOSPC, -1;
    return plat::realSyscalls().write(fd, b, n);
  };
  calls.pwrite = [](int fd, const void* b, size_t n, int64_t o) -> long {
    if (OnFlashFile(fd)) return errno = ENOSPC, -1;
    return plat::realSyscalls().pwrite(fd, b, n, o);
  };
  {
    plat::ScopedSyscalls full(calls);
    SaveFlashFunction(*transport_, entry(), "1.54");
  }
  EXPECT_EQ(lastBox(), "Cannot write " + flashFile() + ".");
  EXPECT_EQ(read(flashFile()), FlashFileBytes(154, last));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(folder())) ++files;
  EXPECT_EQ(files, 1u) << "no partial copy is left beside it";
}

// A program stopped at its Nth write, sync, deletion or rename of the flash file or its copy:
// that step and every later one fail, so the files stay as the Nth step found them.
long gStopAt = 0, gSteps = 0;
bool StopsNow() { return ++gSteps >= gStopAt; }
bool OnFlashPath(const char* path) { return std::string(path).find("/00012345.bin") != std::string::npos; }
plat::Syscalls StoppedAtFlashStep(long n) {
  gStopAt = n;
  gSteps = 0;
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int fd, const void* b, size_t count) -> long {
    if (OnFlashFile(fd) && StopsNow()) return errno = EIO, -1;
    return plat::realSyscalls().write(fd, b, count);
  };
  calls.pwrite = [](int fd, const void* b, size_t count, int64_t at) -> long {
    if (OnFlashFile(fd) && StopsNow()) return errno = EIO, -1;
    return plat::realSyscalls().pwrite(fd, b, count, at);
  };
  calls.fsync = [](int fd) -> int {
    if (OnFlashFile(fd) && StopsNow()) return errno = EIO, -1;
    return plat::realSyscalls().fsync(fd);
  };
  calls.unlink = [](const char* path) -> int {
    if (OnFlashPath(path) && StopsNow()) return errno = EIO, -1;
    return plat::realSyscalls().unlink(path);
  };
  calls.rename = [](const char* from, const char* to) -> int {
    if (OnFlashPath(to) && StopsNow()) return errno = EIO, -1;
    return plat::realSyscalls().rename(from, to);
  };
  calls.renameat2 = [](const char* from, const char* to, unsigned flags) -> int {
    if (OnFlashPath(to) && StopsNow()) return errno = EIO, -1;
    return plat::realSyscalls().renameat2(from, to, flags);
  };
  return calls;
}

// A save stopped at any step (N = 1, 2, ...) leaves the last image or the new one whole; the next
// save leaves nothing beside the file, and the file keeps the permissions its owner gave it.
TEST_F(FlashFunctionsTest, SaveStoppedPartWayKeepsTheLastImageOrTheNewOne) {
  test::SerialUnit& unit = serialUnit();
  FlashImage last{};
  last[0] = 0x45, last[1] = 0x23, last[2] = 0x01;
  write(flashFile(), FlashFileBytes(154, last));
  ASSERT_EQ(::chmod(flashFile().c_str(), 0600), 0);
  unit.with([](sim::UnitInstrument& i) {
    for (std::size_t k = 4; k < kFlashImageBytes; ++k) i.memory()[FlashTable()[k]] = static_cast<std::uint8_t>(k);
  });
  const std::vector<std::uint8_t> saved = [&] {
    FlashImage image = last;
    for (std::size_t k = 4; k < kFlashImageBytes; ++k) image[k] = static_cast<std::uint8_t>(k);
    return FlashFileBytes(154, image);
  }();
  bool completed = false;
  for (long n = 1; n < 20 && !completed; ++n) {
    SCOPED_TRACE(n);
    write(flashFile(), FlashFileBytes(154, last));
    {
      plat::ScopedSyscalls stopped(StoppedAtFlashStep(n));
      SaveFlashFunction(*transport_, entry(), "1.54");
      completed = gSteps < n;
    }
    const auto after = read(flashFile());
    EXPECT_TRUE(after == FlashFileBytes(154, last) || after == saved);
    EXPECT_TRUE(!completed || after == saved);
    SaveFlashFunction(*transport_, entry(), "1.54");
    EXPECT_EQ(read(flashFile()), saved);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(folder())) ++files;
    EXPECT_EQ(files, 1u) << "nothing beside the file";
    struct stat st {};
    ASSERT_EQ(::stat(flashFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  EXPECT_TRUE(completed);
}

TEST_F(FlashFunctionsTest, RestoreWritesTheImageBackWithExactlyTheTableCommands) {
  test::SerialUnit& unit = serialUnit();
  FlashImage image{};
  image[0] = 0x45, image[1] = 0x23, image[2] = 0x01;
  for (std::size_t k = 4; k < kFlashImageBytes; ++k) image[k] = static_cast<std::uint8_t>(200 - k);
  write(flashFile(), FlashFileBytes(154, image));
  unit.with([](sim::UnitInstrument& i) { i.clearObservations(); });
  RestoreFlashFunction(*transport_, entry());
  // The 104 restore commands, then the image read back as the save reads it.
  std::vector<std::string> expected;
  for (const InstrumentCommand& c : FlashRestoreCommands(FlashFileBytes(154, image))) expected.push_back(c.text);
  ASSERT_EQ(expected.size(), 104u);
  for (std::uint16_t address : FlashTable()) {
    expected.push_back(SetAddressCommand(address));
    expected.push_back("y0001");
  }
  EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.commands(); }), expected);
  unit.with([&](sim::UnitInstrument& i) {
    for (std::size_t k = 0; k < kFlashImageBytes; ++k) EXPECT_EQ(i.memory()[FlashTable()[k]], image[k]) << k;
  });
  EXPECT_EQ(lastBox(), "Restore Flash Finished.");
  EXPECT_FALSE(comm_->PortOpen());
}

// An instrument that stops taking the bytes, or stops answering, part-way through a restore does
// not hold the file's image: that is reported, never "Restore Flash Finished.".
TEST_F(FlashFunctionsTest, RestoreTheInstrumentDoesNotHoldIsReported) {
  struct Case { const char* what; sim::Fault fault; };
  const Case cases[] = {
      {"writes not taken after the twentieth", {.kind = sim::FaultKind::MuteAfterEcho, .letter = 'W', .skip = 20}},
      {"reads no longer answered", {.kind = sim::FaultKind::MuteAfterEcho, .letter = 'y'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SerialUnit& unit = serialUnit();
    FlashImage image{};
    image[0] = 0x45, image[1] = 0x23, image[2] = 0x01;
    for (std::size_t k = 4; k < kFlashImageBytes; ++k) image[k] = static_cast<std::uint8_t>(0x80 + k);
    write(flashFile(), FlashFileBytes(154, image));
    unit.with([&](sim::UnitInstrument& i) { i.faults().add(c.fault); });
    RestoreFlashFunction(*transport_, entry());
    EXPECT_EQ(lastBox(), "Error communicating with Device.");
    EXPECT_FALSE(comm_->PortOpen());
    // The file stays as it was, for another try.
    EXPECT_EQ(read(flashFile()), FlashFileBytes(154, image));
  }
}

TEST_F(FlashFunctionsTest, RestoreRefusesForeignAndOldFiles) {
  struct Case { const char* what; std::uint8_t mark; std::uint8_t serialLow; std::size_t boxes; const char* box; };
  for (const Case& c : {Case{"another instrument's file", 154, 0x46, 1, "File is not compatible."},
                        Case{"an old version", 129, 0x45, 0, ""}}) {
    SCOPED_TRACE(c.what);
    test::SerialUnit& unit = serialUnit();
    FlashImage image{};
    image[0] = c.serialLow, image[1] = 0x23, image[2] = 0x01;
    write(flashFile(), FlashFileBytes(c.mark, image));
    unit.with([](sim::UnitInstrument& i) { i.clearObservations(); });
    const std::size_t before = host_.boxes().size();
    RestoreFlashFunction(*transport_, entry());
    EXPECT_EQ(writes(unit), 0);
    EXPECT_EQ(host_.boxes().size() - before, c.boxes);
    if (c.boxes) {
      EXPECT_EQ(lastBox(), c.box);
    }
  }
}

TEST_F(FlashFunctionsTest, FileNamesComeOnlyFromPlainSerialNumbers) {
  EXPECT_EQ(FlashFilePath("/p", "00012345"), "/p/00012345.bin");
  for (const char* serial : {"", "../12345", "0001 345", "a/b"}) EXPECT_FALSE(FlashFilePath("/p", serial).has_value());
}

}  // namespace
}  // namespace kx::dm
