// Fixtures of the driver tests: scratch folders, copies of the built libraries under instance
// names, the probe program that loads a copy in another process, and a direct view of a copy's
// shared block for setting up states that an open device would produce.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/core/build_variant.h"
#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/ticks.h"

namespace kx::drv::test {

// build/bin (KX_BIN_DIR).
std::string BinDir();

// A fresh folder removed with its contents at the end of the test.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;   // ends in "/"
};

// Copies build/bin/<builtName> (KX100NT.so, KX640NT.so, fake_helper ...) to folder/<name>;
// returns the copy's path.
std::string CopyBuilt(const std::string& builtName, const std::string& folder, const std::string& name);

// Reads a whole text file ("" when missing).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// Waits until pred() holds, polling; false after timeout.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The probe program (tests/programs/driver_probe.cpp) running the given steps.
class ProbeProcess {
 public:
  ProbeProcess(const std::string& outputFile, const std::vector<std::string>& steps);
  ~ProbeProcess();
  explicit operator bool() const { return process_.has_value(); }
  const plat::ProcessRef& process() const { return *process_; }
  // The first output line that starts with prefix, waiting for it; "" after the time-out.
  std::string waitLine(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  std::vector<std::string> lines() const;
  // The process of slot index as the probe's "slot:index" step reported it, while it runs.
  std::optional<plat::ProcessRef> slotProcess(uint32_t index);
  bool waitExit();
  void kill();

 private:
  std::string output_;
  std::optional<plat::ProcessRef> process_;
};

// For a probe that opened a device and waits: kills it and waits until the scan helper the open
// started (slot 1) has ended by itself; a helper still running after 30 s is killed and fails.
::testing::AssertionResult ScanHelperEndsWithItsOpener(ProbeProcess& opener);

// The shared block of a library copy, mapped by this process as one more holder. Map it only
// while some process has the copy loaded (the first holder of a block initialises it).
class BlockView {
 public:
  explicit BlockView(const std::string& libraryPath);
  SharedDriverBlock* operator->() { return block_; }
  SharedDriverBlock& operator*() { return *block_; }
  explicit operator bool() const { return block_ != nullptr; }

 private:
  plat::SharedSection section_;
  SharedDriverBlock* block_ = nullptr;
};

// A library copy loaded into this process. Helpers that the copy started and that still run when
// the copy goes (a test that stopped half-way) are ended with it, so none outlives its test.
struct LoadedCopy {
  LoadedCopy() = default;
  LoadedCopy(LoadedCopy&&) = default;
  LoadedCopy& operator=(LoadedCopy&&) = default;
  ~LoadedCopy();
  std::string path;
  plat::Library library;
  template <typename F>
  F bind(const char* name) const { return library.proc<F>(name); }
};
LoadedCopy LoadCopy(const std::string& builtName, const std::string& folder, const std::string& name);

template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    plat::Sleep(5);
  }
  return true;
}

}  // namespace kx::drv::test
