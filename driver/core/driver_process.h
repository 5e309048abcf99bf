// The state one process keeps for its copy of the driver library: the mapped shared block of
// the instance, the paths derived from the library's own file, the process's own handle of the
// ring mutex and of the hand-shake objects it created, its views of the sample buffers and its
// reader cursor. Created by the library
// entry (AttachProcess) and dropped at unload (DetachProcess).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/core/build_variant.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

namespace kx::drv {

// Paths worked out from the library's own file; the instance code is characters 2 to 4 of the
// file name ("107" for KX107NT.so).
struct InstancePaths {
  std::string modulePath;
  std::string moduleFolder;      // ends in "/"
  std::string moduleFileName;
  std::string tempFolder;        // ends in "/"
  bool loadedFromTemp = false;
  char instanceCode[4] = {'0', '0', '0', 0};
};

// Reader cursor of kx_status_read / kx_status_reset: index and wrap (low 16 bits).
struct ReaderCursor {
  uint16_t index = 0;
  uint16_t wrap = 0;
};

struct DriverProcess {
  plat::SharedSection section;
  SharedDriverBlock* block = nullptr;
  InstancePaths paths;
  HANDLE32 attachMutex = kNoHandle;
  HANDLE32 circularMutex = kNoHandle;      // this process's handle of the instance's ring mutex
  // The hand-shake objects this process created to start the server, the compressor and the
  // disk writer (one entry per creation): nothing else closes them.
  std::vector<HANDLE32> launcherObjects;
  plat::SharedMapping diskBuffer;          // view taken by gdbfad, kept until fdbfad
  plat::SharedMapping inputBuffer;         // kxInpBuf: created here, or opened on demand
  plat::SharedMapping outputBuffer;        // kxOutBuf
  bool createdInput = false;
  bool createdOutput = false;
  ReaderCursor cursor;
};

// This process's state of this library copy.
DriverProcess& Process();
SharedDriverBlock& Block();

// Library entry for process attach: maps the instance's block (initialising it when this is the
// first live holder), records the attach and opens the ring mutex when one was created.
// modulePath is the library file's real path. Returns false when the block could not be mapped;
// the library then works on a private block so that no export touches unmapped memory.
bool AttachProcess(const std::string& modulePath);

// Library entry for process detach: records the detach and drops this process's handles.
void DetachProcess();

// Derives the paths and the instance code from the library file's real path and the TEMP folder.
InstancePaths DeriveInstancePaths(const std::string& modulePath, const std::string& tempFolder);

// Initial values of a block that no live process holds any more.
void InitialiseBlock(SharedDriverBlock& block, const char instanceCode[4]);

// Writes the instance code over the last three characters of a name template.
void PatchInstanceCode(char* name, const char instanceCode[4]);

// Patches the code into every object-name template of the block.
void PatchObjectNames(SharedDriverBlock& block, const char instanceCode[4]);

}  // namespace kx::drv
