// Loading libraries by their system file name ("KX105NT.DLL" finds KX105NT.so in the program
// folder, then the system folder) and binding exports by plain or decorated name through the
// library's export table (export_table.h). Libraries load with RTLD_NOW | RTLD_LOCAL: two
// copies of one library under two file names keep separate data.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace plat {

class Library {
 public:
  Library() = default;
  ~Library();
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // fileName: a system name or path ("KX105NT.DLL", "/opt/kx/KX105NT.DLL", "KX105NT.so").
  // On failure the result is empty and GetLastError() is ERROR_MOD_NOT_FOUND (no such file) or
  // ERROR_BAD_EXE_FORMAT (the file would not load); loadError() has the loader's text.
  static Library Load(const std::string& fileName);

  // Address of the export named exactly so ("kx_open" or "kx_open@4"); nullptr and
  // ERROR_PROC_NOT_FOUND when the library does not export that name.
  void* GetProcAddress(const char* name) const;

  // Typed form: auto f = lib.proc<int (*)(int)>("kx_open@4");
  template <typename Function>
  Function proc(const char* name) const {
    return reinterpret_cast<Function>(GetProcAddress(name));
  }

  explicit operator bool() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }   // resolved real path of the file

  // Unloads (FreeLibrary); the destructor does the same.
  void close();

  static std::string loadError();   // this thread's last loader message

 private:
  void* handle_ = nullptr;
  const void* table_ = nullptr;
  std::string path_;
};

// Full real path of the library or program that contains the address ("" if none).
std::string ModulePathOf(const void* addressInModule);

}  // namespace plat
