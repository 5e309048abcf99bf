// Export-binder probe: each copy of this library keeps its own counter and reports its own file.
#include <cstring>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/export_table.h"

namespace {
int g_calls = 0;
std::string g_modulePath;
}  // namespace

extern "C" {

int probe_add(int a, int b) { return a + b; }

int probe_next() { return ++g_calls; }

int probe_secret(int x) { return x * 3; }

const char* probe_module_path() {
  g_modulePath = plat::ModulePathOf(reinterpret_cast<const void*>(&probe_add));
  return g_modulePath.c_str();
}

}  // extern "C"

KX_EXPORTS_BEGIN
KX_EXPORT_PLAIN_AND_DECORATED(probe_add, 8)
KX_EXPORT_PLAIN_AND_DECORATED(probe_next, 0)
KX_EXPORT_PLAIN_AND_DECORATED(probe_module_path, 0)
KX_EXPORT_DECORATED_ONLY(probe_secret, 4)
KX_EXPORTS_END
