// The end of the session across real processes: SIGTERM and SIGHUP reach a program as
// WM_QUERYENDSESSION and WM_ENDSESSION on its main thread; agreement ends the process by the
// signal, a refusal keeps it running (and it can be asked again), and a process without
// windows ends at once.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "platform/termination_signals.h"
#include "platform/tests/support/child_process.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/tests/support/test_window.h"

namespace ui {
namespace {

using plat::TerminationSignal;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAtOnce(const std::string& path, const std::string& text) {
  kxtest::writeFile(path + ".tmp", text);
  std::rename((path + ".tmp").c_str(), path.c_str());
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream s(list);
  for (std::string item; std::getline(s, item, ',');) out.push_back(item);
  return out;
}

// Child: a main window that answers the session queries with args[1] ("yes,no,..."): "no" asks
// a Yes/No box whose default is No (the headless host answers with the default). Each
// WM_ENDSESSION writes args[0]/end<n> = "<wParam> <logoff> <main|other>"; a refusal after the
// last answer ends the loop with 7.
int SessionWindowRole(const std::vector<std::string>& args) {
  const std::string folder = args[0];
  std::vector<std::string> answers = Split(args[1]);
  const uint32_t mainThread = plat::GetCurrentThreadId();
  size_t asked = 0;
  int ended = 0;
  test::CreateTestWindow([&](HWND hwnd, UINT m, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (m == WM_QUERYENDSESSION) {
      bool yes = asked < answers.size() && answers[asked] == "yes";
      ++asked;
      if (yes) return TRUE;
      return MessageBox(hwnd, "Save?", "Session", MB_YESNO | MB_DEFBUTTON2) == IDYES;
    }
    if (m == WM_ENDSESSION) {
      std::string where = plat::GetCurrentThreadId() == mainThread ? "main" : "other";
      WriteAtOnce(folder + "end" + std::to_string(++ended),
                  std::to_string(wParam) + " " + (lParam == ENDSESSION_LOGOFF ? "logoff" : "0") +
                      " " + where);
      if (!wParam && asked >= answers.size()) PostQuitMessage(7);
      return 0;
    }
    return test::kDefault;
  });
  WriteAtOnce(folder + "ready", "");
  return RunMessageLoop();
}

// Child: had a window once, has none now, and does not read messages.
int NoWindowRole(const std::vector<std::string>& args) {
  DestroyWindow(test::CreateTestWindow({}));
  WriteAtOnce(args[0] + "ready", "");
  std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}

const bool kRoles = kxtest::runChildRoleIfRequested(
    {{"session-window", SessionWindowRole}, {"session-no-window", NoWindowRole}});

class SessionEndTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& c : children_) {
      if (plat::IsProcessAlive(c)) kxtest::killAndReap(c);
    }
  }
  plat::ProcessRef start(const std::string& role, const std::vector<std::string>& args) {
    children_.push_back(kxtest::startChild(role, args));
    EXPECT_TRUE(kxtest::waitForFile(folder / "ready"));
    return children_.back();
  }
  DWORD exitCodeOf(const plat::ProcessRef& child) {
    EXPECT_EQ(plat::WaitForProcess(child, 60000), 0u);
    return plat::GetExitCodeProcess(child);
  }
  kxtest::TempFolder folder;
  std::vector<plat::ProcessRef> children_;
};

struct Round {
  TerminationSignal signal;
  std::string endSession;  // what WM_ENDSESSION reported
};
struct SessionCase {
  const char* name;
  std::string answers;
  std::vector<Round> rounds;
  DWORD exitCode;
};

// Printed as its name (test output and failure lines carry no bytes of the case).
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class SessionEndTableTest : public SessionEndTest, public ::testing::WithParamInterface<SessionCase> {};

const SessionCase kCases[] = {
    {"TermAgreedEndsTheProcessBySignal", "yes", {{TerminationSignal::Terminate, "1 0 main"}}, 128 + 15},
    {"HangUpIsALogOff", "yes", {{TerminationSignal::HangUp, "1 logoff main"}}, 128 + 1},
    {"RefusalInABoxKeepsTheProgramRunning", "no", {{TerminationSignal::Terminate, "0 0 main"}}, 7},
    {"RefusedThenAskedAgainAndAgreed", "no,yes",
     {{TerminationSignal::Terminate, "0 0 main"}, {TerminationSignal::Terminate, "1 0 main"}}, 128 + 15},
};

TEST_P(SessionEndTableTest, SignalsAskTheWindowsOnTheMainThread) {
  const SessionCase& c = GetParam();
  plat::ProcessRef child = start("session-window", {folder.path(), c.answers});
  for (size_t i = 0; i < c.rounds.size(); ++i) {
    ASSERT_TRUE(plat::SendTerminationSignal(child, c.rounds[i].signal));
    std::string file = folder / ("end" + std::to_string(i + 1));
    ASSERT_TRUE(kxtest::waitForFile(file)) << "round " << i + 1;
    EXPECT_EQ(ReadFile(file), c.rounds[i].endSession) << "round " << i + 1;
  }
  EXPECT_EQ(exitCodeOf(child), c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionEndTableTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionEndTest, ProcessWithoutWindowsEndsAtOnce) {
  plat::ProcessRef child = start("session-no-window", {folder.path()});
  ASSERT_TRUE(plat::SendTerminationSignal(child, TerminationSignal::Terminate));
  EXPECT_EQ(exitCodeOf(child), 128u + 15);
}

TEST_F(SessionEndTest, SignalToAnEndedProcessIsRefused) {
  plat::ProcessRef child = start("session-no-window", {folder.path()});
  kxtest::killAndReap(child);
  EXPECT_FALSE(plat::SendTerminationSignal(child, TerminationSignal::Terminate));
}

}  // namespace
}  // namespace ui
