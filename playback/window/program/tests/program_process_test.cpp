// KIVREL32 as a real process: a recording the acquisition program made from the simulated
// instrument (kxrecord) opens without a box under the process script host and under the Qt host,
// and WM_CLOSE ends the program with exit code 0; "-A *" opens the recording AUTORCRD.INI names;
// two instances follow each other's Sync through KivrelSync, and KivrelTime answers time and
// compression to another process; a pipe in place of a file is refused without waiting.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"
#include "platform/ticks.h"
#include "common/data_file_header.h"
#include "playback/display/bitmap_files.h"
#include "playback/export/export_job.h"
#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"
#include "playback/file/time_positions.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/tests/support/process_waits.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

namespace fs = std::filesystem;
constexpr plat::DWORD kLong = kProcessWait;

class PlaybackProgram : public PlaybackFileTest {
 protected:
  // KIVREL32 with `arguments` in `folder`; under the process script host unless `qt`.
  // `dialogs`: the script host's dialog answers (the close's save question answered by default).
  // `edition`: KIVREL32 or its memory-card edition KPVCARD.
  std::optional<plat::ProcessRef> Start(const std::string& folder, const std::vector<std::string>& arguments,
                                        bool qt = false, const std::string& dialogs = "EXITSVBOX:1202",
                                        const std::string& edition = "KIVREL32") {
    if (!qt) ::setenv("KX_UI_HOST", "script", 1);
    if (qt) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display in a test
    ::setenv("KX_UI_BOX_RECORD", (folder + "/boxes.txt").c_str(), 1);
    ::setenv("KX_UI_DIALOG_ANSWERS", dialogs.c_str(), 1);  // by default the close leaves without a save
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = folder;
    std::vector<std::string> command{Bin(edition)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto program = kxtest::spawnTiedToTest(command, options);
    ::unsetenv("KX_UI_HOST");
    ::unsetenv("KX_UI_BOX_RECORD");
    ::unsetenv("KX_UI_DIALOG_ANSWERS");
    return program;
  }
  // The main window of `program` with `title`: other tests may show playback windows of the same
  // title at the same time (in their own processes or in programs they started).
  static ui::HWND WindowTitled(const plat::ProcessRef& program, const std::string& title) {
    return ui::FindProcessWindow(program.pid, "PlaybackWClass", title);
  }

  // Closes the window, answers its save question with "Exit with No Save" (the script host has
  // the answer from its environment) and expects the program to end with 0.
  static void CloseAndExpectExit0(ui::HWND window, const plat::ProcessRef& program, const std::string& title) {
    ASSERT_TRUE(CloseAnsweringTheSaveQuestion(window, program));
    ASSERT_EQ(plat::WaitForProcess(program, kLong), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::GetExitCodeProcess(program), 0u);
    EXPECT_TRUE(WaitFor([&] { return WindowTitled(program, title) == 0; })) << "the window is gone with its process";
  }

  // A zero parameter file in the current folder, and a recording of two ramps in two strips.
  static Fixture TwoRamps(int scans) {
    std::vector<char> block(1024, 0);
    std::ofstream("DIZERARO.BIN", std::ios::binary).write(block.data(), 1024);
    Fixture f;
    f.channels = 2;
    f.strips = 2;
    for (int s = 0; s < scans; ++s) {
      f.samples.push_back(static_cast<std::int16_t>((s % 200) * 40));
      f.samples.push_back(static_cast<std::int16_t>(s * 4));
    }
    return f;
  }

  // A window of this process that takes KivrelTime's answers.
  ui::HWND Requester(std::vector<std::pair<ui::WPARAM, ui::LPARAM>>& answers, ui::UINT msgTime) {
    ui::WNDCLASS wc;
    wc.lpszClassName = "TimeRequester";
    wc.lpfnWndProc = [&answers, msgTime](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) -> ui::LRESULT {
      if (m == msgTime) answers.emplace_back(wp, lp);
      return ui::DefWindowProc(w, m, wp, lp);
    };
    ui::UnregisterClass(wc.lpszClassName);
    ui::RegisterClass(wc);
    return ui::CreateWindow("TimeRequester", "requester", 0, 0, 0, 10, 10, 0, 0);
  }

  // File, Save As in the running program; the KivrelTime answer that follows it says the command
  // has run to its end. Its answer: the time of the data cursor, counted as the file counts it.
  void SaveAsFromTheMenu(ui::HWND window, const std::string& folder, std::uint64_t& cursorTime) {
    const ui::UINT msgTime = ui::RegisterWindowMessage("KivrelTime");
    std::vector<std::pair<ui::WPARAM, ui::LPARAM>> answers;
    const ui::HWND requester = Requester(answers, msgTime);
    ASSERT_TRUE(ui::PostMessage(window, ui::WM_COMMAND, kCmdSaveAs, 0));
    ASSERT_TRUE(ui::PostMessage(window, msgTime, requester, 0));
    ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }));
    ui::DestroyWindow(requester);
    for (const std::string& line : Lines(folder + "/boxes.txt"))
      EXPECT_TRUE(line.rfind("FILEDIALOG|Save As|", 0) == 0 || line.rfind("DIALOG|", 0) == 0) << "no box: " << line;
    cursorTime = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(answers[0].second)) << 32) |
                 static_cast<std::uint32_t>(answers[0].first);
  }
  // The scans of `source` between the data cursor at `cursorTime` and the time marker: the range
  // Save As writes. The time counts from the latest time-stamped mark before the scan (the
  // recording has event marks, stamped in whole seconds), else from the start.
  static void SavedRange(OpenFileState& source, std::uint64_t cursorTime, std::int64_t& first, std::int64_t& last) {
    TimePositions positions(source);
    std::int64_t cursorScan = -1;
    for (std::int64_t scan = 0; scan < static_cast<std::int64_t>(source.totalScans()) && cursorScan < 0; ++scan) {
      if (positions.SampleToTime(scan * source.N) == cursorTime) cursorScan = scan;
    }
    ASSERT_GE(cursorScan, 0) << "the answer is the time of a scan";
    const std::int64_t markerScan = source.view.markerSample / source.N;
    first = std::min(cursorScan, markerScan);
    last = std::max(cursorScan, markerScan);
  }

  // Records RUN1.KVR with the acquisition program against the simulated instrument (kxrecord):
  // the folder that holds it and the acquisition program's parameter file, or "" after a failure.
  static std::string Record() {
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = fs::current_path().string();
    const auto run = kxtest::spawnTiedToTest({Bin("kxrecord"), "2"}, options);
    EXPECT_TRUE(run);
    if (!run) return {};
    EXPECT_EQ(plat::WaitForProcess(*run, 110000), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::GetExitCodeProcess(*run), 0u) << "kxrecord did not record";
    std::string folder;
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
      if (entry.path().filename().string().rfind("kxrecord-", 0) == 0) folder = entry.path().string();
    EXPECT_TRUE(fs::exists(folder + "/RUN1.KVR"));
    return fs::exists(folder + "/RUN1.KVR") ? folder : std::string();
  }

  // Records RUN1.KVR as Record() does and kills the acquisition program once the recording has its
  // mark and commented mark: the file is left unfinished beside its side files.
  static std::string RecordAndKill() {
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = fs::current_path().string();
    options.logFile = (fs::current_path() / "kxrecord.log").string();
    const auto run = kxtest::spawnTiedToTest({Bin("kxrecord"), "9"}, options);
    EXPECT_TRUE(run);
    if (!run) return {};
    const std::string folder = (fs::current_path() / ("kxrecord-" + std::to_string(run->pid))).string();
    int program = 0;
    const bool marked = WaitFor([&] {
      std::ifstream log(options.logFile);
      for (std::string line; std::getline(log, line);)
        if (line.rfind("KX361ANT started (pid ", 0) == 0) program = std::atoi(line.c_str() + 22);
      std::error_code ignored;
      // The start entry (8 bytes), the mark (4), the commented mark and its reference (8).
      return program > 0 && fs::file_size(folder + "/RUN1.KVE", ignored) >= 20 && ignored.value() == 0;
    }, 60000);
    EXPECT_TRUE(marked) << "the recording has its start entry and both marks";
    // The server and helpers the program started: they end by themselves once it is gone.
    std::vector<int> helpers;
    {
      std::ifstream children("/proc/" + std::to_string(program) + "/task/" + std::to_string(program) + "/children");
      for (int pid; children >> pid;) helpers.push_back(pid);
    }
    EXPECT_FALSE(helpers.empty()) << "the server and the helpers run";
    // The program is kxrecord's child, started by this test's own kxrecord.
    if (program > 0) ::kill(program, SIGKILL);
    EXPECT_EQ(plat::WaitForProcess(*run, 110000), plat::WAIT_OBJECT_0);
    plat::GetExitCodeProcess(*run);
    for (const int pid : helpers) {
      EXPECT_TRUE(WaitFor([pid] { return !fs::exists("/proc/" + std::to_string(pid) + "/exe"); }, 60000))
          << "helper " << pid << " is left running";
    }
    return marked && fs::exists(folder + "/RUN1.KVR") ? folder : std::string();
  }
};

TEST_F(PlaybackProgram, ARecordingOfTheAcquisitionProgramOpensAndTheProgramEndsWithCode0) {
  if (!fs::exists(Bin("kxrecord"))) GTEST_SKIP() << "kxrecord is not built here";
  const std::string folder = Record();
  ASSERT_FALSE(folder.empty());

  for (const bool qt : {false, true}) {
    fs::remove(folder + "/boxes.txt");
    const auto program = Start(folder, {"RUN1.KVR"}, qt);
    ASSERT_TRUE(program);
    ui::HWND window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled(*program, "KIVREL - RUN1.KVR")) != 0; }))
        << "qt " << qt << " " << ::testing::PrintToString(Lines(folder + "/boxes.txt"));
    EXPECT_TRUE(Lines(folder + "/boxes.txt").empty()) << Lines(folder + "/boxes.txt")[0];
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *program, "KIVREL - RUN1.KVR"));
  }
}

TEST_F(PlaybackProgram, FollowOptionOpensTheRecordingAutoRecordIniNames) {
  std::vector<char> block(1024, 0);
  std::ofstream("DIZERARO.BIN", std::ios::binary).write(block.data(), 1024);
  Fixture f;
  for (int s = 0; s < 100; ++s) f.samples.insert(f.samples.end(), {std::int16_t(s * 4), std::int16_t(-s * 4)});
  WriteFixture("STEP.KVR", f);
  std::ofstream("AUTORCRD.INI", std::ios::binary) << "STEP.KVR\r\n";
  // Playback windows of the same titles in another process (as tests running beside this one
  // show them): never taken for the program's own.
  ui::WNDCLASS wc;
  wc.lpszClassName = "PlaybackWClass";
  wc.lpfnWndProc = [](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) { return ui::DefWindowProc(w, m, wp, lp); };
  ui::UnregisterClass(wc.lpszClassName);
  ui::RegisterClass(wc);
  const ui::HWND decoys[] = {ui::CreateWindow("PlaybackWClass", "KIVREL - STEP.KVR", 0, 0, 0, 10, 10, 0, 0),
                             ui::CreateWindow("PlaybackWClass", "KIVREL", 0, 0, 0, 10, 10, 0, 0)};
  const std::string here = fs::current_path().string();
  const auto program = Start(here, {"-A", "*"});
  ASSERT_TRUE(program);
  ui::HWND window = 0;
  ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled(*program, "KIVREL - STEP.KVR")) != 0; }));
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *program, "KIVREL - STEP.KVR"));

  // Without the file the window stays open with no file and no Open dialog.
  fs::remove("AUTORCRD.INI");
  fs::remove("boxes.txt");
  const auto second = Start(here, {"-A", "*"});
  ASSERT_TRUE(second);
  ASSERT_TRUE(WaitFor([&] { return !Lines(here + "/boxes.txt").empty(); })) << "the message about the missing file";
  ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled(*second, "KIVREL")) != 0; }));
  const std::vector<std::string> boxes = Lines(here + "/boxes.txt");
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("|KIVREL Playback|Cannot open "), std::string::npos) << boxes.back();
  EXPECT_NE(boxes.back().find("/AUTORCRD.INI."), std::string::npos) << boxes.back();
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *second, "KIVREL"));
  for (const ui::HWND decoy : decoys) EXPECT_TRUE(ui::IsWindow(decoy)) << "no close reached another process's window";
  for (const ui::HWND decoy : decoys) ui::DestroyWindow(decoy);
}

// A pipe where the program expects a file (the data file, the recording AUTORCRD.INI names,
// DIZERARO.BIN) is refused at once with "Cannot open", by both editions: the program never waits
// in the open for the pipe's other end. After the data file's refusal the Open dialog offers
// another file, which opens; the window then answers WM_CLOSE, as it does when it stays without a
// file; without its parameter file the program ends by itself.
TEST_F(PlaybackProgram, APipeInPlaceOfAFileIsRefusedAndNothingWaits) {
  struct Case {
    const char* pipe;
    std::vector<std::string> arguments;
    std::string box;    // the end of the message's line
    std::string title;  // of the window that answers WM_CLOSE; empty: the program ends by itself
  } cases[] = {
      {"A.KVR", {"A.KVR"}, "|Cannot open A.KVR.", "KIVREL - B.KVR"},
      {"AUTORCRD.INI", {"-A", "*"}, "/AUTORCRD.INI.", "KIVREL"},
      {"DIZERARO.BIN", {"A.KVR"}, "|Cannot open DIZERARO.BIN.", ""},
  };
  const std::string here = fs::current_path().string();
  Fixture f;
  f.samples = {1, 2, 3, 4};
  WriteFixture("B.KVR", f);
  for (const char* edition : {"KIVREL32", "KPVCARD"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(edition) + ", " + c.pipe);
      for (const char* name : {"A.KVR", "AUTORCRD.INI", "DIZERARO.BIN", "boxes.txt"}) fs::remove(name);
      std::vector<char> block(1024, 0);
      std::ofstream("DIZERARO.BIN", std::ios::binary).write(block.data(), 1024);
      WriteFixture("A.KVR", f);
      fs::remove(c.pipe);
      ASSERT_EQ(::mkfifo(c.pipe, 0600), 0);
      ::setenv("KX_UI_FILE_ANSWERS", (here + "/B.KVR").c_str(), 1);
      const auto program = Start(here, c.arguments, false, "EXITSVBOX:1202", edition);
      ::unsetenv("KX_UI_FILE_ANSWERS");
      ASSERT_TRUE(program);
      const auto refused = [&] {
        const std::vector<std::string> boxes = Lines(here + "/boxes.txt");
        return std::any_of(boxes.begin(), boxes.end(), [&](const std::string& line) {
          return line.find("|Cannot open ") != std::string::npos && line.ends_with(c.box);
        });
      };
      EXPECT_TRUE(WaitFor(refused)) << "no message: the open waits; " << ::testing::PrintToString(Lines(here + "/boxes.txt"));
      if (!c.title.empty()) {
        ui::HWND window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled(*program, c.title)) != 0; }));
        ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *program, c.title));
      } else {
        EXPECT_EQ(plat::WaitForProcess(*program, kLong), plat::WAIT_OBJECT_0);
      }
    }
  }
}

// The splash window and the About box of both editions find their picture beside the program.
TEST_F(PlaybackProgram, EachEditionHasTheSplashPictureBesideIt) {
  for (const char* edition : {"KIVREL32", "KPVCARD"}) {
    const std::string path = (fs::path(Bin(edition)).parent_path() / "VORNAKPV.BMP").string();
    LoadedPicture picture;
    EXPECT_NE(LoadBitmapFile(picture, path, {}), 0) << path;
    FreeDib(picture);
  }
}

TEST_F(PlaybackProgram, TwoInstancesFollowEachOthersSync) {
  std::vector<char> block(1024, 0);
  std::ofstream("DIZERARO.BIN", std::ios::binary).write(block.data(), 1024);
  Fixture f;
  f.channels = 1;
  f.strips = 1;
  for (int s = 0; s < 20000; ++s) f.samples.push_back(static_cast<std::int16_t>((s % 200) * 40));
  f.cursorScan = 3000;
  WriteFixture("LEAD.KVR", f);
  f.cursorScan = 0;
  WriteFixture("FOLLOW.KVR", f);
  const std::string here = fs::current_path().string();
  const auto lead = Start(here, {"LEAD.KVR"});
  const auto follow = Start(here, {"FOLLOW.KVR"});
  ASSERT_TRUE(lead && follow);
  ui::HWND leadWindow = 0, followWindow = 0;
  ASSERT_TRUE(WaitFor([&] { return (leadWindow = WindowTitled(*lead, "KIVREL - LEAD.KVR")) != 0; }));
  ASSERT_TRUE(WaitFor([&] { return (followWindow = WindowTitled(*follow, "KIVREL - FOLLOW.KVR")) != 0; }));

  const ui::UINT msgTime = ui::RegisterWindowMessage("KivrelTime");
  const ui::UINT msgCmd = ui::RegisterWindowMessage("KivrelCmd");
  std::vector<std::pair<ui::WPARAM, ui::LPARAM>> answers;
  const ui::HWND requester = Requester(answers, msgTime);
  const auto seconds = [&](ui::HWND target) {
    answers.clear();
    ui::PostMessage(target, msgTime, requester, 0);
    EXPECT_TRUE(WaitFor([&] { return !answers.empty(); }));
    return answers.empty() ? -1L : static_cast<long>(static_cast<std::uint32_t>(answers[0].second)) - 1600000000L;
  };
  EXPECT_EQ(seconds(followWindow), 0);
  EXPECT_EQ(seconds(leadWindow), 300);
  // Sync (114) in the leading instance: the other one moves its cursor to the same time.
  ASSERT_TRUE(ui::PostMessage(leadWindow, msgCmd, 114, 0));
  EXPECT_TRUE(WaitFor([&] { return seconds(followWindow) == 300; }));
  EXPECT_EQ(seconds(leadWindow), 300) << "the sender stays where it is";
  // KivrelTime with -1 answers the compression.
  answers.clear();
  ui::PostMessage(leadWindow, msgTime, requester, -1);
  ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }));
  EXPECT_EQ(answers[0].first, 1u);
  EXPECT_EQ(answers[0].second, -1);
  ui::DestroyWindow(requester);
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(leadWindow, *lead, "KIVREL - LEAD.KVR"));
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(followWindow, *follow, "KIVREL - FOLLOW.KVR"));
}

// Edit, User Annotation in the running program (sent as KivrelCmd 210): the annotation typed in
// its dialog is written into the file, which is replaced while the program holds it; no error is
// shown and the program ends with 0.
TEST_F(PlaybackProgram, AnAnnotationEditedInTheRunningProgramReachesTheFile) {
  Fixture f = TwoRamps(4000);
  f.annotations = {"T1", "T2"};
  f.entries = {100, 10, static_cast<std::int32_t>(0x80000000u + 6), -200};
  f.pool = std::string("hi", 3);
  WriteFixture("NOTE.KVR", f);
  const std::string here = fs::current_path().string();
  const auto program = Start(here, {"NOTE.KVR"}, false, "USERANNOBOX:4601=Tank,1;EXITSVBOX:1202");
  ASSERT_TRUE(program);
  ui::HWND window = 0;
  ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled(*program, "KIVREL - NOTE.KVR")) != 0; }));
  ASSERT_TRUE(ui::PostMessage(window, ui::RegisterWindowMessage("KivrelCmd"), 210, 0));
  const std::string trailer = std::string("Tank\0T2\0hi\0", 11);
  auto bytes = [] {
    std::ifstream in("NOTE.KVR", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  ASSERT_TRUE(WaitFor([&] { return bytes().ends_with(trailer); })) << "the new block and the pool end the file";
  const std::string file = bytes();
  EXPECT_EQ(static_cast<std::uint8_t>(file[16]), 8u) << "the annotation count";
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *program, "KIVREL - NOTE.KVR"));
  for (const std::string& line : Lines(here + "/boxes.txt")) EXPECT_EQ(line.rfind("DIALOG|", 0), 0u) << line;
}

// File Print Setup and File Print under the process script host: the setup chooses a PDF file,
// the print dialog offers it again and takes it, and the window's client area is printed into
// it as one page; the dialogs are recorded and no box is shown.
TEST_F(PlaybackProgram, FilePrintUnderTheScriptHostWritesThePdfChosen) {
  WriteFixture("PRINT.KVR", TwoRamps(2000));
  const std::string here = fs::current_path().string();
  const std::string pdf = here + "/PRINTED WINDOW.pdf";  // a blank in the name
  ::setenv("KX_UI_PRINT_ANSWERS", (pdf + ";=").c_str(), 1);
  const auto program = Start(here, {"PRINT.KVR"}, false, "PRINTBOX:3103+,1;EXITSVBOX:1202");
  ::unsetenv("KX_UI_PRINT_ANSWERS");
  ASSERT_TRUE(program);
  ui::HWND window = 0;
  ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled(*program, "KIVREL - PRINT.KVR")) != 0; }));
  ASSERT_TRUE(ui::PostMessage(window, ui::WM_COMMAND, kCmdPrintSetup, 0));
  ASSERT_TRUE(ui::PostMessage(window, ui::WM_COMMAND, kCmdPrint, 0));
  auto bytes = [&] {
    std::ifstream in(pdf, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  ASSERT_TRUE(WaitFor([&] { return bytes().ends_with("%%EOF\n"); }))
      << "the document is ended; " << ::testing::PrintToString(Lines(here + "/boxes.txt"));
  const std::string file = bytes();
  EXPECT_TRUE(file.starts_with("%PDF-"));
  EXPECT_NE(file.find("/Count 1>>"), std::string::npos) << "one page";
  EXPECT_NE(file.find("/Title (PRINT.KVR)"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *program, "KIVREL - PRINT.KVR"));
  std::vector<std::string> lines = Lines(here + "/boxes.txt");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{"PRINTDIALOG|Print Setup|", "DIALOG|PRINTBOX", "PRINTDIALOG|Print|" + pdf}));
  for (std::size_t i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("DIALOG|", 0), 0u) << "no box: " << lines[i];
}

TEST_F(PlaybackProgram, SaveAsFromTheMenuCopiesARecordingOfTheAcquisitionProgram) {
  if (!fs::exists(Bin("kxrecord"))) GTEST_SKIP() << "kxrecord is not built here";
  const std::string folder = Record();
  ASSERT_FALSE(folder.empty());
  {
    // The Save As choice remembered in the parameter file: "2", a data file of the range.
    std::fstream parameters(folder + "/DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
    parameters.seekp(935);
    parameters.put('\x02');
    ASSERT_TRUE(parameters.good());
  }
  const std::string output = folder + "/COPY OF RUN1.KVR";  // a blank in the name
  ::setenv("KX_UI_FILE_ANSWERS", output.c_str(), 1);
  const auto program = Start(folder, {"RUN1.KVR"});
  ::unsetenv("KX_UI_FILE_ANSWERS");
  ASSERT_TRUE(program);
  ui::HWND window = 0;
  ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled(*program, "KIVREL - RUN1.KVR")) != 0; }));

  std::uint64_t cursorTime = 0;
  ASSERT_NO_FATAL_FAILURE(SaveAsFromTheMenu(window, folder, cursorTime));
  OpenFileState source, copy;
  ASSERT_EQ(OpenFileLayer(source, folder + "/RUN1.KVR"), 0);
  std::int64_t first = -1, last = -1;
  ASSERT_NO_FATAL_FAILURE(SavedRange(source, cursorTime, first, last));
  ASSERT_GT(last, first) << "a range of more than one scan";
  ASSERT_EQ(OpenFileLayer(copy, output), 0) << "the copy opens as a recording";
  EXPECT_EQ(copy.N, source.N);
  EXPECT_DOUBLE_EQ(copy.sampleInterval(), source.sampleInterval());
  EXPECT_EQ(static_cast<std::int64_t>(copy.totalScans()), last - first + 1);
  std::ifstream a(folder + "/RUN1.KVR", std::ios::binary), b(output, std::ios::binary);
  const std::size_t bytes = static_cast<std::size_t>(copy.totalScans() * copy.scanBytes);
  std::string expected(bytes, '\0'), got(bytes, '\0');
  a.seekg(static_cast<std::streamoff>(source.dataStart + static_cast<std::uint64_t>(first) * source.scanBytes));
  a.read(expected.data(), static_cast<std::streamsize>(bytes));
  b.seekg(static_cast<std::streamoff>(copy.dataStart));
  b.read(got.data(), static_cast<std::streamsize>(bytes));
  EXPECT_TRUE(a && b);
  EXPECT_EQ(got, expected) << "the samples of the range, word for word";
  CloseFileLayer(source);
  CloseFileLayer(copy);
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *program, "KIVREL - RUN1.KVR"));
}

// A spreadsheet of a recording the acquisition program made from the simulated instrument, closed
// or cut off by a kill of the program while it recorded (read with its side files): each line is
// a scan of the range, its relative time the scan's distance from the range's first, its values
// the stored samples in engineering units, and its date and time the moment the scan was stored:
// the file's start, the stamp of the latest start entry before it and the scans since. With the
// event marks shown and the first channel's marks listed, each mark of the range is on the line
// of its scan with its number in the file, its time and its comment, and every line carries the
// stored mark flags of the channel.
TEST_F(PlaybackProgram, ASpreadsheetOfARecordingGivesEachScanItsStoredTimeAndValues) {
  if (!fs::exists(Bin("kxrecord"))) GTEST_SKIP() << "kxrecord is not built here";
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed while recording" : "closed");
    const std::string folder = killed ? RecordAndKill() : Record();
    ASSERT_FALSE(folder.empty());
    {
      std::fstream parameters(folder + "/DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
      const auto put = [&](std::streamoff at, std::uint8_t value) {
        parameters.seekp(at);
        parameters.put(static_cast<char>(value));
      };
      put(935, 5);                                     // Save As: spreadsheet
      put(950, (kSheetRelativeTime | kSheetDateTime) ^ 3);  // relative time, date and time
      put(782, 0x80);                                  // clock times with microseconds
      put(773, 0);                                     // ',' between cells
      put(989, 1);                                     // the first channel's marks
      ASSERT_TRUE(parameters.good());
    }
    {
      // The time marker on the last scan (a recording cut off has it on scan 0), so that the
      // range runs from the data cursor to the end.
      std::fstream file(folder + "/RUN1.KVR", std::ios::binary | std::ios::in | std::ios::out | std::ios::ate);
      const std::uint64_t size = static_cast<std::uint64_t>(file.tellg());
      std::uint16_t channels = 0, headerBytes = 0;
      std::uint32_t dataBytes = 0;
      file.seekg(0);
      file.read(reinterpret_cast<char*>(&channels), 2);
      file.seekg(6);
      file.read(reinterpret_cast<char*>(&headerBytes), 2);
      file.read(reinterpret_cast<char*>(&dataBytes), 4);
      const std::uint64_t scanBytes = 2u * (channels & 0x1Fu);
      ASSERT_GT(scanBytes, 0u);
      const std::uint32_t lastScan =
          static_cast<std::uint32_t>((dataBytes == 1 ? size - headerBytes : dataBytes) / scanBytes - 1);
      file.seekp(52);
      file.write(reinterpret_cast<const char*>(&lastScan), 4);
      ASSERT_TRUE(file.good());
    }
    const std::string output = folder + "/RUN1.CSV";
    ::setenv("KX_UI_FILE_ANSWERS", output.c_str(), 1);
    const auto program = Start(folder, {"RUN1.KVR"}, false, "LOTUSBOX:1;EXITSVBOX:1202");
    ::unsetenv("KX_UI_FILE_ANSWERS");
    ASSERT_TRUE(program);
    ui::HWND window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled(*program, "KIVREL - RUN1.KVR")) != 0; }))
        << ::testing::PrintToString(Lines(folder + "/boxes.txt"));
    ASSERT_TRUE(ui::PostMessage(window, ui::WM_COMMAND, kCmdEventMarks, 0));  // Options, Event Marks on
    std::uint64_t cursorTime = 0;
    ASSERT_NO_FATAL_FAILURE(SaveAsFromTheMenu(window, folder, cursorTime));
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *program, "KIVREL - RUN1.KVR"));

    // The recording as stored, read from its bytes (and side file when it was cut off).
    std::ifstream in(folder + "/RUN1.KVR", std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(b.size(), 1156u);
    const auto at = [&b]<typename T>(std::size_t offset, T) {
      T v;
      std::memcpy(&v, b.data() + offset, sizeof v);
      return v;
    };
    const unsigned n = at(0, std::uint16_t{}) & 0x1F;
    const std::size_t headerSize = at(6, std::uint16_t{});
    const std::uint32_t dataBytes = at(8, std::uint32_t{});
    const double interval = at(28, double{});
    const std::uint32_t startTime = at(36, std::uint32_t{});
    EXPECT_EQ(dataBytes == 1, killed) << "unfinished only when cut off";
    const std::size_t scans = (dataBytes == 1 ? b.size() - headerSize : dataBytes) / (2 * n);
    std::vector<std::int32_t> entries;
    if (killed) {
      std::ifstream kve(folder + "/RUN1.KVE", std::ios::binary);
      for (std::int32_t e; kve.read(reinterpret_cast<char*>(&e), 4);) entries.push_back(e);
    } else {
      const std::uint32_t markBytes = at(12, std::uint32_t{});
      for (std::size_t i = 0; i < markBytes / 4; ++i) entries.push_back(at(headerSize + dataBytes + 4 * i, std::int32_t{}));
    }
    std::string kvn;
    if (killed) {
      std::ifstream side(folder + "/RUN1.KVN", std::ios::binary);
      kvn.assign((std::istreambuf_iterator<char>(side)), std::istreambuf_iterator<char>());
    }
    // The marks in file order, and the stamped ones (scan, seconds since the start), the start
    // entries among them.
    struct Mark {
      std::int64_t scan;
      bool stampedMark;
      std::string comment;
    };
    std::vector<Mark> marks;
    std::vector<std::pair<std::int64_t, std::int64_t>> stamped;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::int32_t e = entries[i];
      if (e >= 0 && i + 1 < entries.size()) {
        stamped.emplace_back(e, entries[i + 1]);
        marks.push_back({e, true, {}});
        ++i;
      } else if (e < 0 && e > -(1 << 30)) {
        marks.push_back({-static_cast<std::int64_t>(e), false, {}});
      } else if (!marks.empty()) {  // a comment reference: a text of the pool or of .KVN
        const std::size_t r = static_cast<std::uint32_t>(e) & 0x7FFFFFFFu;
        const std::uint32_t markBytes = at(12, std::uint32_t{});
        const char* text = killed ? (r >= 3 && r - 3 < kvn.size() ? kvn.c_str() + (r - 3) : "")
                                  : b.c_str() + headerSize + dataBytes + markBytes + r;
        marks.back().comment = text;
      }
    }
    ASSERT_FALSE(stamped.empty());
    ASSERT_EQ(stamped[0].first, 0) << "the recording's start entry";
    const auto storedAt = [&](std::int64_t scan) {
      std::pair<std::int64_t, std::int64_t> from = stamped[0];
      for (const auto& s : stamped)
        if (s.first <= scan) from = s;
      return static_cast<double>(startTime) + static_cast<double>(from.second) +
             static_cast<double>(scan - from.first) * interval;
    };

    OpenFileState source;
    ASSERT_EQ(OpenFileLayer(source, folder + "/RUN1.KVR"), 0);
    EXPECT_EQ(source.totalScans(), scans) << "the viewer shows the stored scans";
    std::int64_t first = -1, last = -1;
    ASSERT_NO_FATAL_FAILURE(SavedRange(source, cursorTime, first, last));
    CloseFileLayer(source);
    ASSERT_GT(last, first);

    std::size_t marksInRange = 0;
    for (const Mark& m : marks) marksInRange += m.scan >= first && m.scan <= last;
    EXPECT_GE(marksInRange, 1u) << "the range holds a mark";
    const std::vector<std::string> lines = Lines(output);
    ASSERT_EQ(static_cast<std::int64_t>(lines.size()), last - first + 1) << "a line per scan of the range";
    for (std::int64_t scan = first; scan <= last; ++scan) {
      const std::string& line = lines[static_cast<std::size_t>(scan - first)];
      SCOPED_TRACE("scan " + std::to_string(scan) + ": " + line);
      std::vector<std::string> cells;
      std::stringstream split(line.substr(0, line.find('\r')));
      for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
      const auto mark = std::find_if(marks.begin(), marks.end(), [scan](const Mark& m) { return m.scan == scan; });
      const bool marked = mark != marks.end();
      ASSERT_EQ(cells.size(), n + 6 + (marked && !mark->comment.empty()))
          << "time, the values, the mark flags, event, start, date, time (and comment)";
      // The relative time to the decimals it is shown with.
      const std::size_t point = cells[0].find('.');
      const int decimals = point == std::string::npos ? 0 : static_cast<int>(cells[0].size() - point - 1);
      EXPECT_NEAR(std::stod(cells[0]), static_cast<double>(scan - first) * interval, 0.5 * std::pow(10.0, -decimals) + 1e-9)
          << "relative time";
      for (unsigned c = 0; c < n; ++c) {
        const std::size_t record = kChannelTableOffset + c * kChannelRecordSize;
        const auto word = at(headerSize + (static_cast<std::size_t>(scan) * n + c) * 2, std::int16_t{});
        const double value = (word >> 2) * at(record + 8, double{}) + at(record + 16, double{});
        EXPECT_NEAR(std::stod(cells[1 + c]), value, std::abs(value) * 1e-4 + 1e-12) << "channel " << c;
      }
      const auto flags = at(headerSize + static_cast<std::size_t>(scan) * n * 2, std::int16_t{}) & 3;
      EXPECT_EQ(cells[n + 1], std::to_string(flags)) << "the first channel's stored mark flags";
      std::tm shown{};
      int micro = 0;
      const int fields = std::sscanf((cells[n + 4] + " " + cells[n + 5]).c_str(), "%2d-%2d-%2d %2d:%2d:%2d.%6d",
                                     &shown.tm_mon, &shown.tm_mday, &shown.tm_year, &shown.tm_hour, &shown.tm_min,
                                     &shown.tm_sec, &micro);
      ASSERT_EQ(fields, marked ? 6 : 7) << "a mark's time in whole seconds, a scan's to the microsecond";
      shown.tm_mon -= 1;
      shown.tm_year += 100;
      shown.tm_isdst = -1;
      const double clock = static_cast<double>(std::mktime(&shown)) + micro * 1e-6;
      if (!marked) {
        EXPECT_EQ(cells[n + 2] + cells[n + 3], "00") << "no mark";
        EXPECT_NEAR(clock, storedAt(scan), 2e-6) << "the moment the scan was stored";
        continue;
      }
      EXPECT_EQ(cells[n + 2], std::to_string(mark - marks.begin() + 1)) << "the mark's number in the file";
      EXPECT_EQ(cells[n + 3], mark->stampedMark ? "1" : "0") << "whether it is stamped";
      EXPECT_LT(std::abs(clock - std::floor(storedAt(scan))), 1.0) << "the mark's time";
      if (!mark->comment.empty()) { EXPECT_EQ(cells[n + 6], "\"" + mark->comment + "\""); }
    }
  }
}

}  // namespace
}  // namespace kx::pb::test
