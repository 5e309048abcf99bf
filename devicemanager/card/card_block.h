// One 512-byte block of an instrument's memory card, as the card functions read it: an address
// command "e" + eight hexadecimal digits (mode 0) selects the block's byte address, "m0"
// (mode -513) returns one leading byte and the block. The address text "0000" selects block 0;
// any other text whose value is 0 sends no address command, so the instrument continues with
// the block after the last one it read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "devicemanager/command_exchange.h"

namespace kx::dm {

inline constexpr std::size_t kCardBlockBytes = 512;
using CardBlock = std::array<std::uint8_t, kCardBlockBytes>;

inline constexpr char kCardReadCommand[] = "m0";
inline constexpr int kCardReadMode = -static_cast<int>(kCardBlockBytes + 1);
inline constexpr int kCardAddressMode = 0;
inline constexpr char kCardFirstBlockText[] = "0000";
inline constexpr char kCardNextBlockText[] = "0";

// Eight upper-case hexadecimal digits of a card byte address.
std::string CardAddressText(std::uint32_t address);

// The address command that goes before "m0" for an address text: "e" + digits, or an empty
// text when none is sent; nothing when the text is no hexadecimal number.
std::optional<std::string> CardAddressCommand(std::string_view addressText);

// The block of a "m0" reply: exactly the leading byte and 512 block bytes, else nothing.
std::optional<CardBlock> CardBlockFromReply(std::string_view reply);

// ReadCardBlock as the card logic sees it: the block for an address text, nothing when the read
// failed (a reply of the wrong length included).
using CardBlockReader = std::function<std::optional<CardBlock>(const std::string& addressText)>;

// ReadCardBlock through the command transport: the address command (mode 0) when one is due,
// then "m0" (mode -513).
std::optional<CardBlock> ReadCardBlock(const CommandExchange& exchange, const std::string& addressText);
CardBlockReader CardBlockReaderOf(CommandExchange exchange);

}  // namespace kx::dm
