// The recording commands' waits as the user sees them: Stop shows "WAIT" on the status line until
// the server has taken the stop request; Record in Triggered Storage without a channel trigger
// waits, showing "WAIT", while the storage runs (until the file is full, the scan restarts or the
// user stops it) and then finishes as Stop does; ending the disk writer's file clears a pending
// arm request while the device reconnects.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/menu/program_menu.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/tests/support/status_rig.h"
#include "acquisition/view/program_display.h"
#include "acquisition/view/status_panel.h"
#include "common/control_block.h"
#include "common/data_file_header.h"
#include "common/parameter_block.h"
#include "platform/tests/support/child_process.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::acq {
namespace {

constexpr std::uint8_t kArm = ControlFlag::ARM;
constexpr std::uint8_t kRecording = ControlFlag::RECORDING;

// A program state with its disk buffer, an open file with room left, a main window whose status
// panel was painted, Broadcast Sync on, and a message to the window that posts itself again and
// plays the acquisition server (and the disk writer) whenever a recording command's wait runs it:
// it takes an arm request, and notes the status line while a stop request waits or the recording
// stores, running `onStopping` or `onStoring` with the look's number (by default the stop request
// is taken at the third look).
class WaitRig {
 public:
  WaitRig() {
    if (!p.created) return;
    ui::WNDCLASS wc;
    wc.lpszClassName = "RecordingWaitsMain";
    wc.lpfnWndProc = [this](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) -> ui::LRESULT {
      if (m == p.s.slaveMessage) broadcasts.push_back(static_cast<unsigned>(wp));
      if (m == ui::WM_COMMAND) posted.push_back(static_cast<unsigned>(wp & 0xFFFF));
      if (m == kServerLook) {
        if (serving) {
          Look();
          ui::PostMessage(w, kServerLook, 0, 0);
        }
        return 0;
      }
      return ui::DefWindowProc(w, m, wp, lp);
    };
    ui::UnregisterClass(wc.lpszClassName);
    ui::RegisterClass(wc);
    window = ui::CreateWindow(wc.lpszClassName, "main", ui::WS_OVERLAPPEDWINDOW | ui::WS_VISIBLE, 0, 0, 800, 300, 0, 0);
    p.s.mainWindow = window;
    p.s.display = std::make_shared<ProgramDisplay>();
    ApplyProgramSettings(p.s, *p.s.display, 800, 300, false);
    if (ui::DC* dc = ui::GetDC(window)) {
      PaintStatusPanel(p.s, *dc);
      ui::ReleaseDC(window, dc);
    }
    p.openFile(5000);
    p.s.recording.dataFileName = "RUN1.KVR";
    p.s.recording.fileChosen = true;
    p.cb().fileBytesLeft = 5000;
    p.cb().firstIndexAfterArm = -1;
    p.cb().armStatus[1] = 1;  // the writer has every stored scan in the file
    p.s.slaveMessage = ui::RegisterWindowMessage("KivrelSlave");
    p.s.settings.acquisitionFlags = AcquisitionFlag::broadcastSync;
    ui::PostMessage(window, kServerLook, 0, 0);
  }
  ~WaitRig() {
    if (!window) return;
    serving = false;
    ui::DestroyWindow(window);
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    }
  }
  // Triggered Storage, without a trigger channel (slot 256) or on the channel in `slot`.
  void TriggeredStorage(std::uint16_t slot) {
    p.s.header.triggerOptions |= kTriggerNotScroll;
    p.s.header.triggerLevelWord |= kTriggeredStorage;
    p.cb().triggerSlot = slot;
  }
  // The recording state as the panel last drew it on the window.
  std::string StateShown() { return p.s.status.drawn[kStatusLine * 256 + 47]; }
  // Runs what the window got posted meanwhile (the recording commands that waited) and the
  // broadcasts sent so far: they have all arrived once a last one of its own has (at most 10 s).
  void RunPosted() {
    serving = false;
    constexpr unsigned kLast = 0xFFFF;
    ui::PostMessageToAllTopLevel(p.s.slaveMessage, kLast, 0);
    const std::uint64_t start = plat::GetTickCount64();
    while ((broadcasts.empty() || broadcasts.back() != kLast) && plat::GetTickCount64() - start < 10000) {
      ui::MSG msg;
      while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
      plat::Sleep(1);
    }
    ASSERT_FALSE(broadcasts.empty());
    ASSERT_EQ(broadcasts.back(), kLast);
    broadcasts.pop_back();
  }
  int StopIndex() const { return p.s.controlBlock()->firstIndexAfterArm; }
  // The server takes the stop request, and the writer has every stored scan in the file.
  void TakeStop() {
    p.cb().firstIndexAfterArm = 40;
    p.cb().armStatus[1] = 1;
  }
  std::uint8_t Requests() { return p.cb().controlFlags & (kArm | kRecording); }

  test::StatusRig p;
  ui::HWND window = 0;
  bool serving = true;
  std::function<void(int look)> onStopping = [this](int look) {
    if (look == 3) TakeStop();
  };
  std::function<void(int look)> onStoring;
  std::vector<std::string> whileStopping, whileStoring;
  std::vector<unsigned> broadcasts, posted;

 private:
  static constexpr ui::UINT kServerLook = ui::WM_USER + 41;
  void Look() {
    AcquisitionControlBlock& cb = p.cb();
    const std::uint8_t requests = Requests();
    if (requests == (kArm | kRecording)) {
      cb.controlFlags &= static_cast<std::uint8_t>(~kArm);  // armed: storage begins
    } else if (requests == kArm && StopIndex() == -1) {
      whileStopping.push_back(StateShown());
      onStopping(static_cast<int>(whileStopping.size()));
    } else if (requests == kRecording) {
      whileStoring.push_back(StateShown());
      if (onStoring) onStoring(static_cast<int>(whileStoring.size()));
    }
  }
};

// Stop asks the server to stop and shows "WAIT" until the server has taken the request; a file
// that fills meanwhile, or a device that is reconnecting, ends the wait as well. Then the file
// stays open ("STBY") and Stop is broadcast.
TEST(RecordingWaits, StopShowsWaitUntilTheServerTakesTheRequest) {
  struct Case {
    const char* name;
    bool reconnecting;                     // a device-restart thread exists
    std::function<void(WaitRig&, int look)> atLook;  // while the request waits
    unsigned looks;                        // looks that saw the request waiting
  };
  const std::vector<Case> cases = {
      {"the server takes it", false,
       [](WaitRig& r, int look) {
         if (look == 3) r.TakeStop();
       },
       3},
      {"the file fills meanwhile", false,
       [](WaitRig& r, int look) {
         if (look == 2) r.p.cb().fileBytesLeft = 0;
       },
       2},
      {"the device is reconnecting", true, [](WaitRig&, int) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> stop{false};  // outlives the rig, which ends a restart thread it still has
    WaitRig r;
    ASSERT_TRUE(r.p.created);
    if (c.reconnecting) {
      r.p.s.status.restart.start([&] {
        while (!stop) plat::Sleep(1);
      }, [&] { stop = true; });
    }
    r.onStopping = [&](int look) { c.atLook(r, look); };
    r.p.cb().controlFlags = kRecording | ControlFlag::STORING;
    ASSERT_EQ(r.StateShown(), "SET-UP   ");  // painted before the file was open

    DispatchRecordingCommand(r.p.s, kCmdStop);
    EXPECT_EQ(r.whileStopping, std::vector<std::string>(c.looks, "WAIT     "));
    EXPECT_EQ(r.Requests(), kArm) << "the stop was asked for";
    EXPECT_EQ(r.p.s.recording.freeBytes, 0xFFFFFFFFu);
    EXPECT_EQ(r.StateShown(), "STBY     ") << "the file stays open";
    r.RunPosted();
    EXPECT_EQ(r.broadcasts, std::vector<unsigned>{kCmdStop});
    r.p.s.status.restart.end(0);
  }
}

// Close while the recording stores stops it first as Stop does, with the Stop broadcast that
// stops the other synchronised instances, then closes the file.
TEST(RecordingWaits, CloseWhileStoringStopsAndBroadcastsTheStopFirst) {
  WaitRig r;
  ASSERT_TRUE(r.p.created);
  kxtest::TempFolder dir;
  RecordingEnvironment env;
  env.warn = [](StringId, const std::string&) {};
  env.askYesNo = [](StringId, const std::string&) { return true; };
  env.now = [] { return 1u; };
  ProgramState& s = r.p.s;
  s.recording.file = std::make_unique<RecordingFile>();
  ASSERT_EQ(s.recording.file->create(dir / "RUN1.KVR", BuildFileHeader(s), RecordedAnnotations(s), env), 0);
  s.recording.dataFileName = dir / "RUN1.KVR";
  s.writerMutexHeld = true;  // no disk writer here
  r.p.cb().controlFlags = kRecording | ControlFlag::STORING;

  DispatchRecordingCommand(s, kCmdClose);
  EXPECT_EQ(r.whileStopping, std::vector<std::string>(3, "WAIT     ")) << "the stop was asked and waited for";
  EXPECT_EQ(s.recording.state, 0) << "closed";
  r.RunPosted();
  EXPECT_EQ(r.broadcasts, std::vector<unsigned>{kCmdStop});
}

// The storage ends by itself (a full file, the scan restarted), or the user's Stop or Close
// ends the wait; then Record finishes as Stop does: one Stop broadcast (Record was not
// broadcast), and a Stop chosen meanwhile is not run a second time.
TEST(RecordingWaits, TriggeredStorageWithoutAChannelTriggerWaitsUntilTheStorageEnds) {
  struct Case {
    const char* name;
    std::function<void(WaitRig&)> end;  // at the storage's third look
    bool stopRequested;                 // Record's finish had to ask the server to stop
    std::vector<unsigned> runAfter;     // recording commands that waited and run after it
  };
  const std::vector<Case> cases = {
      {"the file is full", [](WaitRig& r) { r.p.cb().fileBytesLeft = 0; }, false, {}},
      {"the scan restarted", [](WaitRig& r) { r.p.cb().controlFlags = 0; }, false, {}},
      {"the user chose Stop", [](WaitRig& r) { DispatchRecordingCommand(r.p.s, kCmdStop); }, true, {}},
      {"the user chose Close",
       [](WaitRig& r) {
         DispatchRecordingCommand(r.p.s, kCmdInsertMark);  // a mark does not end the storage
         DispatchRecordingCommand(r.p.s, kCmdClose);
       },
       true, {kCmdInsertMark, kCmdClose}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaitRig r;
    ASSERT_TRUE(r.p.created);
    r.TriggeredStorage(256);
    r.onStoring = [&](int look) {
      if (look == 3) c.end(r);
    };

    DispatchRecordingCommand(r.p.s, kCmdRecord);
    EXPECT_EQ(r.whileStoring, std::vector<std::string>(3, "WAIT     ")) << "it waited for the storage, showing WAIT";
    EXPECT_EQ(r.StopIndex() != -1, c.stopRequested);
    EXPECT_EQ(r.p.s.recording.freeBytes, 0xFFFFFFFFu);
    EXPECT_FALSE(r.p.s.status.waitShown);
    EXPECT_NE(r.StateShown(), "WAIT     ");
    r.RunPosted();
    EXPECT_EQ(r.broadcasts, std::vector<unsigned>{kCmdStop});
    EXPECT_EQ(r.posted, c.runAfter);
  }
}

// Record outside Triggered Storage, or with a trigger channel, does not wait for the storage.
TEST(RecordingWaits, OtherRecordingsDoNotWaitForTheStorage) {
  for (const bool triggeredOnAChannel : {false, true}) {
    SCOPED_TRACE(triggeredOnAChannel ? "triggered storage on a channel" : "scroll mode");
    WaitRig r;
    ASSERT_TRUE(r.p.created);
    if (triggeredOnAChannel) {
      r.TriggeredStorage(1);
    } else {
      r.p.cb().triggerSlot = 256;
    }
    DispatchRecordingCommand(r.p.s, kCmdRecord);
    EXPECT_TRUE(r.whileStoring.empty());
    EXPECT_EQ(r.Requests(), kRecording) << "armed and storing";
    r.RunPosted();
    EXPECT_EQ(r.broadcasts, std::vector<unsigned>{kCmdRecord});
  }
}

// Ending the writer's file: fileBytesLeft 0 and the writer's mutex taken unless the program holds
// it already; a pending arm or stop request is cleared once the scan runs (the server takes a
// stop without clearing it) or while a device-restart thread exists.
TEST(RecordingWaits, HoldKivrelMutexClearsTheArmRequestOfARunningScan) {
  test::StatusRig p;
  ASSERT_TRUE(p.created);
  const std::string name = p.s.objectName(kKivrelMutexName);
  const plat::HANDLE32 mutex = plat::CreateMutex(name.c_str(), false);
  ASSERT_NE(mutex, 0u);
  auto takenElsewhere = [&] {
    plat::DWORD result = 0;
    std::thread([&] {
      result = plat::WaitForSingleObject(mutex, 0);
      if (result == plat::WAIT_OBJECT_0) plat::ReleaseMutex(mutex);
    }).join();
    return result == plat::WAIT_OBJECT_0;
  };
  struct Case {
    bool restart;
    bool alreadyHeld;
    bool scanRunning;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                        Case{true, true, false}, Case{false, false, true}, Case{false, true, true}}) {
    SCOPED_TRACE(::testing::Message() << "restart thread " << c.restart << ", mutex held " << c.alreadyHeld
                                      << ", scan running " << c.scanRunning);
    p.s.scanStarted = c.scanRunning;
    std::atomic<bool> stop{false};
    if (c.restart) {
      ASSERT_TRUE(p.s.status.restart.start([&] {
        while (!stop) plat::Sleep(1);
      }, [&] { stop = true; }));
    }
    p.s.writerMutexHeld = c.alreadyHeld;
    p.cb().controlFlags = kArm | kRecording;
    p.cb().fileBytesLeft = 5000;

    EXPECT_TRUE(HoldKivrelMutex(p.s));
    EXPECT_EQ(std::uint32_t{p.cb().fileBytesLeft}, 0u);
    EXPECT_EQ(p.cb().controlFlags, c.restart || c.scanRunning ? kRecording : kArm | kRecording);
    EXPECT_TRUE(p.s.writerMutexHeld);
    EXPECT_EQ(takenElsewhere(), c.alreadyHeld) << "the program took the mutex only when it did not hold it";
    EXPECT_TRUE(p.rig.texts().empty());

    if (!c.alreadyHeld) plat::ReleaseMutex(mutex);
    p.s.status.restart.end(0);
  }
  plat::CloseHandle(mutex);
}

// The wait for a writer's mutex (the close's and the shutdown's) is bounded by the mutex's
// setting and ends at once when the writer has ended: the program then goes on without it.
TEST(RecordingWaits, HoldKivrelMutexEndsAtItsBoundOrWhenTheWriterEnded) {
  test::StatusRig p;
  ASSERT_TRUE(p.created);
  const plat::HANDLE32 mutex = plat::CreateMutex(p.s.objectName(kKivrelMutexName).c_str(), false);
  ASSERT_NE(mutex, 0u);
  p.s.handshake.emplace(p.s.device.instanceCode);
  struct Case {
    const char* what;
    bool writerRuns;
    std::uint32_t boundMs;
    bool givenBack;  // the writer lets go of the mutex while the program waits
    bool expected;
  };
  for (const Case& c : {Case{"writer keeps it past the bound", true, 100, false, false},
                        Case{"writer ended holding it", false, 60000, false, false},
                        Case{"writer gives it back", true, 60000, true, true}}) {
    SCOPED_TRACE(c.what);
    p.s.diskWriterStarted = true;
    p.s.diskWriterFailed = !c.writerRuns;
    p.s.writerMutexHeld = false;
    p.s.handshake->timeouts().diskWriterMutexMs = c.boundMs;
    p.cb().fileBytesLeft = 5000;
    // The holder gives the mutex back when the case says so, else once the program's wait is
    // over, or after a guard far past the short bound and well inside the long one and the
    // default: a wait that misses its end then takes the mutex, and the case fails.
    std::atomic<bool> held{false}, waitOver{false};
    std::thread holder([&] {
      plat::WaitForSingleObject(mutex, plat::INFINITE);
      held = true;
      const std::uint64_t guard = plat::GetTickCount64() + 5000;
      while (!c.givenBack && !waitOver && plat::GetTickCount64() < guard) plat::Sleep(1);
      if (c.givenBack) plat::Sleep(50);
      plat::ReleaseMutex(mutex);
    });
    while (!held) plat::Sleep(1);
    EXPECT_EQ(HoldKivrelMutex(p.s), c.expected);
    waitOver = true;
    holder.join();
    EXPECT_EQ(p.s.writerMutexHeld, c.expected);
    EXPECT_EQ(std::uint32_t{p.cb().fileBytesLeft}, 0u) << "the writer's file ends even without its mutex";
    if (c.expected) plat::ReleaseMutex(mutex);
  }
  p.s.diskWriterStarted = p.s.diskWriterFailed = false;
  plat::CloseHandle(mutex);
}

}  // namespace
}  // namespace kx::acq
