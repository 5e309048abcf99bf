// Case-insensitive comparison of ASCII texts (class names, list items, registered names).
#pragma once

#include <cctype>
#include <string_view>

namespace ui {

inline int strcasecmp_portable(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Compares the start of `text` with `prefix`.
inline int strncasecmp_portable(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return strcasecmp_portable(text, prefix);
  return strcasecmp_portable(text.substr(0, prefix.size()), prefix);
}

}  // namespace ui
