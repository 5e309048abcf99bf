// SIGTERM, SIGHUP (and SIGINT when asked) passed to a watcher thread through a pipe: the signal handler only writes
// the signal number (async-signal-safe); the thread reads it and calls the program's handler.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/interrupted.h"
#include "platform/last_error.h"
#include "platform/termination_signals.h"

namespace plat {
namespace {

int gPipe[2] = {-1, -1};

void OnSignal(int number) {
  int saved = errno;
  char byte = static_cast<char>(number);
  ssize_t ignored = ::write(gPipe[1], &byte, 1);  // a full pipe already holds a request
  (void)ignored;
  errno = saved;
}

int NumberOf(TerminationSignal signal) {
  switch (signal) {
    case TerminationSignal::HangUp: return SIGHUP;
    case TerminationSignal::Interrupt: return SIGINT;
    default: return SIGTERM;
  }
}

TerminationSignal SignalOf(int number) {
  if (number == SIGHUP) return TerminationSignal::HangUp;
  if (number == SIGINT) return TerminationSignal::Interrupt;
  return TerminationSignal::Terminate;
}

void WatchLoop(std::function<void(TerminationSignal)> handler) {
  for (;;) {
    char byte = 0;
    const ssize_t n = RetryOnInterrupt([&] { return ::read(gPipe[0], &byte, 1); });
    if (n <= 0) return;
    handler(SignalOf(byte));
  }
}

}  // namespace

bool WatchTerminationSignals(std::function<void(TerminationSignal)> handler, bool interruptToo) {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return false;
  if (::pipe2(gPipe, O_CLOEXEC) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  ::fcntl(gPipe[1], F_SETFL, O_NONBLOCK);
  std::thread(WatchLoop, std::move(handler)).detach();
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
  if (interruptToo) ::sigaction(SIGINT, &action, nullptr);
  return true;
}

void EndProcessBySignal(TerminationSignal signal) {
  std::fflush(nullptr);
  int number = NumberOf(signal);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(number);
  ::_exit(128 + number);  // not reached
}

bool SendTerminationSignal(const ProcessRef& process, TerminationSignal signal) {
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
  // The identity is checked once the pidfd is open, so it cannot name a later process.
  if (fd < 0 || !IsProcessAlive(process)) {
    if (fd >= 0) ::close(fd);
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  int rc = static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, NumberOf(signal), nullptr, 0));
  int saved = errno;
  ::close(fd);
  if (rc != 0) {
    SetLastError(errnoToWin(saved));
    return false;
  }
  return true;
}

}  // namespace plat
