// Strict number reading.
#include "devicemanager/globals/number_text.h"

#include <cerrno>
#include <cctype>
#include <cstdlib>

namespace kx::dm {
namespace {

// The text after leading blanks; nothing when it is empty or holds a blank or control inside.
std::optional<std::string> trimmedLead(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  const std::string rest = text.substr(at);
  if (rest.empty()) return std::nullopt;
  for (unsigned char c : rest)
    if (c <= ' ') return std::nullopt;
  return rest;
}

std::optional<int64_t> whole(const std::string& text, int base) {
  const auto rest = trimmedLead(text);
  if (!rest) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(rest->c_str(), &end, base);
  if (*end != '\0' || errno == ERANGE || ((*rest)[0] == '0' && rest->size() > 1 && ((*rest)[1] == 'x' || (*rest)[1] == 'X')))
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<int64_t> DecimalNumber(const std::string& text) { return whole(text, 10); }

std::optional<int64_t> HexNumber(const std::string& text) {
  const auto rest = trimmedLead(text);
  if (!rest || (*rest)[0] == '-' || (*rest)[0] == '+') return std::nullopt;
  return whole(*rest, 16);
}

std::optional<double> FloatNumber(const std::string& text) {
  const auto rest = trimmedLead(text);
  if (!rest) return std::nullopt;
  for (unsigned char c : *rest)
    if (!(std::isdigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(rest->c_str(), &end);
  if (*end != '\0') return std::nullopt;
  return value;
}

}  // namespace kx::dm
