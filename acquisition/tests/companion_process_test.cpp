// The acquisition program as a real process with its companion programs: stand-ins (one small
// program copied under each companion's name) record the arguments they were started with.
// Checked: KivrelSlave commands from another process start and stop a recording and insert
// commented marks (with the text from the dialog-text slot, and through the comment dialog);
// the toolbar starts with the driver library's name and closes on request; [Tools] add-ons and
// AUTOSTART start with the program's arguments from paths with blanks; Freeze closes the file,
// waits for the playback program (commands from other processes are dropped meanwhile) and
// appends to the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "commserver/testing/acquisition_double.h"
#include "commserver/testing/server_session.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "common/parameter_block.h"
#include "platform/dynamic_library.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/tests/support/child_process.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kLong = 60000;

std::string BuildFolder() {
  const char* bin = std::getenv("KX_BIN_DIR");
  return bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder();
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::vector<std::string>> RecordLines(const std::string& path) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
      fields.push_back(line.substr(start, bar - start));
    }
    fields.push_back(line.substr(start));
    lines.push_back(fields);
  }
  return lines;
}

// The lines of the stand-in record whose first field is `name`.
std::vector<std::vector<std::string>> StartsOf(const std::string& record, const std::string& name) {
  std::vector<std::vector<std::string>> starts;
  for (auto& line : RecordLines(record)) {
    if (!line.empty() && line[0] == name) starts.push_back(line);
  }
  return starts;
}

// A window of the test process that posts KivrelSlave like the toolbar and counts the
// KivrelSlave broadcasts it sees: (command, lParam) in order.
class SlaveProbe {
 public:
  SlaveProbe() {
    slave_ = ui::RegisterWindowMessage("KivrelSlave");
    ui::WNDCLASS wc;
    wc.lpszClassName = "SlaveProbe";
    wc.lpfnWndProc = [this](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
      if (m == slave_ && slave_ != 0) seen_.emplace_back(static_cast<ui::UINT>(w), l);
      return ui::DefWindowProc(h, m, w, l);
    };
    ui::UnregisterClass("SlaveProbe");
    ui::RegisterClass(wc);
    window_ = ui::CreateWindow("SlaveProbe", "probe", 0, 0, 0, 10, 10, 0, 0);
  }
  ~SlaveProbe() { ui::DestroyWindow(window_); }
  void post(ui::HWND to, ui::UINT command, ui::LPARAM lParam = 0) { ASSERT_TRUE(ui::PostMessage(to, slave_, command, lParam)); }
  void broadcast(ui::UINT command, ui::LPARAM lParam) { ui::PostMessageToAllTopLevel(slave_, command, lParam); }
  const std::vector<std::pair<ui::UINT, ui::LPARAM>>& seen() {
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
    return seen_;
  }
  std::size_t count(ui::UINT command, ui::LPARAM from) {
    const auto& s = seen();
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), std::pair{command, from}));
  }

 private:
  ui::UINT slave_ = 0;
  ui::HWND window_ = 0;
  std::vector<std::pair<ui::UINT, ui::LPARAM>> seen_;
};

// One running acquisition: the simulated instrument streaming ramps, the instance's copies
// (driver, server, disk writer, compressor, the stand-ins), a parameter file and KX361ANT under the process
// script host, with its working folder `work`.
class RunningAcquisition {
 public:
  RunningAcquisition(int slot, const std::string& work) : work_(work) {
    port_ = kx::testing::RunOnFreePort(runner_, kx::testing::SessionPort(slot), *sim::profileFor('-'));
    if (port_ <= 0) return;
    runner_->with([](sim::Instrument& i) {
      i.setScanRate(4000);
      for (std::uint32_t c = 0; c < 8; ++c) i.waves().set(c, sim::Waveform{sim::WaveKind::Ramp, 16384, 1024, 0});
      return 0;
    });
    instance_ = kx::testing::PrepareInstance(port_, false);
    // The disk writer and the compressor beside the server: a program waiting on a helper that
    // is not there would drop the commands other processes send meanwhile.
    for (const char* helper : {"KVRDK", "KXCMP"}) {
      plat::CopyFile(BuildFolder() + helper + "100", instance_.folder + helper + std::string(instance_.code.text()), false);
    }
    for (const char* name : {"ZEZADOD", "KIVREL32"}) standIn(instance_.folder + name);
    test::InstrumentSetup setup;
    setup.comPort = static_cast<std::uint8_t>(port_);
    parameterFile_ = test::ParameterFileFor(setup);
  }
  ~RunningAcquisition() {
    driver_.close();
    if (program_ && plat::IsProcessAlive(*program_)) kxtest::killAndReap(*program_);
    if (serverPid_ > 0) {
      if (auto server = plat::ProcessRefFromPid(serverPid_)) kxtest::killAndReap(*server);
    }
    kx::testing::RemoveInstanceFolder(instance_);
  }

  bool ready() const { return port_ > 0; }
  const kx::testing::InstanceFolder& instance() const { return instance_; }
  std::string libraryName() const { return "KX" + std::string(instance_.code.text()) + "NT.DLL"; }
  std::string dataFile() const { return work_ + "RUN1.KVR"; }
  std::string standInRecord() const { return work_ + "standin.txt"; }
  std::string releaseFile() const { return work_ + "release"; }
  std::string boxRecord() const { return work_ + "boxes.txt"; }
  // The message boxes shown (the record without its dialog lines).
  std::string boxes() const {
    std::string text;
    std::ifstream in(boxRecord());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("DIALOG|", 0) != 0) text += line + "\n";
    }
    return text;
  }

  // A copy of the stand-in under `path`.
  static void standIn(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    plat::CopyFile(BuildFolder() + "companion_standin", path, false);
  }
  void setAcquisitionFlags(std::uint16_t flags) { std::memcpy(&parameterFile_[956], &flags, 2); }

  void start(const std::string& dialogAnswers = "") {
    kx::test::writeBytes(work_ + "DIZERARO.BIN", parameterFile_);
    const std::vector<std::pair<const char*, std::string>> environment = {
        {"KX_UI_HOST", "script"},          {"KX_UI_BOX_RECORD", boxRecord()},
        {"KX_UI_DIALOG_ANSWERS", "FILESIZEBOX:1;EXITSVBOX:1" + (dialogAnswers.empty() ? "" : ";" + dialogAnswers)},
        {"KX_STANDIN_RECORD", standInRecord()},
        {"KX_STANDIN_RELEASE", releaseFile()},   {"KX_SYSTEM_DIR", instance_.folder}};
    std::vector<std::string> saved;
    for (const auto& [name, value] : environment) {
      const char* before = std::getenv(name);
      saved.push_back(before ? before : "");
      ::setenv(name, value.c_str(), 1);
    }
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = work_;
    program_ = plat::SpawnProcess({BuildFolder() + "KX361ANT", "-D" + libraryName(), dataFile()}, options);
    for (std::size_t i = 0; i < environment.size(); ++i) {
      if (saved[i].empty()) {
        ::unsetenv(environment[i].first);
      } else {
        ::setenv(environment[i].first, saved[i].c_str(), 1);
      }
    }
    ASSERT_TRUE(program_);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      disk_ = plat::SharedMapping::openExisting(objectName(kDiskBufferName, instance_.code));
      return static_cast<bool>(disk_);
    })) << ReadText(boxRecord());
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb()).load() != 0 && cb().acqWindow != 0; }));
    window_ = cb().acqWindow;
    // The compressor draws once the window has painted, after its first layout: from then on the
    // program waits on nothing and takes commands from other processes.
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return cb().columnsProduced > 0; }));
    driver_ = plat::Library::Load(instance_.libraryPath);
    ASSERT_TRUE(driver_);
    auto get = reinterpret_cast<std::int32_t (*)(std::uint32_t)>(driver_.GetProcAddress("GetDevProcess"));
    serverPid_ = get ? get(1) : -1;
  }

  AcquisitionControlBlock& cb() { return *controlBlockOf(disk_.data()); }
  ui::HWND window() const { return window_; }
  bool recording() { return (atomicControlFlags(cb()).load() & ControlFlag::RECORDING) != 0; }
  bool storing() { return recording() && (atomicControlFlags(cb()).load() & ControlFlag::ARM) == 0; }
  void command(ui::UINT id) { ASSERT_TRUE(ui::PostMessage(window_, ui::WM_COMMAND, id, 0)); }
  void waitWraps(std::uint32_t wraps) {
    const std::uint32_t target = atomicWrapCount(cb()).load() + wraps;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWrapCount(cb()).load() >= target; }));
  }
  std::uint64_t kveSize() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(work_ + "RUN1.KVE", ec);
    return ec ? 0 : size;
  }
  void setDialogText(const std::string& text) {
    auto set = reinterpret_cast<void (*)(const char*, std::uint32_t)>(driver_.GetProcAddress("kx_set_dlg_text"));
    ASSERT_NE(set, nullptr);
    set(text.c_str(), 0);
  }
  std::string dialogText() {
    auto copy = reinterpret_cast<std::uint32_t (*)(char*, std::uint32_t, std::uint32_t)>(driver_.GetProcAddress("kx_copy_dlg_text"));
    char text[64] = {};
    if (copy) copy(text, 0, 40);
    return text;
  }
  void close() {
    command(103);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !std::filesystem::exists(work_ + "RUN1.KVN"); }));
  }
  void exit() {
    ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
    ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  }

 private:
  std::string work_;
  std::optional<sim::PortRunner> runner_;
  int port_ = 0;
  kx::testing::InstanceFolder instance_;
  std::vector<std::uint8_t> parameterFile_;
  std::optional<plat::ProcessRef> program_;
  plat::SharedMapping disk_;
  plat::Library driver_;
  ui::HWND window_ = 0;
  std::int32_t serverPid_ = -1;
};

class Companions : public ::testing::Test {
 protected:
  void SetUp() override {
    acq_.emplace(13, work_.path());
    ASSERT_TRUE(acq_->ready());
  }
  void TearDown() override { acq_.reset(); }

  kxtest::TempFolder work_;
  std::optional<RunningAcquisition> acq_;
  SlaveProbe probe_;
};

TEST_F(Companions, SlaveCommandsRecordStopAndInsertCommentedMarks) {
  acq_->start("EVTCMNTBOX:2600=typed in the box,1");
  // Commands from other processes are dropped while the program waits inside a message (its
  // first layout waits up to 2 s for the server): Record is sent again until it is taken.
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    probe_.post(acq_->window(), 105);
    return kx::testing::WaitUntil(1000, [&] { return acq_->storing(); });
  }));
  acq_->waitWraps(1);
  acq_->setDialogText("from the probe");
  probe_.post(acq_->window(), 208);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->kveSize() >= 16; })) << "start entry, mark, reference";
  probe_.post(acq_->window(), 208);  // no text: the comment dialog asks for it
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->kveSize() >= 24; }));
  probe_.post(acq_->window(), 106);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !acq_->recording(); }));
  acq_->close();
  EXPECT_NE(ReadText(acq_->boxRecord()).find("DIALOG|EVTCMNTBOX"), std::string::npos);

  const test::ReadDataFile f = test::ReadDataFileAt(acq_->dataFile());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  std::vector<std::string> comments;
  for (const test::ReadMark& m : f.marks) {
    if (m.comment) comments.push_back(*m.comment);
    EXPECT_LT(m.scan, f.scans.size());
  }
  EXPECT_EQ(comments, (std::vector<std::string>{"from the probe", "typed in the box"}));
  acq_->exit();
}

TEST_F(Companions, TheToolbarStartsWithTheLibraryAndEndsOnRequest) {
  acq_->start();
  acq_->command(311);  // on: the toolbar starts
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "ready").size() == 1; }));
  EXPECT_EQ(StartsOf(acq_->standInRecord(), "ZEZADOD"),
            (std::vector<std::vector<std::string>>{{"ZEZADOD", acq_->libraryName()}}));
  acq_->command(311);  // off: KivrelSlave 1300 from the program's window closes it
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return probe_.count(1300, acq_->window()) == 1; }));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "ended").size() == 1; }));

  // A toolbar that ends by itself (1300 from elsewhere) posts 1301: the option is off again, so
  // the next 311 starts a new toolbar instead of closing one.
  acq_->command(311);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "ready").size() == 2; }));
  probe_.broadcast(1300, acq_->window());  // as another program would close it
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "ended").size() == 2; }));
  acq_->command(311);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "ready").size() == 3; }));
  EXPECT_EQ(probe_.count(1300, acq_->window()), 2u) << "the program's and the probe's";
  acq_->exit();  // the closing program tells the toolbar
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "ended").size() == 3; }));
}

TEST_F(Companions, AddOnsStartWithTheProgramsArgumentsFromPathsWithBlanks) {
  const std::string tools = acq_->instance().folder + "my tools/";
  RunningAcquisition::standIn(tools + "VIEWER");
  RunningAcquisition::standIn(tools + "LOGGER");
  const std::string ini = plat::ConfigFolder() + "ZODAROZ.INI";  // where the program finds it
  struct RemoveIni {
    std::string path;
    ~RemoveIni() { plat::DeleteFile(path); }
  } removeIni{ini};
  ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "TEXT1", "&Viewer", ini.c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "F1", ("\"" + tools + "VIEWER\" \"two words\" -v").c_str(), ini.c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "AUTOSTART", (tools + "LOGGER").c_str(), ini.c_str()));
  acq_->start();
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "LOGGER").size() == 1; }));
  acq_->command(2001);
  acq_->command(2002);  // no F2: nothing
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "VIEWER").size() == 1; }));

  const auto viewer = StartsOf(acq_->standInRecord(), "VIEWER")[0];
  ASSERT_EQ(viewer.size(), 6u) << ::testing::PrintToString(viewer);
  EXPECT_EQ(viewer[1], "two words");
  EXPECT_EQ(viewer[2], "-v");
  EXPECT_EQ(viewer[3], "-D" + acq_->libraryName());
  EXPECT_EQ(viewer[4].rfind("-N", 0), 0u);
  EXPECT_EQ(viewer[4].find(' '), std::string::npos) << "blanks of the title become '_'";
  EXPECT_EQ(viewer[5].rfind("-I", 0), 0u);
  const auto logger = StartsOf(acq_->standInRecord(), "LOGGER")[0];
  ASSERT_EQ(logger.size(), 4u) << "an unquoted path with a blank is one program: " << ::testing::PrintToString(logger);
  EXPECT_EQ(logger[1], "-D" + acq_->libraryName());
  EXPECT_EQ(RecordLines(acq_->standInRecord()).size(), 2u) << "2002 without a command line started nothing";
  EXPECT_EQ(acq_->boxes(), "");
  acq_->exit();
}

// Freeze: the file is closed while the playback program runs (commands from other processes
// are dropped meanwhile), then opened again, and Record appends to it.
TEST_F(Companions, FreezeClosesTheFileWaitsForPlaybackAndAppends) {
  acq_->start();
  acq_->command(105);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
  acq_->waitWraps(1);
  acq_->command(109);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "KIVREL32").size() == 1; }));
  EXPECT_EQ(StartsOf(acq_->standInRecord(), "KIVREL32")[0], (std::vector<std::string>{"KIVREL32", acq_->dataFile()}));
  const test::ReadDataFile frozen = test::ReadDataFileAt(acq_->dataFile());
  ASSERT_TRUE(frozen.sound()) << ::testing::PrintToString(frozen.problems);
  EXPECT_FALSE(frozen.unfinished()) << "the playback program reads a finished file";
  ASSERT_GT(frozen.scans.size(), 0u);
  EXPECT_TRUE(recordingPathText(acq_->cb()).empty());

  // Record from another process while the program waits is dropped; the commented mark with a
  // text runs at once and takes the text from the slot: an empty slot shows that both came in
  // during the wait.
  probe_.post(acq_->window(), 105);
  acq_->setDialogText("during the wait");
  probe_.post(acq_->window(), 208);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->dialogText().empty(); }));
  std::ofstream(acq_->releaseFile()) << "done";
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(acq_->cb()) == acq_->dataFile(); }))
      << "reopened for append";
  EXPECT_FALSE(acq_->recording()) << "the Record that came during the wait was dropped";

  acq_->command(105);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
  acq_->waitWraps(1);
  acq_->close();
  const test::ReadDataFile f = test::ReadDataFileAt(acq_->dataFile());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_GT(f.scans.size(), frozen.scans.size());
  EXPECT_EQ(std::vector<std::vector<std::int16_t>>(f.scans.begin(), f.scans.begin() + static_cast<std::ptrdiff_t>(frozen.scans.size())),
            frozen.scans)
      << "the frozen samples stay as they were";
  std::size_t starts = 0;
  for (const test::ReadMark& m : f.marks) starts += m.stamp ? 1 : 0;
  EXPECT_EQ(starts, 2u) << "one start entry before and one after Freeze";
  EXPECT_EQ(acq_->boxes(), "") << "no message";
  acq_->exit();
}

// The wait for the playback program ends when the user restores the minimized window.
TEST_F(Companions, FreezeWaitEndsWhenTheUserRestoresTheWindow) {
  acq_->start();
  acq_->command(105);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
  acq_->command(109);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "KIVREL32").size() == 1; }));
  ASSERT_TRUE(ui::PostMessage(acq_->window(), ui::WM_SYSCOMMAND, ui::SC_RESTORE, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(acq_->cb()) == acq_->dataFile(); }))
      << "reopened while the playback program still runs";
  std::ofstream(acq_->releaseFile()) << "done";
  acq_->close();
  EXPECT_TRUE(test::ReadDataFileAt(acq_->dataFile()).sound());
  acq_->exit();
}

}  // namespace
}  // namespace kx::acq
