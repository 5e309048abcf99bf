// Library entry work: the instance's paths and code, mapping and initialising the shared block,
// and the per-process state of this library copy.
#include "driver/core/driver_process.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "driver/core/attach_bookkeeping.h"
#include "driver/core/text_fields.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/sync_objects.h"

namespace kx::drv {
namespace {

// Sets up and tears down one process's hold on a driver instance. AttachProcess derives the paths
// and instance code, maps the block that belongs to the library file, fills it in as first holder
// and records the attach; DetachProcess records the detach before it closes the section. Other
// code reaches the results through Process() and Block(). The state is a function-local static,
// built on first use, so it does not depend on the order of static initialisation.
DriverProcess& State() {
  static DriverProcess state;
  return state;
}

// Used when the shared block cannot be mapped, so that exports never touch a null block.
SharedDriverBlock& PrivateBlock() {
  // Allocated on first use and then kept, so later calls reach the same block. Block() also lands
  // here once DetachProcess has cleared the pointer.
  static auto block = std::make_unique<SharedDriverBlock>();
  return *block;
}

std::string WithoutFinalSlash(std::string folder) {
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Resolves links and dot segments so that two spellings of one folder compare equal; on an error
// the plain spelling, without its final slash, is compared instead.
std::string Canonical(const std::string& folder) {
  std::error_code error;
  auto resolved = std::filesystem::weakly_canonical(WithoutFinalSlash(folder), error);
  return error ? WithoutFinalSlash(folder) : resolved.string();
}

// Serialises the attach bookkeeping of processes that load the same file at the same moment.
std::string AttachMutexName(const std::string& modulePath) {
  char name[40];
  // Hashing gives a name without slashes whose length does not grow with the path: 11 letters and
  // 16 hex digits fit the 40-byte buffer.
  std::snprintf(name, sizeof name, "kxDrvAttach%016zx", std::hash<std::string>{}(modulePath));
  return name;
}

void WriteBlockPaths(SharedDriverBlock& block, const InstancePaths& paths) {
  CopyTextField(block.modulePath, paths.modulePath);
  CopyTextField(block.moduleFolder, paths.moduleFolder);
  CopyTextField(block.moduleFileName, paths.moduleFileName);
  CopyTextField(block.tempFolder, paths.tempFolder);
  block.loadedFromTemp = paths.loadedFromTemp ? 1 : 0;
  block.tempFolderLength = static_cast<int32_t>(paths.tempFolder.size());
}

void OpenRingMutexByName(DriverProcess& process) {
  const auto& name = process.block->circularMutexName;
  process.circularMutex = name[0] ? plat::OpenMutex(name) : kNoHandle;
}

}  // namespace

DriverProcess& Process() { return State(); }

SharedDriverBlock& Block() {
  auto* block = State().block;
  return block ? *block : PrivateBlock();
}

InstancePaths DeriveInstancePaths(const std::string& modulePath, const std::string& tempFolder) {
  InstancePaths paths;
  auto parts = plat::SplitPath(modulePath);
  paths.modulePath = modulePath;
  paths.moduleFolder = parts.folder;
  paths.moduleFileName = parts.fileName;
  paths.tempFolder = tempFolder;
  if (paths.tempFolder.empty() || paths.tempFolder.back() != '/') paths.tempFolder += '/';
  paths.loadedFromTemp =
      !paths.moduleFolder.empty() && Canonical(paths.moduleFolder) == Canonical(paths.tempFolder);
  for (int i = 0; i < 3; ++i) {
    size_t at = 2 + static_cast<size_t>(i);
    // For KX107NT.so, positions 2, 3 and 4 give "107". A name that ends early is filled up with
    // '0', so "KX1" gives "100".
    paths.instanceCode[i] = at < paths.moduleFileName.size() ? paths.moduleFileName[at] : '0';
  }
  return paths;
}

void PatchInstanceCode(char* name, const char instanceCode[4]) {
  size_t length = std::strlen(name);
  if (length < 3) return;
  // Overwrites in place and leaves the terminator alone: "kxDskBuf000" with code "107" becomes
  // "kxDskBuf107". Patching again simply replaces the code.
  std::memcpy(name + length - 3, instanceCode, 3);
}

void PatchObjectNames(SharedDriverBlock& block, const char instanceCode[4]) {
  for (char* name : {block.diskBufferName, block.inputBufferName, block.outputBufferName,
                     block.devSem1Name, block.devSem2Name, block.circularMutexTemplate}) {
    PatchInstanceCode(name, instanceCode);
  }
}

void InitialiseBlock(SharedDriverBlock& block, const char instanceCode[4]) {
  std::memset(&block, 0, sizeof block);
  // LiveProcessInSlot takes -1 as the mark of an empty slot, so the zeros left by memset are not
  // enough here.
  for (auto& pid : block.processIds) pid = -1;
  block.helperAffinityMask = 1;
  block.systemAffinityMask = 1;
  CopyTextField(block.diskBufferName, "kxDskBuf000");
  CopyTextField(block.inputBufferName, "kxInpBuf000");
  CopyTextField(block.outputBufferName, "kxOutBuf000");
  CopyTextField(block.devSem1Name, "KXDevSem1000");
  CopyTextField(block.devSem2Name, "KXDevSem2000");
  CopyTextField(block.circularMutexTemplate, "CirchdMutex000");
  block.F2VTrig = static_cast<int32_t>(0x80000000u);
  block.burstDivisor = 1;
  block.boardCapabilities = 0x0909;
  block.fClockWord = 128;
  block.sdkVersion = 0x364;
  const uint8_t reset[4] = {0, 'R', '1', 0};
  // Copied as raw bytes because the first one is 0, which would end a C string at once.
  std::memcpy(block.resetCommand, reset, sizeof reset);
  block.digitalHighMask = 0xFF;
  block.achievedRate = 1000.0;
  block.rateDivisor = 320;
  block.rateMultiplierOut = 1;
  block.samplesPerScanUnit = 1;
  block.lastMaximumRate = 50000.0;
  block.rateMultiplierPair = 400;
  InitialiseLayoutFields(block);
  // The names carry the instance code from the start, so that buffers made before the first
  // open never collide with another instance's.
  PatchObjectNames(block, instanceCode);
}

bool AttachProcess(const std::string& modulePath) {
  auto& process = State();
  // A copy made in the temporary folder or in the private instance-copy folder has its helpers
  // copied beside it (the system folder has them only under the template names).
  process.paths = DeriveInstancePaths(modulePath, plat::TempFolder());
  const std::string copies = plat::InstanceCopyFolder();
  if (!process.paths.loadedFromTemp && !copies.empty()) {
    InstancePaths copy = DeriveInstancePaths(modulePath, copies);
    // From here on tempFolder is the private copy folder and loadedFromTemp is true, so
    // PrepareHelperProgram places the helpers there.
    if (copy.loadedFromTemp) process.paths = copy;
  }
  process.attachMutex = plat::CreateMutex(AttachMutexName(modulePath).c_str(), false);
  // Held until RecordAttach is done: counting the holders and storing the count must be one step,
  // or a process loading at the same time could overwrite a newer count with an older one.
  if (process.attachMutex != kNoHandle) plat::WaitForSingleObject(process.attachMutex, plat::INFINITE);

  process.section = plat::SharedSection::forFile(modulePath, sizeof(SharedDriverBlock));
  bool mapped = static_cast<bool>(process.section);
  if (mapped) {
    process.block = static_cast<SharedDriverBlock*>(process.section.data());
    // Only the first holder may do this; a later one would wipe the handles, names and process
    // table that running processes use.
    if (process.section.firstHolder()) InitialiseBlock(*process.block, process.paths.instanceCode);
    process.section.endInit();
  } else {
    InitialiseBlock(PrivateBlock(), process.paths.instanceCode);
  }
  auto& block = Block();
  WriteBlockPaths(block, process.paths);
  RecordAttach(block, mapped ? process.section.liveHolders() : 1, plat::CurrentProcess());
  if (process.attachMutex != kNoHandle) plat::ReleaseMutex(process.attachMutex);

  if (mapped) OpenRingMutexByName(process);
  return mapped;
}

void DetachProcess() {
  auto& process = State();
  if (process.attachMutex != kNoHandle) plat::WaitForSingleObject(process.attachMutex, plat::INFINITE);
  // Must come before section.close(), because RecordDetach expects a holder count that still
  // includes this process and subtracts it itself: 3 holders are stored as 2.
  RecordDetach(Block(), process.block ? process.section.liveHolders() : 1);
  if (process.attachMutex != kNoHandle) plat::ReleaseMutex(process.attachMutex);

  if (process.circularMutex != kNoHandle) plat::CloseHandle(process.circularMutex);
  process.circularMutex = kNoHandle;
  for (HANDLE32 handle : process.launcherObjects) plat::CloseHandle(handle);
  process.launcherObjects.clear();
  process.diskBuffer.close();
  process.inputBuffer.close();
  process.outputBuffer.close();
  // Cleared before the section is closed, so that Block() falls back to the private block instead
  // of returning an unmapped address.
  process.block = nullptr;
  process.section.close();
  if (process.attachMutex != kNoHandle) plat::CloseHandle(process.attachMutex);
  process.attachMutex = kNoHandle;
}

}  // namespace kx::drv
