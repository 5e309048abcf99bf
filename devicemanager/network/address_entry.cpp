// Address and port fields of the address dialogs.
#include "devicemanager/network/address_entry.h"

#include "devicemanager/globals/number_text.h"
#include "platform/adapters.h"

namespace kx::dm {
namespace {

// Converts between the dialogs' octet fields, dotted text and a 32-bit address holding the first
// octet in its top byte, and checks port text. AddressText feeds ParseIpv4, which does the
// validating; OctetTexts goes the other way. Only a field's outer blanks are dropped here, so one
// inside an octet survives the join and makes the parse fail.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string AddressText(const std::array<std::string, 4>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) text += '.';
    text += trimmed(fields[i]);
  }
  return text;
}

std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
  std::uint32_t address = 0;
  for (int octet = 0; octet < 4; ++octet) {
    // The last octet takes all the remaining text, so in "1.2.3.4.5" it is "4.5" and fails on the
    // dot.
    const std::size_t dot = octet < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || part.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    address = address << 8 | value;
    text.remove_prefix(octet < 3 ? dot + 1 : dot);
  }
  return address;
}

std::string NormalisedIpv4(std::uint32_t address) { return plat::Ipv4Text(address); }

std::array<std::string, 4> OctetTexts(std::uint32_t address) {
  return {std::to_string(address >> 24), std::to_string(address >> 16 & 0xFF), std::to_string(address >> 8 & 0xFF),
          std::to_string(address & 0xFF)};
}

PortCheck CheckPort(std::string_view text) {
  // Blanks and "$" are refused first, because ParseInteger reads "$" as a hexadecimal prefix.
  if (text.find_first_not_of(' ') == std::string_view::npos || text.find(' ') != std::string_view::npos ||
      text.find('$') != std::string_view::npos)
    return PortCheck::NotANumber;
  const auto value = ParseInteger(text);
  if (!value) return PortCheck::NotANumber;
  return *value >= 0 && *value <= 65535 ? PortCheck::Valid : PortCheck::OutOfRange;
}

}  // namespace kx::dm
