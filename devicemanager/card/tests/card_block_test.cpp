// Card block commands: the address command for each kind of address text and the reply length
// that makes a block.
#include "devicemanager/card/card_block.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

TEST(CardBlock, AddressCommandByAddressText) {
  struct Case { const char* text; std::optional<std::string> command; };
  for (const Case& c : {Case{"0000", "e00000000"}, Case{"0", ""}, Case{"00000000", ""},
                        Case{"0000FA00", "e0000FA00"}, Case{"0001e800", "e0001e800"},
                        Case{"", std::nullopt}, Case{"12G4", std::nullopt},
                        Case{"123456789", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CardAddressCommand(c.text), c.command);
  }
  EXPECT_EQ(CardAddressText(0x1E800), "0001E800");
}

TEST(CardBlock, OnlyAReplyOfLeadingBytePlusBlockIsABlock) {
  std::string reply(513, '\0');
  reply[0] = '0';
  reply[1] = 'A';
  reply[512] = 'Z';
  const auto block = CardBlockFromReply(reply);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ((*block)[0], 'A');
  EXPECT_EQ((*block)[511], 'Z');
  EXPECT_FALSE(CardBlockFromReply(reply.substr(1)).has_value());
  EXPECT_FALSE(CardBlockFromReply(reply + "x").has_value());
  EXPECT_FALSE(CardBlockFromReply("").has_value());
}

}  // namespace
}  // namespace kx::dm
