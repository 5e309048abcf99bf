// Libraries loaded with dlopen, exports bound through the library's compiled-in export table.
#include <dlfcn.h>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>
#include <unistd.h>

#include "platform/dynamic_library.h"
#include "platform/export_table.h"
#include "platform/filenames.h"
#include "platform/last_error.h"

namespace plat {

namespace {

// A plain buffer: a thread-local with a destructor would keep a library that links this layer
// from ever being unloaded.
thread_local char t_loadError[512];

// The text goes through "%s" because loader messages may contain percent signs. Longer texts are
// cut to 511 bytes.
void setLoadError(const std::string& text) {
  std::snprintf(t_loadError, sizeof t_loadError, "%s", text.c_str());
}

// Falls back to the path as given when it cannot be resolved, so the result is not empty for a
// non-empty path.
std::string realPathOf(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

// Gives nullptr when the symbol is missing or its magic differs. The library then still counts as
// loaded, but GetProcAddress finds no name in it.
const ExportTable* exportTableOf(void* handle) {
  auto* table = static_cast<const ExportTable*>(::dlsym(handle, kExportTableSymbol));
  if (table == nullptr || table->magic != kExportTableMagic) return nullptr;
  return table;
}

}  // namespace

Library::~Library() { close(); }

// Emptying the source's handle leaves one owner, so the source's destructor does not unload the
// library.
Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      table_(std::exchange(other.table_, nullptr)),
      path_(std::move(other.path_)) {}

Library& Library::operator=(Library&& other) noexcept {
  // Without this test a self-assignment would unload the library before taking over its own
  // handle.
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    table_ = std::exchange(other.table_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

std::string Library::loadError() { return t_loadError; }

Library Library::Load(const std::string& fileName) {
  Library library;
  // Clears the thread's earlier message, so that loadError() speaks of this call only.
  setLoadError("");
  std::string path = ResolveProgram(fileName);
  if (path.empty()) {
    setLoadError("no such library: " + fileName);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return library;
  }
  path = realPathOf(path);
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror forgets its message once read, so it is called once and the result kept.
    const char* text = ::dlerror();
    setLoadError(text != nullptr ? text : "dlopen failed");
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return library;
  }
  library.handle_ = handle;
  library.table_ = exportTableOf(handle);
  library.path_ = path;
  SetLastError(ERROR_SUCCESS);
  return library;
}

void* Library::GetProcAddress(const char* name) const {
  const auto* table = static_cast<const ExportTable*>(table_);
  if (handle_ != nullptr && table != nullptr && name != nullptr) {
    // Names must match in full and in case: "kx_open" does not find an entry "kx_open@4". The
    // first match wins, and the last error is left as it was.
    for (uint32_t i = 0; i < table->count; ++i) {
      if (std::strcmp(table->entries[i].name, name) == 0) {
        return reinterpret_cast<void*>(table->entries[i].address);
      }
    }
  }
  // An empty Library reports an invalid handle. A null name or a missing table on a loaded one
  // reports a procedure not found.
  SetLastError(handle_ == nullptr ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
  return nullptr;
}

// May be called repeatedly, as the handle is cleared. The table lies inside the library, so table_
// must go with it, and addresses obtained from GetProcAddress must not be used once it is
// unloaded.
void Library::close() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
  table_ = nullptr;
  path_.clear();
}

std::string ModulePathOf(const void* addressInModule) {
  Dl_info info;
  if (::dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr) return "";
  std::string name = info.dli_fname;
  // The main program is reported under the name it was started by; /proc knows its real path.
  if (name.empty() || name.find('/') == std::string::npos) {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    return std::string(buffer, static_cast<size_t>(length));
  }
  return realPathOf(name);
}

}  // namespace plat
