// Process tests: the test executable started again in a child role. A test file lists its roles
// with KX_CHILD_ROLES at namespace scope (after the role functions); when the executable is
// started as "<exe> --kx-child-role <name> args...", that role runs and the process exits with
// its result before any test runs.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kxtest {

using ChildRole = int (*)(const std::vector<std::string>& args);

// Runs the role named on the command line, if any, and exits; returns false otherwise.
bool RunChildRoleIfAsked(std::initializer_list<std::pair<const char*, ChildRole>> roles);

// A started child (the test executable in a role), with its stdin/stdout as pipes so the test
// can hand it work and wait for what it reports, line by line.
class Child {
 public:
  Child(const std::string& role, const std::vector<std::string>& args);
  Child(const Child&) = delete;
  ~Child();  // kills a child that is still running
  // Next line the child wrote ("" on end of file or after timeoutMs).
  std::string readLine(int timeoutMs = 20000);
  void writeLine(const std::string& line);
  // Exit code (after waiting up to timeoutMs; -1 when it did not end, killed then).
  int wait(int timeoutMs = 20000);
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string pending_;
};

// In a child role: reads one line from the test (stdin); "" at end of file.
std::string ReadParentLine();
// In a child role: writes one line to the test (stdout), flushed.
void WriteParentLine(const std::string& line);

// A fresh temporary folder (ends in "/"), removed with its contents on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kxtest

#define KX_CHILD_ROLES(...) \
  static const bool kxChildRolesRan [[maybe_unused]] = ::kxtest::RunChildRoleIfAsked({__VA_ARGS__})
