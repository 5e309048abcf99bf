// Starting the test executable in a child role and talking to it through pipes.
#include "child_role.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace kxtest {
namespace {

// Starts the test executable again as a helper process and exchanges text lines with it over two
// pipes. The parent forks and executes the same binary with a marker argument; there the role
// lookup finds the marker, runs the role and exits with its result. Roles talk through stdin and
// stdout, which are the pipe ends. A child that wait has not collected is killed and reaped by the
// destructor.
std::vector<std::string> ownArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

}  // namespace

bool RunChildRoleIfAsked(std::initializer_list<std::pair<const char*, ChildRole>> roles) {
  const std::vector<std::string> args = ownArguments();
  // Program, marker and role name are the minimum; with exactly these three the role gets an empty
  // argument list.
  if (args.size() < 3 || args[1] != "--kx-child-role") return false;
  for (const auto& [name, fn] : roles) {
    if (args[2] == name) {
      const int rc = fn(std::vector<std::string>(args.begin() + 3, args.end()));
      // _exit does not flush stdio, so text still buffered by the role would be lost without this.
      std::fflush(stdout);
      _exit(rc);
    }
  }
  return false;  // another file's role
}

Child::Child(const std::string& role, const std::vector<std::string>& args) {
  int in[2], out[2];
  // The close-on-exec flag drops the original pipe ends at execv, while the dup2 copies on 0 and 1
  // stay open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv = {"/proc/self/exe", "--kx-child-role", role};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    execv("/proc/self/exe", cargv.data());
    _exit(127);
  }
  close(in[0]);
  // While the parent held this write end, readLine could not see end of file after the child ends.
  close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
}

std::string Child::readLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Bytes after the newline stay for the next call: "a\nb" returns "a" and keeps "b".
    const size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fromChild_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[256];
    const ssize_t n = read(fromChild_, buf, sizeof buf);
    if (n <= 0) return "";
    pending_.append(buf, static_cast<size_t>(n));
  }
}

void Child::writeLine(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t n = write(toChild_, text.data(), text.size());
}

int Child::wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      // A reaped id may be reused, so clearing it keeps the destructor from signalling another
      // process.
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadParentLine() {
  std::string line;
  if (!std::getline(std::cin, line)) return "";
  return line;
}

void WriteParentLine(const std::string& line) {
  std::cout << line << std::endl;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kxtest-XXXXXX").string();
  // mkdtemp fills in the X characters in place; on failure path_ stays empty and the destructor
  // removes nothing.
  if (mkdtemp(pattern.data())) path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace kxtest
