// Internal to the window layer: the message queue of one thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/window/timer.h"
#include "ui/base/win_types.h"

namespace ui {

struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  std::promise<LRESULT> result;
};

struct ThreadQueue {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
  TimerTable timers;
  std::thread::id owner;
  DWORD lastMessageTime = 0;
  int dispatchDepth = 0;
  int modalDepth = 0;
  // A session end asked for by a signal (plat::TerminationSignal, 0: none), and whether one is
  // being run (ui/window/session_end.h).
  int sessionEndRequest = 0;
  bool sessionEndRunning = false;

  // Queues a message and wakes the owning thread; false when the queue already holds
  // kMaxPosted messages (a thread that stopped reading does not grow without bound).
  bool post(const MSG& msg);
  static constexpr size_t kMaxPosted = 10000;
};

}  // namespace ui
