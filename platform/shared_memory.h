// Named shared memory with the Windows lifetime, and a library's shared data section.
//
// SharedMapping: a mapping exists while a live process holds it. Every holder keeps a shared
// lock on the backing object, so a mapping left behind by a killed creator is recognised as
// stale: open-existing fails (ERROR_FILE_NOT_FOUND) and removes it, create starts it afresh,
// zero-filled. The last close removes it. Names are per user, mode 0600.
//
// SharedSection: one block per library file (keyed by the file's device and inode, so a link to
// the file is the same block and a copy is another), zero-filled by the first live holder.
// Holders are counted by per-holder lock slots, so a SIGKILLed holder stops counting at once.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win_types.h"

namespace plat {

class SharedMapping {
 public:
  SharedMapping() = default;
  ~SharedMapping();
  SharedMapping(SharedMapping&& other) noexcept;
  SharedMapping& operator=(SharedMapping&& other) noexcept;
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;

  // Opens the mapping when a live one exists (*existed = true, GetLastError() ==
  // ERROR_ALREADY_EXISTS, its size kept), else creates it zero-filled with the given size.
  // An empty name makes an unnamed mapping (reachable only through handle()).
  static SharedMapping create(const std::string& name, size_t size, bool* existed = nullptr);

  // Opens a live mapping; fails with ERROR_FILE_NOT_FOUND (and sweeps a stale one) otherwise.
  static SharedMapping openExisting(const std::string& name);

  // Opens the mapping whose id another process published (handle()).
  static SharedMapping openById(HANDLE32 id);

  void* data() const { return data_; }
  size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }
  const std::string& name() const { return name_; }

  // 32-bit id of this mapping, valid in every process of the user; never 0 modulo 65536.
  HANDLE32 handle() const { return id_; }

  // Unmaps and drops this holder; the last holder's close removes the mapping.
  void close();

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  HANDLE32 id_ = 0;
  std::string name_;
};

class SharedSection {
 public:
  SharedSection() = default;
  ~SharedSection();
  SharedSection(SharedSection&& other) noexcept;
  SharedSection& operator=(SharedSection&& other) noexcept;
  SharedSection(const SharedSection&) = delete;
  SharedSection& operator=(const SharedSection&) = delete;

  // Maps the section of the library file at the given path (e.g. from ModulePathOf). The first
  // live holder finds it zero-filled (firstHolder() == true) and sets its initial values
  // before calling endInit(); meanwhile forFile in other processes waits. When a first holder
  // dies before endInit, the next caller becomes the first holder of a zero-filled block.
  // (A second forFile of the same file in the first holder's own process does not wait.)
  // Fails (empty result) with ERROR_FILE_NOT_FOUND when the file does not exist.
  static SharedSection forFile(const std::string& realPathOfLibraryFile, size_t size);

  void* data() const { return data_; }
  size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

  // True when this holder found no other live holder and the block was zero-filled for it.
  // Its initialisation counts as running until endInit() (or close()).
  bool firstHolder() const { return first_; }
  void endInit();

  // Number of live processes holding the section (this one included).
  int liveHolders() const;
  // Number of live processes holding the section of the library file at that path; 0 when
  // none does or the file does not exist. Tells whether a copy is still in use.
  static int liveHoldersOfFile(const std::string& path);

  void close();

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  HANDLE32 id_ = 0;
  bool first_ = false;
  bool initLocked_ = false;
};

}  // namespace plat
