// The string table of this process.
#include "ui/window/string_table.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace ui {
namespace {

// Keeps the numbered texts in one locked, process-wide map and formats text within size limits.
// Lookups return copies, so a text stays valid after the table is changed or cleared.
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
  // One place is kept for the terminator: size 5 and a text of 9 characters copy 4.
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
  // vsnprintf returns the full length, not what fitted: 12 characters into a size of 8 give 7.
  return static_cast<int>(std::min(static_cast<size_t>(n), size - 1));
}

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args,
                       std::size_t limit) {
  std::string out;
  auto next = args.begin();
  // The loop condition keeps out shorter than limit here, so the subtraction can't wrap.
  auto append = [&](std::string_view piece) { out.append(piece.substr(0, limit - out.size())); };
  for (std::size_t i = 0; i < format.size() && out.size() < limit; ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    const std::string_view rest = format.substr(i + 1);
    if (rest[0] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::size_t length = 0;
    for (std::string_view conversion : {"s", "c", "d", "u", "ld", "lu"}) {
      // No entry is the beginning of another, so at most one matches and their order doesn't
      // matter.
      if (rest.substr(0, conversion.size()) == conversion) length = conversion.size();
    }
    if (length == 0) {  // not a conversion of ours: kept as it stands
      out.push_back('%');
      continue;
    }
    // With too few arguments the conversion is dropped; surplus arguments are ignored.
    if (next != args.end()) {
      const std::string_view arg = *next++;
      append(rest[0] == 'c' ? arg.substr(0, 1) : arg);
    }
    // Stops on the conversion's last character and the loop's ++i steps past it: "%ld" at 4 moves
    // i to 6, then 7.
    i += length;
  }
  return out;
}

}  // namespace ui
