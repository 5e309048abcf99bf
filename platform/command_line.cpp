// Splitting a command line into arguments by the Windows rules: blanks separate arguments,
// double quotes group, 2n backslashes before a quote give n backslashes and the quote toggles,
// 2n+1 give n backslashes and a literal quote; other backslashes are literal.
#include "platform/process.h"

namespace plat {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  size_t i = 0;
  const size_t n = line.size();
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (true) {
    while (i < n && isBlank(line[i])) ++i;
    if (i >= n) break;
    std::string argument;
    bool quoted = false;
    while (i < n && (quoted || !isBlank(line[i]))) {
      if (line[i] == '\\') {
        size_t backslashes = 0;
        while (i < n && line[i] == '\\') { ++backslashes; ++i; }
        if (i < n && line[i] == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) { argument += '"'; ++i; }
        } else {
          argument.append(backslashes, '\\');
        }
      } else if (line[i] == '"') {
        // Inside quotes, a doubled quote is a literal quote.
        if (quoted && i + 1 < n && line[i + 1] == '"') { argument += '"'; i += 2; continue; }
        quoted = !quoted;
        ++i;
      } else {
        argument += line[i++];
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace plat
