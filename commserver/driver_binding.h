// The driver library instance the server was started with, and the exports it binds by their
// decorated names.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/win_types.h"

namespace kx::server {

struct DriverBinding {
  plat::Library library;
  plat::DWORD (*WaitForKXCommSem1)() = nullptr;
  plat::BOOL (*ReleaseKXCommSem2)() = nullptr;
  uint32_t (*SetDevProcess)(uint32_t index, int32_t pid) = nullptr;  // may be missing
  int32_t (*GetDevProcess)(uint32_t index) = nullptr;                // may be missing
  plat::DWORD (*WaitForCirchdMutex)() = nullptr;
  plat::BOOL (*ReleaseCirchdMutex)() = nullptr;
  uint16_t* (*getinlst)() = nullptr;
  void (*setcalbf)(const uint8_t* source, uint32_t length) = nullptr;
  void (*setboardid)(const char* id) = nullptr;
  void (*setfrmwv)(const char* revision) = nullptr;
  int16_t (*GetRMSAvgSmp)() = nullptr;
  int16_t (*GetF2VWinSmp)() = nullptr;
  int32_t (*GetF2VTrig)() = nullptr;
  uint8_t* (*GetAcqMethods)() = nullptr;
  int32_t (*SetOpeningHandle)(int32_t handle) = nullptr;

  // Loads the library and binds every export: "" on success, else why not (the library cannot
  // be loaded, or an export the server calls is missing: no serial driver library).
  std::string load(const std::string& path);
  // Clears the server's process-table slot (slot 1), as every exit does.
  void leaveProcessTable() const;
};

}  // namespace kx::server
