// Starting the helper programs of an instance and creating the named objects they hand work
// through. A helper's program name comes from a template whose three digits receive the instance
// code ("KXCMP100.EXE " -> "KXCMP107.EXE"); a library loaded from the TEMP folder first copies
// the helper from the system folder into TEMP under that name and starts the copy.
#pragma once

#include <string>

#include "driver/core/driver_process.h"
#include "platform/process.h"

namespace kx::drv {

// The helper name templates (each with its trailing blank, as the command lines are built).
inline constexpr const char kDiskWriterTemplate[] = "KVRDK100.EXE ";
inline constexpr const char kCompressorTemplate[] = "KXCMP100.EXE ";
inline constexpr const char kServerTemplate[] = "KXCOM100.EXE ";
inline constexpr const char kSerialScanHelperTemplate[] = "KXSCN100.EXE ";
inline constexpr const char kTcpScanHelperTemplate[] = "KXSCN800.EXE ";

struct HelperStart {
  const char* nameTemplate;
  plat::PriorityClass priority;
  int slot;                 // process-table slot that receives the started helper
  bool pinToInstance;       // start it on helperAffinityMask
};

// "KXCMP100.EXE " + code 107 -> "KXCMP107.EXE" (no blank).
std::string PatchedHelperName(const char* nameTemplate, const char instanceCode[4]);

// The program to start: the patched name, or (loaded from TEMP) the TEMP copy, made first from
// the unpatched program in the system folder (a failed copy is not an error: the start reports).
std::string PrepareHelperProgram(const InstancePaths& paths, const char* nameTemplate);

// Starts the helper with the caller's argument (one argument, as the helper receives the rest of
// its command line) and records it in its slot. Returns 0, or the system error code of the failed
// start with the slot left as it was. started (may be null) receives the process.
plat::DWORD StartHelper(const HelperStart& helper, const char* argument, plat::ProcessRef* started);

// Creates (or opens) a semaphore, 0 of 1, into *slot; the system error code on failure.
plat::DWORD CreateHandshakeSemaphore(const char* name, HANDLE32* slot);

// The same for a launcher of the server, the compressor or the disk writer: this process's
// handle is closed when it unloads the library, so that the object ends with the last process
// that uses it instead of living on in a process that loaded the library once.
plat::DWORD CreateLauncherSemaphore(const char* name, HANDLE32* slot);

// Creates (or opens) the instance's ring mutex under name, keeps the name in the block for
// the processes that load the library later, and this process's handle.
plat::DWORD CreateRingMutex(const char* name);

// Drops this process's handles of the scan helper's objects (both device semaphores and the
// ring mutex), as the device closes.
void CloseScanHelperObjects();

}  // namespace kx::drv
