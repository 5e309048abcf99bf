// The live link in the window run in the test process, through a copy of the real driver library
// in the test's folder: Enable Kivrel/XL publishes the view (cursor scan, marker, pane bits) and
// publishes it again as the cursor moves and the pane comes; Disable withdraws it; a packed file
// never publishes; a bare library name is not looked up in the current folder; Enable Live
// Display toggles the live field. What is published is the recording's own header (times,
// records) with the scan, marker, compression and strips the window shows after each change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>

#include "platform/dynamic_library.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/scaling/setting_dialogs.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::pb::test {
namespace {

namespace fs = std::filesystem;

class LiveLinkWindow : public WindowRig {
 protected:
  void SetUp() override {
    WindowRig::SetUp();
    if (!fs::exists(plat::ProgramFolder() + "KX100NT.so")) GTEST_SKIP() << "the driver library is not built here";
    fs::copy_file(plat::ProgramFolder() + "KX100NT.so", plat::DiskNameFor("KX853NT.DLL"));
    library = (fs::current_path() / "KX853NT.DLL").string();
    // The parameter file names a board of kind 8 (byte 42).
    std::vector<char> block(1024 + 32 * 16, 0);
    block[42] = 8;
    block[951] = static_cast<char>(0x80);
    std::ofstream("DIZERARO.BIN", std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  void Command(ui::UINT id) {
    ui::SendMessage(window, ui::WM_COMMAND, id, 0);
    Pump();
  }
  // What another program of the instance reads of the published header (0xAA past its end).
  std::vector<std::uint8_t> Published(const plat::Library& reader) {
    std::vector<std::uint8_t> out(9552, 0xAA);
    reader.proc<std::uint16_t (*)(std::int16_t, void*, std::uint32_t, std::uint16_t)>("kx_copy_header")(
        0, out.data(), static_cast<std::uint32_t>(out.size()), 0);
    return out;
  }
  template <typename T>
  static T At(const std::vector<std::uint8_t>& b, std::size_t offset) {
    T v{};
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
  }
  static Fixture Ordinary() {
    Fixture f = StepFixture(2000);
    f.cursorScan = 1000;
    return f;
  }

  std::string library;
};

TEST_F(LiveLinkWindow, EnablePublishesTheViewAndDisableWithdrawsIt) {
  WriteFixture("RUN.KVR", Ordinary());
  ASSERT_NE(Start({"-D" + library, "RUN.KVR"}), 0u);
  plat::Library reader = plat::Library::Load(library);
  ASSERT_TRUE(reader);
  const auto getHeader = reader.proc<void* (*)()>("kx_get_acq_header");

  Command(kCmdDisableLink);  // no link yet: only the check marks
  EXPECT_EQ(ui::GetMenuState(ui::GetMenu(window), 919, ui::MF_BYCOMMAND), ui::kMenuFailed) << "removed at start-up";
  EXPECT_EQ(getHeader(), nullptr);

  Command(kCmdEnableLink);
  ASSERT_TRUE(p().liveLink.active()) << (BoxTexts().empty() ? "" : LastBox());
  std::vector<std::uint8_t> seen = Published(reader);
  EXPECT_EQ(At<std::uint32_t>(seen, 48), 1000u);
  EXPECT_EQ(At<std::int32_t>(seen, 52), -1) << "the marker is off";
  EXPECT_EQ(At<std::int32_t>(seen, 44), p().display.layout.K);
  EXPECT_EQ(seen[9516], 0xAA) << "length 9516";

  // The cursor moves and the pane comes: published again.
  MoveCursorToColumn(p(), window, p().display.cursor.cursorColumn + 7);
  Pump();
  seen = Published(reader);
  EXPECT_EQ(At<std::uint32_t>(seen, 48), 1007u);
  Command(kCmdExitEnterXy);
  EXPECT_EQ(Published(reader)[108] & 0x3F, 8);
  Command(kCmdExitEnterXy);
  EXPECT_EQ(Published(reader)[108] & 0x3F, 0) << "pane bits cleared with the pane";

  Command(kCmdDisableLink);
  EXPECT_FALSE(p().liveLink.active());
  EXPECT_FALSE(p().liveLink.driver().loaded());
  EXPECT_EQ(getHeader(), nullptr) << "withdrawn";

  // The program ends: withdrawn as well.
  Command(kCmdEnableLink);
  ASSERT_NE(getHeader(), nullptr);
  ui::DestroyWindow(window);
  Pump();
  EXPECT_EQ(getHeader(), nullptr);
}

TEST_F(LiveLinkWindow, EveryChangeOfTheViewPublishesWhatTheWindowShows) {
  WriteFixture("RUN.KVR", Ordinary());
  std::ifstream in("RUN.KVR", std::ios::binary);
  std::vector<std::uint8_t> onDisk(110 + 36 * 2);
  in.read(reinterpret_cast<char*>(onDisk.data()), static_cast<std::streamsize>(onDisk.size()));
  ASSERT_NE(Start({"-D" + library, "RUN.KVR"}), 0u);
  plat::Library reader = plat::Library::Load(library);
  ASSERT_TRUE(reader);
  Command(kCmdEnableLink);
  ASSERT_TRUE(p().liveLink.active()) << (BoxTexts().empty() ? "" : LastBox());
  const std::int64_t last = p().display.layout.scans() - 1;
  ASSERT_EQ(last, 1999);

  using ui::test::Script;
  using ui::test::Type;
  const auto compression = [&](const char* typed) {
    host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, typed), "OK"}));
    DoMenuCommand(p(), window, kCmdCompression);
  };
  const auto goTo = [&](std::int64_t scan) { GoToSyncPosition(p(), window, scan); };
  const auto keys = [&](const char* text) {
    for (const char* c = text; *c; ++c) ui::SendMessage(window, ui::WM_CHAR, static_cast<unsigned char>(*c), 0);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::int64_t cursorScan;  // -1: wherever the view put it
  };
  const std::vector<Step> steps = {
      {"compression 4", [&] { compression("4"); }, -1},
      // At compression 4 the cursor stands on its column's first scan.
      {"the last scan", [&] { goTo(last); }, last / 4 * 4},
      {"the time marker on the last column", [&] { DoMenuCommand(p(), window, kCmdTimeMarker); }, last / 4 * 4},
      {"the first scan", [&] { goTo(0); }, 0},
      {"expanded 2 times", [&] { compression("-2"); }, -1},
      {"scan 1234 expanded", [&] { goTo(1234); }, 1234},
      {"channel 1 typed into strip 2", [&] { keys("2=1"); }, 1234},
      {"the time marker off", [&] { DoMenuCommand(p(), window, kCmdTimeMarker); }, 1234},
      {"compression 1", [&] { compression("1"); }, 1234},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    Pump();
    const std::vector<std::uint8_t> seen = Published(reader);
    const DisplayLayout& l = p().display.layout;
    if (s.cursorScan >= 0) { EXPECT_EQ(CursorScan(p()), s.cursorScan); }
    EXPECT_EQ(At<std::uint32_t>(seen, 48), CursorScan(p()));
    EXPECT_EQ(At<std::int32_t>(seen, 44), l.E > 1 ? -l.E : l.K);
    const bool marker = p().timeMarkerOn;
    EXPECT_EQ((seen[64] & 0x08) != 0, marker);
    EXPECT_EQ(At<std::int32_t>(seen, 52), marker ? p().file.view.markerSample / p().file.N : -1);
    EXPECT_TRUE(std::equal(seen.begin() + 68, seen.begin() + 100, p().file.image.begin() + 68)) << "strip channels";
    // The recording's interval, start and stop times and channel records as the file holds them.
    EXPECT_TRUE(std::equal(seen.begin(), seen.begin() + 8, onDisk.begin()));
    EXPECT_TRUE(std::equal(seen.begin() + 28, seen.begin() + 44, onDisk.begin() + 28));
    for (std::size_t r = 0; r < 2; ++r) {
      const std::size_t at = 110 + 36 * r;
      EXPECT_TRUE(std::equal(seen.begin() + at + 8, seen.begin() + at + 36, onDisk.begin() + at + 8)) << "record " << r;
    }
  }
  EXPECT_EQ(p().display.strips.slotChannel[1], 0) << "channel 1 on strip 2";
}

// A strip's scale or baseline changed by a command, a key or the mouse is published at once: the
// linked program reads each channel's display scale and offset (record bytes 0-7) as the window
// shows them, not the ones before the change.
TEST_F(LiveLinkWindow, ScaleAndBaselineChangesArePublishedAtOnce) {
  WriteFixture("RUN.KVR", Ordinary());
  ASSERT_NE(Start({"-D" + library, "RUN.KVR"}), 0u);
  plat::Library reader = plat::Library::Load(library);
  ASSERT_TRUE(reader);
  Command(kCmdEnableLink);
  ASSERT_TRUE(p().liveLink.active()) << (BoxTexts().empty() ? "" : LastBox());
  ui::SendMessage(window, ui::WM_CHAR, '1', 0);  // strip 1, channel 1
  Pump();
  ASSERT_EQ(p().selectedSlot, 0);
  const auto key = [&](ui::WPARAM vk) {
    ui::SendMessage(window, ui::WM_KEYDOWN, vk, 0);
    ui::SendMessage(window, ui::WM_KEYUP, vk, 0);
    Pump();
  };
  const auto click = [&](int x, int y) {
    const auto at = static_cast<ui::LPARAM>((y << 16) | x);
    ui::SendMessage(window, ui::WM_LBUTTONDOWN, 0, at);
    ui::SendMessage(window, ui::WM_LBUTTONUP, 0, at);
    Pump();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Step> steps = {
      {"Grow", [&] { Command(kCmdGrow); }},
      {"a click in strip 1's label margin (zoom)", [&] { click(4, p().display.strips.strip[0].centre); }},
      {"Invert", [&] { Command(kCmdInvert); }},
      {"Waveform Up 10 Pixels", [&] { Command(kCmdWaveformUp10); }},
      {"Undo", [&] { Command(kCmdUndo); }},
      {"the Down key (Shrink)", [&] { key(ui::VK_DOWN); }},
      {"Autoscale", [&] { Command(kCmdAutoscale); }},
      {"Show Dynamic Range", [&] { Command(kCmdShowDynamicRange); }},
  };
  float scale = 0, offset = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::vector<std::uint8_t> before(p().file.image.begin() + 110, p().file.image.begin() + 118);
    s.act();
    const std::vector<std::uint8_t> seen = Published(reader);
    std::memcpy(&scale, p().file.image.data() + 110, 4);
    std::memcpy(&offset, p().file.image.data() + 114, 4);
    EXPECT_FALSE(std::equal(before.begin(), before.end(), p().file.image.begin() + 110)) << "the step changed nothing";
    EXPECT_EQ(At<float>(seen, 110), scale);
    EXPECT_EQ(At<float>(seen, 114), offset);
  }
}

TEST_F(LiveLinkWindow, APackedFileAndALibraryInTheCurrentFolderPublishNothing) {
  Fixture packed;
  packed.channels = 2;
  packed.packed = true;
  packed.channelRecords = {{.packedDivisor = 1}, {.packedDivisor = 2}};
  packed.packedWords = {std::vector<std::int16_t>(64, 4), std::vector<std::int16_t>(32, 8)};
  packed.packedScans = 64;
  WriteFixture("PACKED.KVR", packed);
  ASSERT_NE(Start({"-D" + library, "PACKED.KVR"}), 0u);
  ASSERT_TRUE(p().file.isPacked());
  Command(kCmdEnableLink);
  EXPECT_TRUE(p().liveLink.wanted);
  EXPECT_FALSE(p().liveLink.active());
  EXPECT_FALSE(p().liveLink.driver().loaded());
  ui::DestroyWindow(window);
  Pump();

  // A bare name is looked up in the program's folder, not in the current one, where the copy is.
  WriteFixture("RUN.KVR", Ordinary());
  ASSERT_NE(Start({"-DKX853NT.DLL", "RUN.KVR"}), 0u);
  Command(kCmdEnableLink);
  EXPECT_FALSE(p().liveLink.active());
  EXPECT_TRUE(BoxTexts().empty()) << "a library not found ends silently";
}

TEST_F(LiveLinkWindow, EnableLiveDisplayTogglesTheLiveField) {
  WriteFixture("RUN.KVR", Ordinary());
  ASSERT_NE(Start({"RUN.KVR"}), 0u);
  const bool before = (p().file.view.displayOptions & kDisplayLive) != 0;
  Command(kCmdEnableLiveDisplay);
  EXPECT_NE((p().file.view.displayOptions & kDisplayLive) != 0, before);
  const bool checked = (ui::GetMenuState(ui::GetMenu(window), 905, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0;
  EXPECT_EQ(checked, !before);
  Command(kCmdEnableLiveDisplay);
  EXPECT_EQ((p().file.view.displayOptions & kDisplayLive) != 0, before);
}

}  // namespace
}  // namespace kx::pb::test
