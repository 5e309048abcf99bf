// The string table of this process.
#include "ui/window/string_table.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace ui {
namespace {

struct Table {
  std::mutex lock;
  std::map<UINT, std::string> texts;
};

Table& T() {
  static Table* t = new Table;
  return *t;
}

}  // namespace

void RegisterStrings(const std::map<UINT, std::string>& texts) {
  std::lock_guard guard(T().lock);
  for (const auto& [id, text] : texts) T().texts[id] = text;
}

void ClearStrings() {
  std::lock_guard guard(T().lock);
  T().texts.clear();
}

std::optional<std::string> LoadStringText(UINT id) {
  std::lock_guard guard(T().lock);
  auto it = T().texts.find(id);
  if (it == T().texts.end()) return std::nullopt;
  return it->second;
}

int LoadString(UINT id, char* buffer, int size) {
  auto text = LoadStringText(id);
  if (!text || !buffer || size <= 0) return 0;
  size_t n = std::min(text->size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text->data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

int FormatBounded(char* buffer, size_t size, const char* format, ...) {
  if (!buffer || size == 0) return 0;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  if (n < 0) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<int>(std::min(static_cast<size_t>(n), size - 1));
}

}  // namespace ui
