// Card block address commands and replies.
#include "devicemanager/card/card_block.h"

#include <cstring>

#include "devicemanager/devices/device_commands.h"
#include "devicemanager/globals/number_text.h"

namespace kx::dm {

// Turns an address text into the command that positions the card, and a raw reply into a block.
// ReadCardBlock joins the two over a CommandExchange, address first, and CardBlockReaderOf hides
// the exchange behind a reader.
std::string CardAddressText(std::uint32_t address) { return Hex(address, 8); }

std::optional<std::string> CardAddressCommand(std::string_view addressText) {
  if (addressText.find(' ') != std::string_view::npos) return std::nullopt;
  const auto value = ParseInteger("$" + std::string(addressText));
  if (!value) return std::nullopt;
  // Must come before the zero test, as "0000" also has the value 0.
  if (addressText == kCardFirstBlockText) return CardBlockCommand(0);
  if (*value == 0) return std::string();
  return "e" + std::string(addressText);
}

std::optional<CardBlock> CardBlockFromReply(std::string_view reply) {
  // Exactly 513 bytes pass, so the copy below stays within the reply.
  if (reply.size() != kCardBlockBytes + 1) return std::nullopt;
  CardBlock block;
  std::memcpy(block.data(), reply.data() + 1, kCardBlockBytes);
  return block;
}

std::optional<CardBlock> ReadCardBlock(const CommandExchange& exchange, const std::string& addressText) {
  const auto address = CardAddressCommand(addressText);
  if (!address) return std::nullopt;
  // The reply is ignored; only the block read decides the result.
  if (!address->empty()) exchange(*address, kCardAddressMode);
  return CardBlockFromReply(exchange(kCardReadCommand, kCardReadMode));
}

CardBlockReader CardBlockReaderOf(CommandExchange exchange) {
  return [exchange = std::move(exchange)](const std::string& addressText) {
    return ReadCardBlock(exchange, addressText);
  };
}

}  // namespace kx::dm
