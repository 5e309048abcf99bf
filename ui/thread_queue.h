// Internal to the window layer: the message queue of one thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/timer.h"
#include "ui/win_types.h"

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

  // Queues a message and wakes the owning thread.
  void post(const MSG& msg);
};

}  // namespace ui
