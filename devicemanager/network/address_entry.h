// The address entry of the remote-address and module dialogs: four octet fields and a port field.
// The address text is the four fields, each trimmed of blanks, joined by "."; it is valid when it
// is four decimal whole numbers of 0 to 255 ("192.168.001.010" is valid and normalised to
// "192.168.1.10"). A port is a whole number of 0 to 65535.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::dm {

// The four octet fields joined into an address text.
std::string AddressText(const std::array<std::string, 4>& fields);
// The address (first octet in the most significant byte); nothing when the text is not valid.
std::optional<std::uint32_t> ParseIpv4(std::string_view text);
// Dotted text of an address, each octet in plain decimal.
std::string NormalisedIpv4(std::uint32_t address);
// The octets of an address as field texts, first octet first.
std::array<std::string, 4> OctetTexts(std::uint32_t address);

enum class PortCheck { Valid, OutOfRange, NotANumber };
PortCheck CheckPort(std::string_view text);

inline constexpr char kInvalidAddress[] = "This is an invalid IP Address.";
inline constexpr char kDuplicateAddress[] = "This is a duplicate IP Address.";
inline constexpr char kInvalidPort[] = "This is an invalid Port number.";

}  // namespace kx::dm
