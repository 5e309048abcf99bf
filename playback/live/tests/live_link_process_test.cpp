// The live link between real processes: the acquisition program KX361ANT records from the
// simulated instrument through its driver instance while KIVREL32 shows the recording and, on
// KivrelCmd 918, publishes its view through another instance of the real driver library (its
// header, cursor scan, no marker, length 9516) beside the acquisition's own published header;
// KivrelCmd 919 withdraws it. Pointed at the acquisition's own instance, whose device the
// acquisition holds open, the link is refused with "in use".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "platform/filenames.h"
#include "platform/tests/support/child_process.h"
#include "playback/window/tests/support/process_waits.h"

namespace kx::pb::test {
namespace {

namespace fs = std::filesystem;

class LiveLinkProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Bin("KX361ANT")) || !fs::exists(Bin("KIVREL32"))) GTEST_SKIP() << "the programs are not built here";
    // The playback's parameter file names a board of kind 8 (byte 42).
    std::vector<char> block(1024 + 32 * 16, 0);
    block[42] = 8;
    std::ofstream(view_ / "DIZERARO.BIN", std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));
    fs::copy_file(Bin("KX100NT.so"), view_ / plat::DiskNameFor("KX853NT.DLL"));
    cmd_ = ui::RegisterWindowMessage("KivrelCmd");
  }

  // KIVREL32 in the view folder with "-D" `library` on `file`, under the process script host.
  std::optional<plat::ProcessRef> StartPlayback(const std::string& library, const std::string& file) {
    ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", (view_ / "boxes.txt").c_str(), 1);
    ::setenv("KX_UI_DIALOG_ANSWERS", "EXITSVBOX:1202", 1);
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = view_.path();
    auto program = kxtest::spawnTiedToTest({Bin("KIVREL32"), "-D" + library, file}, options);
    for (const char* name : {"KX_UI_HOST", "KX_UI_BOX_RECORD", "KX_UI_DIALOG_ANSWERS"}) ::unsetenv(name);
    return program;
  }
  // The main window of `program`: other tests may show playback windows of the same title.
  static ui::HWND PlaybackWindow(const plat::ProcessRef& program) {
    return ui::FindProcessWindow(program.pid, "PlaybackWClass", "KIVREL - RUN1.KVR");
  }
  void Close(ui::HWND window, const plat::ProcessRef& program) {
    ASSERT_TRUE(CloseAnsweringTheSaveQuestion(window, program));
    ASSERT_EQ(plat::WaitForProcess(program, kProcessWait), plat::WAIT_OBJECT_0);
    EXPECT_TRUE(WaitFor([&] { return PlaybackWindow(program) == 0; }));
  }
  std::vector<std::uint8_t> Published(const plat::Library& reader) {
    std::vector<std::uint8_t> out(9552, 0xAA);
    reader.proc<std::uint16_t (*)(std::int16_t, void*, std::uint32_t, std::uint16_t)>("kx_copy_header")(
        0, out.data(), static_cast<std::uint32_t>(out.size()), 0);
    return out;
  }

  kxtest::TempFolder recording_, view_;
  ui::UINT cmd_ = 0;
};

TEST_F(LiveLinkProcess, PlaybackPublishesItsViewBesideARunningAcquisitionAndWithdrawsIt) {
  acq::test::RunningAcquisition acquisition(21, recording_.path());
  ASSERT_TRUE(acquisition.ready());
  acquisition.setFileSize("16384");  // room for the whole test: a full file would stop the recording
  ASSERT_NO_FATAL_FAILURE(acquisition.start());
  acquisition.command(acq::kCmdRecord);
  ASSERT_TRUE(WaitFor([&] { return acquisition.storing(); }));
  ASSERT_NO_FATAL_FAILURE(acquisition.waitStored(4000));
  ASSERT_FALSE(acquisition.publishedHeader().empty());

  const std::string library = view_ / "KX853NT.DLL";
  const auto playback = StartPlayback(library, acquisition.dataFile());
  ASSERT_TRUE(playback);
  ui::HWND window = 0;
  ASSERT_TRUE(WaitFor([&] { return (window = PlaybackWindow(*playback)) != 0; })) << ::testing::PrintToString(Lines(view_ / "boxes.txt"));
  plat::Library reader = plat::Library::Load(library);
  ASSERT_TRUE(reader);
  const auto getHeader = reader.proc<void* (*)()>("kx_get_acq_header");
  ASSERT_EQ(getHeader(), nullptr);

  ASSERT_TRUE(ui::PostMessage(window, cmd_, 918, 0));
  ASSERT_TRUE(WaitFor([&] { return getHeader() != nullptr; })) << ::testing::PrintToString(Lines(view_ / "boxes.txt"));
  const std::vector<std::uint8_t> seen = Published(reader);
  std::ifstream file(acquisition.dataFile(), std::ios::binary);
  std::vector<char> fileHeader(8);
  file.read(fileHeader.data(), 8);
  EXPECT_EQ(std::memcmp(seen.data(), fileHeader.data(), 8), 0) << "the recording's header";
  std::int32_t marker = 0;
  std::memcpy(&marker, seen.data() + 52, 4);
  EXPECT_EQ(marker, -1) << "no time marker";
  EXPECT_EQ(seen[64] & 0x08, 0);
  EXPECT_EQ(seen[9515 + 1], 0xAA) << "published with the length 9516";
  EXPECT_FALSE(acquisition.publishedHeader().empty()) << "the acquisition's instance keeps its own header";

  ASSERT_TRUE(ui::PostMessage(window, cmd_, 919, 0));
  EXPECT_TRUE(WaitFor([&] { return getHeader() == nullptr; })) << "withdrawn on 919";
  ASSERT_NO_FATAL_FAILURE(Close(window, *playback));

  // The acquisition's own instance: its device is open in the acquisition program.
  fs::remove(view_ / "boxes.txt");
  const std::string own = plat::FolderPart(acquisition.instance().libraryPath) + acquisition.libraryName();
  const auto second = StartPlayback(own, acquisition.dataFile());
  ASSERT_TRUE(second);
  ASSERT_TRUE(WaitFor([&] { return (window = PlaybackWindow(*second)) != 0; }));
  ASSERT_TRUE(ui::PostMessage(window, cmd_, 918, 0));
  ASSERT_TRUE(WaitFor([&] { return !Lines(view_ / "boxes.txt").empty(); }));
  EXPECT_NE(Lines(view_ / "boxes.txt")[0].find("Data acquisition device is in use by another application."),
            std::string::npos)
      << Lines(view_ / "boxes.txt")[0];
  EXPECT_TRUE(acquisition.storing()) << "the acquisition records on";
  ASSERT_NO_FATAL_FAILURE(Close(window, *second));

  ASSERT_NO_FATAL_FAILURE(acquisition.close());
  ASSERT_NO_FATAL_FAILURE(acquisition.exit());
}

}  // namespace
}  // namespace kx::pb::test
