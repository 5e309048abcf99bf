// The USB instrument's COM port from the USB serial devices the system lists, and the private
// copy of the driver for an instance that has no file of its own.
#include "acquisition/device/usb_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/folders.h"
#include "platform/tests/support/child_process.h"

namespace kx::acq {
namespace {

namespace fs = std::filesystem;

// A sysfs tree of CDC serial terminals with their USB devices, a device folder and a port folder
// of this test's own.
class UsbTree : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  // An empty tree.
  void fresh() {
    root_.emplace();
    fs::create_directories(root() / "sys/class/tty");
    fs::create_directories(root() / "dev");
    fs::create_directories(root() / "ports");
    setenv("KX_SYSFS_ROOT", (root() / "sys").c_str(), 1);
    setenv("KX_DEV_ROOT", (root() / "dev").c_str(), 1);
    setenv("KX_PORT_DIR", (root() / "ports").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KX_SYSFS_ROOT");
    unsetenv("KX_DEV_ROOT");
    unsetenv("KX_PORT_DIR");
  }
  // ttyACM<n> of a USB device with the vendor and product ids, linked as COM<port>.
  void addDevice(int n, const char* vendor, const char* product, int port) {
    const std::string tty = "ttyACM" + std::to_string(n);
    const fs::path sys = root() / "sys";
    const fs::path usb = sys / "devices/usb1" / ("1-" + std::to_string(n));
    const fs::path node = usb / ("1-" + std::to_string(n) + ":1.0") / tty;
    fs::create_directories(node);
    fs::create_directories(sys / "bus/usb/drivers/cdc_acm");
    std::ofstream(usb / "idVendor") << vendor << "\n";
    std::ofstream(usb / "idProduct") << product << "\n";
    std::ofstream(usb / "serial") << "S" << n << "\n";
    fs::create_directory_symlink(sys / "bus/usb/drivers/cdc_acm", node / "driver");
    fs::create_directories(sys / "class/tty" / tty);
    fs::create_directory_symlink(node, sys / "class/tty" / tty / "device");
    std::ofstream(root() / "dev" / tty) << "";
    fs::create_symlink(root() / "dev" / tty, root() / "ports" / ("COM" + std::to_string(port)));
  }
  fs::path root() const { return root_->path(); }
  std::optional<kxtest::TempFolder> root_;
};

TEST_F(UsbTree, TheMakersInstrumentGivesItsPortAndModel) {
  struct Case {
    const char* what;
    const char* product;
    std::uint8_t letter;
    bool textList;
    bool usb7;
  };
  const Case cases[] = {
      {"KX-407", "4070", '-', false, false},
      {"KX-419", "4190", '1', true, false},
      {"KX-432", "4320", '7', false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    addDevice(0, "0403", "6001", 3);  // another maker's adapter
    addDevice(1, "2a1b", c.product, 12);
    const std::optional<UsbInstrument> found = FindUsbInstrument(kDefaultUsbVendorId);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->comPort, 12);
    EXPECT_EQ(found->letter, c.letter);
    EXPECT_EQ(found->usbTextList, c.textList);
    EXPECT_EQ(found->usb7, c.usb7);
  }
}

TEST_F(UsbTree, NoInstrumentOfTheVendorFindsNothing) {
  EXPECT_FALSE(FindUsbInstrument(kDefaultUsbVendorId)) << "no devices";
  addDevice(0, "0403", "6001", 3);
  addDevice(1, "2a1b", "4999", 4);
  EXPECT_FALSE(FindUsbInstrument(kDefaultUsbVendorId)) << "another maker, another product";
}

TEST(UsbInstance, ThePortNamesTheInstance) {
  EXPECT_EQ(LibraryNameForPort("KX100NT.DLL", 12), "KX112NT.DLL");
  EXPECT_EQ(LibraryNameForPort("KX100NT.DLL", 5), "KX105NT.DLL");
}

TEST(UsbInstance, TheCopyIsMadeInAFolderOfThisUserAlone) {
  kxtest::TempFolder system;
  std::ofstream(system / "KX100NT.so") << "driver";
  const char* before = std::getenv("KX_SYSTEM_DIR");
  const std::string saved = before ? before : "";
  setenv("KX_SYSTEM_DIR", system.path().c_str(), 1);
  const std::string copy = CopyDriverForInstance("KX112NT.DLL");
  if (saved.empty()) {
    unsetenv("KX_SYSTEM_DIR");
  } else {
    setenv("KX_SYSTEM_DIR", saved.c_str(), 1);
  }
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(fs::path(copy).filename(), "KX112NT.so");
  EXPECT_EQ(fs::path(copy).parent_path().string() + "/", plat::InstanceCopyFolder());
  struct stat info {};
  ASSERT_EQ(::stat(fs::path(copy).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  std::ifstream in(copy);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "driver");
  fs::remove(copy);
}

// At the program's end its copy goes, with the helper copies the driver placed beside it for
// the same instance; another instance's files stay.
TEST(UsbInstance, TheEndRemovesTheInstancesCopiesOnly) {
  const std::string folder = plat::InstanceCopyFolder();
  ASSERT_FALSE(folder.empty());
  const std::vector<std::string> own = {"KX198NT.so", "KXCOM198", "KXCMP198", "KVRDK198", "KXSCN198"};
  const std::vector<std::string> other = {"KX197NT.so", "KXCOM197"};
  for (const auto& files : {own, other}) {
    for (const std::string& file : files) std::ofstream(folder + file) << "copy";
  }
  RemoveInstanceCopies(folder + "KX198NT.so");
  for (const std::string& file : own) EXPECT_FALSE(fs::exists(folder + file)) << file;
  for (const std::string& file : other) {
    EXPECT_TRUE(fs::exists(folder + file)) << file;
    fs::remove(folder + file);
  }
}

}  // namespace
}  // namespace kx::acq
