// Registration of the library's exports, next to the functions they name. Each macro puts
// entries into one linker section; export_table.cpp turns the section into kx_export_table,
// which plat::Library searches by exact name. Callers bind by the plain name ("kx_open") or by
// the name with "@" and the 32-bit byte size of the arguments ("kx_open@4").
//
//   KX_DRIVER_EXPORT(GetDevProcess, 4)             both names
//   KX_DRIVER_EXPORT_DECORATED(ExecKXComm32, 16)   "ExecKXComm32@16" only
//   KX_DRIVER_EXPORT_LINK(WaitForCirchdMutex, 0)   decorated only in the serial build, both in
//                                                  the TCP build (the hand-shake functions)
#pragma once

#include "platform/export_table.h"

#define KX_DRIVER_CONCAT_(a, b) a##b
#define KX_DRIVER_CONCAT(a, b) KX_DRIVER_CONCAT_(a, b)

#define KX_DRIVER_EXPORT_ENTRY_(text, function)                                              \
  [[gnu::used, gnu::section("kx_driver_exports")]] static const ::plat::ExportEntry        \
      KX_DRIVER_CONCAT(kx_driver_export_, __COUNTER__) = {                                   \
          text, reinterpret_cast<void (*)()>(&function)};

#define KX_DRIVER_EXPORT_DECORATED(function, bytes) \
  KX_DRIVER_EXPORT_ENTRY_(#function "@" #bytes, function)

#define KX_DRIVER_EXPORT(function, bytes)      \
  KX_DRIVER_EXPORT_ENTRY_(#function, function) \
  KX_DRIVER_EXPORT_DECORATED(function, bytes)

#if defined(KX_DRIVER_TCP)
#define KX_DRIVER_EXPORT_LINK(function, bytes) KX_DRIVER_EXPORT(function, bytes)
#else
#define KX_DRIVER_EXPORT_LINK(function, bytes) KX_DRIVER_EXPORT_DECORATED(function, bytes)
#endif
