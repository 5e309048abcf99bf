// Bounded copies into the fixed character fields of shared records: always terminated, never
// past the field.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace kx::drv {

template <size_t N>
void CopyTextField(char (&field)[N], std::string_view text) {
  size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, N - length);
}

// Length of a field's text, never reading past the field.
template <size_t N>
size_t TextFieldLength(const char (&field)[N]) {
  const void* end = std::memchr(field, 0, N);
  return end ? static_cast<size_t>(static_cast<const char*>(end) - field) : N;
}

}  // namespace kx::drv
