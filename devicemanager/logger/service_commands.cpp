// Checking the service controls' fields and building what they send.
#include "devicemanager/logger/service_commands.h"

#include "devicemanager/globals/number_text.h"

namespace kx::dm {
namespace {

// 1 to maxDigits hexadecimal digits (blanks around allowed).
std::optional<std::uint32_t> hexField(const std::string& text, std::size_t maxDigits) {
  const std::size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  const std::string digits = text.substr(b, text.find_last_not_of(' ') - b + 1);
  // The last non-blank always exists here, because a first one was found. These checks also stand
  // before the dereference below, which needs a text of hexadecimal digits only.
  if (digits.size() > maxDigits || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return std::nullopt;
  return static_cast<std::uint32_t>(*ParseInteger("$" + digits));
}

// Unlike hexField this takes no blanks, and a sign is refused too. An empty text passes the
// character test and is left to ParseInteger.
std::optional<int> decimalField(const std::string& text, int lo, int hi) {
  if (text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const auto v = ParseInteger(text);
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return *v;
}

}  // namespace

// The count is hexadecimal like the address: "1a" and "10" ask for 16 words from address "001A".
std::optional<ServiceRead> ServiceReadRequest(const std::string& addressText, const std::string& countText) {
  const auto address = hexField(addressText, 4);
  const auto count = hexField(countText, 4);
  if (!address || !count || *count == 0) return std::nullopt;
  return ServiceRead{HexText(*address, 4), static_cast<int>(*count)};
}

std::optional<std::vector<std::string>> ServiceWriteCommands(const std::string& addressText,
                                                             const std::string& dataText, bool binary) {
  const auto address = hexField(addressText, 4);
  // The digit limit follows the write width, so "1234" is refused for a binary write but gives
  // "W1234" otherwise, and "ff" gives "W00FF" either way.
  const auto data = hexField(dataText, binary ? 2 : 4);
  if (!address || !data) return std::nullopt;
  return std::vector<std::string>{"E" + HexText(*address, 4),
                                  binary ? "W00" + HexText(*data, 2) : "W" + HexText(*data, 4)};
}

std::optional<std::string> ServiceCommandText(const std::string& text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  // Bytes above 0x7F fail whether char is signed or not: as negative values they lie below the
  // blank, as positive ones above '~'.
  for (char c : text)
    if (c <= ' ' || c > '~') return std::nullopt;
  return text;
}

std::optional<ServicePort> ServicePortChoice(const std::string& portText, const std::string& settingsText) {
  const auto port = decimalField(portText, 1, 99);
  if (!port) return std::nullopt;
  // baud , parity letter , data bits , stop bits
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = settingsText.find(',', start);
    // For the last part comma is npos, and the huge length makes substr take the rest. A trailing
    // comma adds an empty fifth part, which the count below refuses.
    parts.push_back(settingsText.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The count comes first because the later tests index four parts. The parity length must be
  // checked too, since find would also accept an empty text or a run such as "nN".
  if (parts.size() != 4 || !decimalField(parts[0], 50, 4000000) || parts[1].size() != 1 ||
      std::string("nNoOeEmMsS").find(parts[1]) == std::string::npos || !decimalField(parts[2], 5, 8) ||
      (parts[3] != "1" && parts[3] != "1.5" && parts[3] != "2"))
    return std::nullopt;
  return ServicePort{*port, settingsText};
}

}  // namespace kx::dm
