// Test support: an instance code of this test process, so that test processes running side by
// side use kernel objects of their own.
#pragma once

#include <string>

#include "common/object_names.h"
#include "platform/process.h"

namespace kx::test {

// Three letters and digits from this process's id, a letter first: never a real "1nn" instance.
inline InstanceCode ProcessInstanceCode() {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned n = static_cast<unsigned>(plat::GetCurrentProcessId()) % (36 * 36 * 36);
  std::string code(3, '0');
  for (int i = 2; i >= 0; --i, n /= 36) code[i] = digits[n % 36];
  code[0] = digits[10 + (code[0] - '0') % 26];
  return *InstanceCode::fromText(code);
}

}  // namespace kx::test
