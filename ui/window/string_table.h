// Numbered string tables of a program and bounded formatting of their texts.
#pragma once

#include <cstdarg>
#include <map>
#include <optional>
#include <string>

#include "ui/base/win_types.h"

namespace ui {

// Adds (or replaces) texts of the program's string table.
void RegisterStrings(const std::map<UINT, std::string>& texts);
void ClearStrings();
// Copies the text into buffer (cut to size - 1 characters); returns the characters copied,
// 0 when there is no such text.
int LoadString(UINT id, char* buffer, int size);
std::optional<std::string> LoadStringText(UINT id);
// printf-style formatting into a buffer of `size` characters: the result is always terminated
// and cut where it would overflow. Returns the characters stored.
int FormatBounded(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace ui
