// Numbered string tables of a program and bounded formatting of their texts.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

// Substitutes the arguments, in order, for the conversions of a string-table text ("%s", "%c"
// and the numeric conversions "%d", "%u", "%ld", "%lu", whose arguments the callers pass as
// text; "%c" takes the first character of its argument); "%%" is a percent sign and any other
// "%" stays as it stands. The result is cut to `limit` characters (none by default).
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args,
                       std::size_t limit = std::string::npos);

}  // namespace ui
