// Message queues and loops: delivery order, posting and sending across threads, WM_QUIT through
// nested loops, program exceptions crossing nested loops, timer coalescing, idle mode.
#include <gtest/gtest.h>

#include <thread>

#include "ui/tests/support/dialog_script.h"
#include "ui/tests/support/test_window.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/process_messages.h"
#include "ui/window/timer.h"

namespace ui {
namespace {

// Runs message loops on test windows under a host with a scripted clock, and checks what is
// delivered, in which order and at which depth. Window procedures record into locals of the test,
// call PostQuitMessage to end the loop, and the test then compares the records with the code that
// RunMessageLoop returned. The nested cases open a modal dialog from inside a message, so its loop
// runs within the outer one; their template and script have to be in place before DialogBox is
// called. This type is the exception a program throws through such a nested loop.
struct ProgramException {
  int code;
};

class MessageLoopTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
    // Posts, or a quit that a failed test left behind, would otherwise end or disturb the loop of
    // the next test on this thread.
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
  ScriptedHost host;
};

TEST_F(MessageLoopTest, PostedBeforePaintBeforeTimer) {
  test::MessageLog log;
  HWND w = test::CreateTestWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_PAINT || msg == WM_TIMER || msg == WM_USER + 5) log.messages.push_back(msg);
    if (msg == WM_TIMER) KillTimer(h, 1);
    if (msg == WM_USER + 5) PostQuitMessage(0);
    return test::kDefault;
  });
  // The three are requested in the reverse of the expected order, so the log shows the priority of
  // the kinds and not the order of arrival.
  SetTimer(w, 1, 10);
  host.advance(50);  // the timer is due before anything else is asked for
  InvalidateRect(w, nullptr, TRUE);
  PostMessage(w, WM_USER + 5, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  // The quit posted by the first message can end the loop before the rest is delivered; draining
  // hands over what remains.
  test::DrainMessages();
  ASSERT_EQ(log.messages.size(), 3u);
  EXPECT_EQ(log.messages[0], static_cast<UINT>(WM_USER + 5));
  EXPECT_EQ(log.messages[1], static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(log.messages[2], static_cast<UINT>(WM_TIMER));
}

// A program that waits on another process repaints its windows but runs nothing else: the
// posted message, the due timer and the quit wait for the loop.
TEST_F(MessageLoopTest, PaintingWhileWaitingDeliversOnlyThePaints) {
  test::MessageLog log;
  HWND w = test::CreateTestWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_PAINT || msg == WM_TIMER || msg == WM_USER + 5) log.messages.push_back(msg);
    if (msg == WM_TIMER) KillTimer(h, 1);
    return test::kDefault;
  });
  SetTimer(w, 1, 10);
  host.advance(50);
  PostMessage(w, WM_USER + 5, 0, 0);
  PostQuitMessage(3);
  InvalidateRect(w, nullptr, TRUE);
  PaintWindows();
  EXPECT_EQ(log.messages, std::vector<UINT>{WM_PAINT});
  PaintWindows();
  EXPECT_EQ(log.messages.size(), 1u) << "a painted window is not painted again";
  EXPECT_EQ(RunMessageLoop(), 3) << "the quit stayed queued";
  // The quit comes after the posted message but ahead of the timer, although the timer was due
  // long before. WM_TIMER therefore appears only after the drain.
  EXPECT_EQ(log.messages, (std::vector<UINT>{WM_PAINT, WM_USER + 5}));
  test::DrainMessages();
  EXPECT_EQ(log.messages.back(), static_cast<UINT>(WM_TIMER)) << "the timer stayed due";
}

TEST_F(MessageLoopTest, QuitIsDeliveredAfterPendingPostsWithItsCode) {
  int seen = 0;
  HWND w = test::CreateTestWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_USER) ++seen;
    return test::kDefault;
  });
  PostMessage(w, WM_USER, 0, 0);
  PostQuitMessage(42);
  // Posted after the quit and still delivered before it: the quit waits until no posted message is
  // left, so both posts are counted.
  PostMessage(w, WM_USER, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 42);
  EXPECT_EQ(seen, 2);
}

TEST_F(MessageLoopTest, PostAndSendFromAnotherThreadReachTheOwningThread) {
  std::thread::id procThread;
  HWND w = test::CreateTestWindow([&](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
    if (msg == WM_USER + 1) {
      procThread = std::this_thread::get_id();
      return static_cast<LRESULT>(wParam * 2);
    }
    if (msg == WM_USER + 2) PostQuitMessage(static_cast<int>(wParam));
    return test::kDefault;
  });
  LRESULT sent = 0;
  std::thread other([&] {
    // Blocks the other thread until the loop below has run the procedure, which answers 21 * 2 =
    // 42. The post that ends the loop with 9 can therefore only follow the answer.
    sent = SendMessage(w, WM_USER + 1, 21, 0);
    PostMessage(w, WM_USER + 2, 9, 0);
  });
  // What the loop waits for comes from a real thread, not from a step of the scripted clock.
  host.setAutoAdvance(false);
  EXPECT_EQ(RunMessageLoop(), 9);
  // The other thread writes sent, so it must have finished before the value is read.
  other.join();
  EXPECT_EQ(sent, 42);
  EXPECT_EQ(procThread, std::this_thread::get_id());
}

TEST_F(MessageLoopTest, SlowTimerHandlerNeverFindsTwoPendingTimers) {
  int ticks = 0;
  bool twoPending = false;
  HWND w = test::CreateTestWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg != WM_TIMER) return test::kDefault;
    ++ticks;
    host.advance(550);  // the handler takes five and a half intervals
    MSG m;
    int pending = 0;
    while (PeekMessage(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE)) ++pending;
    twoPending = twoPending || pending > 1;
    if (ticks == 4) PostQuitMessage(0);
    return 0;
  });
  SetTimer(w, 1, 100);
  // Tick 1 comes at 100 ms and its handler ends at 650; tick 2 comes at 750, and so on. The fourth
  // handler ends at 2600 ms, within the bound of 4 * 650 + 100 = 2700.
  DWORD start = host.now();
  RunMessageLoop();
  EXPECT_FALSE(twoPending);
  EXPECT_EQ(ticks, 4);
  // Each tick, the peek took the one due timer; the next is due one interval later.
  EXPECT_LE(host.now() - start, 4u * (550 + 100) + 100);
}

TEST_F(MessageLoopTest, TimerIsReplacedByTheSameIdAndKilled) {
  std::vector<DWORD> times;
  HWND w = test::CreateTestWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_TIMER) {
      times.push_back(host.now());
      if (times.size() == 2) {
        KillTimer(h, 7);
        PostQuitMessage(0);
      }
    }
    return test::kDefault;
  });
  DWORD start = host.now();
  SetTimer(w, 7, 1000);
  SetTimer(w, 7, 200);  // replaces
  RunMessageLoop();
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times[0] - start, 200u);
  EXPECT_EQ(times[1] - start, 400u);
  MSG m;
  // The loop took the quit and the timer is dead, so nothing may be left, not even a tick of the
  // replaced 1000 ms timer.
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoopTest, TimerKeepsRunningAcrossTheTickWrap) {
  // Sets the clock to 0xFFFFFFCD. With 40 ms ticks the first comes at 0xFFFFFFF5, the second past
  // the wrap at 29 and the third at 69. Comparing due times as plain numbers would go wrong
  // between the first two.
  host.advance(0xFFFFFFFFu - host.now() - 50);  // 50 ms before the wrap
  int ticks = 0;
  HWND w = test::CreateTestWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_TIMER && ++ticks == 3) PostQuitMessage(0);
    return test::kDefault;
  });
  SetTimer(w, 1, 40);
  RunMessageLoop();
  EXPECT_EQ(ticks, 3);
  EXPECT_LT(host.now(), 1000u);  // wrapped
}

TEST_F(MessageLoopTest, IdleModeSendsUserMessageWhenTheQueueIsEmpty) {
  int idleTurns = 0;
  HWND w = test::CreateTestWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_USER && ++idleTurns == 5) PostQuitMessage(3);
    return test::kDefault;
  });
  // The third argument names the window that gets WM_USER when the queue is empty. Nothing is
  // posted here, so the five turns come from idling alone.
  EXPECT_EQ(RunMessageLoop(0, 0, w), 3);
  EXPECT_EQ(idleTurns, 5);
}

constexpr int kNestEdit = 100;

void RegisterNestedDialog() {
  DialogTemplate t;
  t.name = "NESTBOX";
  t.caption = "Nested";
  t.rect = RECT{10, 10, 160, 80};
  t.items = {{IDOK, "Button", "OK", RECT{10, 50, 60, 64}, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
             {IDCANCEL, "Button", "Cancel", RECT{70, 50, 120, 64}, WS_VISIBLE | WS_TABSTOP, 0},
             {kNestEdit, "Edit", "", RECT{10, 10, 120, 24}, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0}};
  RegisterDialogTemplate(t);
}

// Ends the dialog with the id of the button, which becomes the result of DialogBox. FALSE leaves a
// message to the dialog's default handling.
INT_PTR EndingDialogProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(d, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

TEST_F(MessageLoopTest, ModalDialogInsideATimerMessageAndBoxInsideAFocusNotification) {
  RegisterNestedDialog();
  host.scriptDialog(test::Script("NESTBOX", {test::Type(kNestEdit, "abc"), "OK"}));
  int depthInDialog = 0;
  int boxes = 0;
  INT_PTR result = -5;
  HWND w = test::CreateTestWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg != WM_TIMER) return test::kDefault;
    // The dialog's own loop delivers timers too; left running, this one would enter the handler
    // again and open a second dialog.
    KillTimer(h, 1);
    result = DialogBox("NESTBOX", h, [&](HWND d, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
      // The edit may gain the focus again when the box closes; the counter keeps that from opening
      // another box.
      if (m == WM_COMMAND && HIWORD(wp) == EN_SETFOCUS && boxes == 0) {
        depthInDialog = GetDispatchDepth();
        ++boxes;
        MessageBox(d, "focus", "Nested", MB_OK | MB_ICONASTERISK);
      }
      return EndingDialogProc(d, m, wp, lp);
    });
    // Posted after DialogBox has returned, so that it ends the outer loop and not the dialog.
    PostQuitMessage(0);
    return 0;
  });
  SetTimer(w, 1, 10);
  RunMessageLoop();
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(boxes, 1);
  // The timer message is one level and what the dialog dispatches inside it at least one more.
  EXPECT_GE(depthInDialog, 2);
  ASSERT_EQ(host.dialogs().size(), 1u);
  EXPECT_EQ(host.dialogs()[0].final.at(kNestEdit).text, "abc");
  ASSERT_EQ(host.boxes().size(), 1u);
  EXPECT_EQ(host.boxes()[0].request.text, "focus");
  EXPECT_TRUE(IsWindowEnabled(w));
}

TEST_F(MessageLoopTest, QuitPostedInsideANestedLoopEndsTheProgramWithItsCode) {
  RegisterNestedDialog();
  host.scriptDialog(test::Script("NESTBOX", {test::Type(kNestEdit, "x")}));  // the quit arrives while the dialog waits
  bool dialogReturned = false;
  HWND w = test::CreateTestWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_USER + 1) {
      // Must be set before DialogBox, which does not return until the dialog is gone. The tick is
      // then delivered by the dialog's loop.
      SetTimer(h, 2, 50);
      DialogBox("NESTBOX", h, EndingDialogProc);
      dialogReturned = true;
      return 0;
    }
    if (msg == WM_TIMER) {
      KillTimer(h, 2);
      PostQuitMessage(7);
    }
    return test::kDefault;
  });
  PostMessage(w, WM_USER + 1, 0, 0);
  // The nested loop ends on the quit but must pass it on, or the outer loop would go on waiting
  // and the code 7 would be lost.
  EXPECT_EQ(RunMessageLoop(), 7);
  EXPECT_TRUE(dialogReturned);
  EXPECT_TRUE(IsWindowEnabled(w));
  EXPECT_EQ(GetModalDepth(), 0);
}

TEST_F(MessageLoopTest, ProgramExceptionAtDepthTwoReachesTheDepthOneFrame) {
  RegisterNestedDialog();
  host.scriptDialog(test::Script("NESTBOX", {test::Type(kNestEdit, "x")}));
  int caughtCode = 0;
  int caughtAtDepth = 0;
  int thrownAtDepth = 0;
  HWND dialogSeen = 0;
  HWND w = test::CreateTestWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    // The program's frame: only the outermost message takes its own exceptions.
    try {
      if (msg == WM_USER + 1) {
        SetTimer(h, 3, 20);
        DialogBox("NESTBOX", h, [&](HWND d, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
          if (m == WM_INITDIALOG) dialogSeen = d;
          return EndingDialogProc(d, m, wp, lp);
        });
        return 0;
      }
      if (msg == WM_TIMER) {
        KillTimer(h, 3);
        thrownAtDepth = GetDispatchDepth();
        throw ProgramException{5};
      }
    } catch (const ProgramException& e) {
      // This procedure is active twice. The timer call at depth 2 throws the exception on, through
      // the dialog's loop and out of DialogBox, into the catch of the WM_USER + 1 call at depth 1.
      if (GetDispatchDepth() != 1) throw;
      caughtCode = e.code;
      caughtAtDepth = GetDispatchDepth();
      PostQuitMessage(e.code);
      return 0;
    }
    return test::kDefault;
  });
  PostMessage(w, WM_USER + 1, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 5);
  EXPECT_EQ(caughtCode, 5);
  EXPECT_EQ(caughtAtDepth, 1);
  EXPECT_EQ(thrownAtDepth, 2);
  EXPECT_FALSE(IsWindow(dialogSeen));  // the dialog was taken down on the way out
  EXPECT_TRUE(IsWindowEnabled(w));
  EXPECT_EQ(GetModalDepth(), 0);
}

TEST_F(MessageLoopTest, UnscriptedDialogAndEndlessWaitAreScriptErrors) {
  RegisterNestedDialog();
  HWND w = test::CreateTestWindow({});
  // No script is queued for the dialog yet. The second attempt has one, but it types without
  // pressing a button, so the dialog would wait for ever. In both cases the owner must be enabled
  // again although DialogBox threw.
  EXPECT_THROW(DialogBox("NESTBOX", w, EndingDialogProc), ScriptError);
  EXPECT_TRUE(IsWindowEnabled(w));
  host.scriptDialog(test::Script("NESTBOX", {test::Type(kNestEdit, "x")}));
  EXPECT_THROW(DialogBox("NESTBOX", w, EndingDialogProc), ScriptError);
  EXPECT_TRUE(IsWindowEnabled(w));
}

TEST_F(MessageLoopTest, InputForADisabledWindowIsDropped) {
  int keys = 0;
  HWND w = test::CreateTestWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_KEYDOWN) ++keys;
    return test::kDefault;
  });
  EnableWindow(w, FALSE);
  host.keyDown('A', w);
  test::DrainMessages();
  EXPECT_EQ(keys, 0);
  EnableWindow(w, TRUE);
  host.keyDown('A', w);
  test::DrainMessages();
  // One and not two: the key pressed while the window was disabled was discarded, not kept until
  // it was enabled.
  EXPECT_EQ(keys, 1);
}

}  // namespace
}  // namespace ui
