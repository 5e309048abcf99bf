// The driver link and the live link against copies of the real driver library (the serial build)
// in the test's own folder: which library a "-D" option selects and how its device is opened,
// the published image (cursor and marker scans, the marker bit, the compression, its length),
// its withdrawal, the refusals (device in use, an older library without kx_int, a name too long),
// and the release after analog output that leaves a live link's library and device alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "playback/live/live_link.h"
#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace kx::pb {
namespace {

namespace fs = std::filesystem;

TEST(DriverChoiceTable, NamesKindsCodesAndDeviceArguments) {
  struct Case {
    std::string option;
    bool nt;
    std::string name;
    bool longKind;
    std::string code;
  };
  const Case cases[] = {
      {"", true, "KX853NT.DLL", true, "853"},
      {"", false, "KX2S32.DLL", false, "2S3"},
      {"KX101NT.DLL", true, "KX101NT.DLL", true, "101"},
      {"/opt/kx/KX640NT.DLL", true, "KX640NT.DLL", true, "640"},
  };
  for (const Case& c : cases) {
    const auto choice = ChooseDriverLibrary(c.option, c.nt);
    ASSERT_TRUE(choice) << c.option;
    EXPECT_EQ(choice->name, c.name);
    EXPECT_EQ(choice->longKind, c.longKind) << c.name;
    EXPECT_EQ(choice->code, c.code);
    EXPECT_EQ(choice->bufferName, "kxFileBuf" + c.code);
  }
  // Refused: a name that does not fit 15 characters, a folder relative to the current one.
  EXPECT_FALSE(ChooseDriverLibrary("KX8530000000NT.DLL", true));
  EXPECT_FALSE(ChooseDriverLibrary("drivers/KX101NT.DLL", true));
  EXPECT_FALSE(ChooseDriverLibrary("./KX101NT.DLL", true));

  struct Open {
    std::string name;
    int number;
    std::uint32_t argument;
  };
  const Open opens[] = {{"KX853NT.DLL", 0, 9}, {"KX853NT.DLL", -1, 9}, {"KX853NT.DLL", 12, 2},
                        {"KX853NT.DLL", 5, 5}, {"KX101NT.DLL", 0, 0},  {"KX101NT.DLL", 13, 3}};
  for (const Open& o : opens)
    EXPECT_EQ(OpenDeviceArgument(*ChooseDriverLibrary(o.name, true), o.number), o.argument) << o.name << " " << o.number;
}

TEST(DriverChoiceTable, VersionFromTheSdkDigits) {
  KxInfoRecord info{};
  EXPECT_EQ(DriverVersionOf(info), 0) << "no version text";
  std::memcpy(info.sdkVersion, "SDK VERSION  1.57  ", 20);
  EXPECT_EQ(DriverVersionOf(info), 157);
  std::memcpy(info.sdkVersion, "SDK VERSION  3.64  ", 20);
  EXPECT_EQ(DriverVersionOf(info), 364);
}

// A folder of the test's own with copies of the real driver library under chosen names.
class RealDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kx-livelink-" + std::to_string(plat::GetCurrentProcessId()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    source_ = plat::ProgramFolder() + "KX100NT.so";
    if (!fs::exists(source_)) GTEST_SKIP() << "the driver library is not built here";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // The copy's path under the system name (the platform finds "KX853NT.DLL" as KX853NT.so).
  std::string Copy(const std::string& systemName) {
    fs::copy_file(source_, folder_ / plat::DiskNameFor(systemName), fs::copy_options::overwrite_existing);
    return (folder_ / systemName).string();
  }
  // A header image of two channel records with its fields at 44 .. 108 set to show they change.
  static std::vector<std::uint8_t> Image() {
    std::vector<std::uint8_t> image(112 + 2 * 36, 0);
    image[0] = 2;
    image[64] = 0x01;
    image[108] = 0x85;  // active line 2, pane 5
    for (std::size_t i = 112; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
    return image;
  }
  template <typename T>
  static T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
  }
  // The published header as another program reads it through the same instance.
  static std::vector<std::uint8_t> ReadPublished(const plat::Library& reader, std::size_t bytes) {
    std::vector<std::uint8_t> out(bytes, 0xAA);
    const auto copy = reader.proc<std::uint16_t (*)(std::int16_t, void*, std::uint32_t, std::uint16_t)>("kx_copy_header");
    if (copy) copy(0, out.data(), static_cast<std::uint32_t>(bytes), 0);
    return out;
  }

  fs::path folder_;
  std::string source_;
};

TEST_F(RealDriver, PublishesTheViewAndWithdrawsItOnTheEnd) {
  const std::string path = Copy("KX853NT.DLL");
  LiveLink link;
  LinkViewFields view{1234, 999, false, -4, 0};
  LiveLinkSettings settings{path, -1, 8, true};
  const LinkResult r = link.Link(settings, LinkHeaderImage(Image(), view));
  ASSERT_TRUE(r.linked) << r.message;
  EXPECT_EQ(r.message, 0);
  EXPECT_EQ(link.driver().version(), 364) << "the two-argument form with the length";

  plat::Library reader = plat::Library::Load(path);
  ASSERT_TRUE(reader);
  const auto getHeader = reader.proc<void* (*)()>("kx_get_acq_header");
  ASSERT_NE(getHeader(), nullptr);
  std::vector<std::uint8_t> seen = ReadPublished(reader, 9552);
  EXPECT_EQ(At<std::int32_t>(seen, 44), -4) << "expansion 4";
  EXPECT_EQ(At<std::uint32_t>(seen, 48), 1234u);
  EXPECT_EQ(At<std::int32_t>(seen, 52), -1) << "the marker is off";
  EXPECT_EQ(seen[64] & 0x08, 0);
  EXPECT_EQ(seen[108], 0x80) << "pane bits cleared, active line kept";
  EXPECT_EQ(seen[112 + 5], 112 + 5) << "the channel records follow";
  EXPECT_EQ(seen[9515], 0) << "the image is padded to its length";
  EXPECT_EQ(seen[9516], 0xAA) << "published with the length 9516";

  // The marker on: its scan and bit; an unchanged view is not published again.
  view.markerOn = true;
  view.compression = 3;
  EXPECT_TRUE(link.Publish(LinkHeaderImage(Image(), view)));
  EXPECT_FALSE(link.Publish(LinkHeaderImage(Image(), view)));
  seen = ReadPublished(reader, 64 + 1);
  EXPECT_EQ(At<std::int32_t>(seen, 44), 3);
  EXPECT_EQ(At<std::uint32_t>(seen, 52), 999u);
  EXPECT_EQ(seen[64] & 0x08, 0x08);

  link.End();
  EXPECT_FALSE(link.active());
  EXPECT_FALSE(link.driver().loaded());
  EXPECT_EQ(getHeader(), nullptr) << "withdrawn";
}

TEST_F(RealDriver, RefusalsFreeTheLibrary) {
  // The device open in another program of the instance: "in use".
  const std::string path = Copy("KX853NT.DLL");
  plat::Library other = plat::Library::Load(path);
  ASSERT_TRUE(other);
  const auto open = other.proc<std::int32_t (*)(std::uint32_t)>("kx_open");
  const auto close = other.proc<std::int32_t (*)()>("kx_close");
  ASSERT_EQ(open(0x8000 | 7), 0) << "a passive open of COM7";
  LiveLink link;
  LinkResult r = link.Link({path, 0, 8, true}, LinkHeaderImage(Image(), {}));
  EXPECT_FALSE(r.linked);
  EXPECT_EQ(r.message, kMsgDeviceInUse);
  EXPECT_FALSE(link.driver().loaded());
  EXPECT_EQ(other.proc<void* (*)()>("kx_get_acq_header")(), nullptr) << "nothing published";
  close();

  // An older library (a short name) must export kx_int, which no library of this system does.
  r = link.Link({Copy("KX2S32.DLL"), 0, 8, true}, LinkHeaderImage(Image(), {}));
  EXPECT_FALSE(r.linked);
  EXPECT_EQ(r.message, kMsgOldDriver);
  EXPECT_FALSE(link.driver().loaded());

  // Without a board of kind 8 nothing is loaded; a missing library ends silently.
  r = link.Link({path, 0, 2, true}, LinkHeaderImage(Image(), {}));
  EXPECT_FALSE(r.linked);
  EXPECT_EQ(r.message, 0);
  EXPECT_FALSE(link.driver().loaded());
  r = link.Link({(folder_ / "KX999NT.DLL").string(), 0, 8, true}, LinkHeaderImage(Image(), {}));
  EXPECT_FALSE(r.linked);
  EXPECT_EQ(r.message, 0);
}

TEST_F(RealDriver, ReleaseAfterAnalogOutputLeavesTheLiveLinksLibraryAndDevice) {
  const std::string path = Copy("KX853NT.DLL");
  LiveLink link;
  ASSERT_TRUE(link.Link({path, 0, 8, true}, LinkHeaderImage(Image(), {})).linked);
  plat::Library reader = plat::Library::Load(path);
  const auto getHeader = reader.proc<void* (*)()>("kx_get_acq_header");

  link.driver().Unload(link.active());
  EXPECT_TRUE(link.driver().loaded());
  EXPECT_NE(getHeader(), nullptr) << "still published";

  // Without the live link the release withdraws the header and unloads.
  DriverLink plain;
  ASSERT_TRUE(plain.Load(path, true));
  ASSERT_TRUE(plain.BindLinkExports());
  plain.ReadInfo();
  plain.Unload(false);
  EXPECT_FALSE(plain.loaded());
  EXPECT_EQ(getHeader(), nullptr);
  link.End();
}

}  // namespace
}  // namespace kx::pb
