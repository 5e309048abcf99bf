// The service controls send only checked values, rebuilt in the instrument's command form.
#include "devicemanager/logger/service_commands.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

// Both fields are hexadecimal, so the count 0010 means 16 words. Accepted addresses are sent again
// as four upper-case digits, 6b0 as 06B0. A null sentAddress marks input that must give no
// request, such as a count of 0 or an address above FFFF.
TEST(ServiceCommands, MemoryReadFields) {
  struct Case { const char* address; const char* count; const char* sentAddress; int words; };
  for (const Case& c : {Case{"0600", "0010", "0600", 16}, {"6b0", "1", "06B0", 1}, {" 7 ", "FFFF", "0007", 0xFFFF},
                        {"", "1", nullptr, 0}, {"10000", "1", nullptr, 0}, {"06G0", "1", nullptr, 0},
                        {"0600", "0", nullptr, 0}, {"0600", "-1", nullptr, 0}, {"0600;ls", "1", nullptr, 0}}) {
    const auto read = ServiceReadRequest(c.address, c.count);
    ASSERT_EQ(read.has_value(), c.sentAddress != nullptr) << c.address << " " << c.count;
    if (read) {
      EXPECT_EQ(read->address, c.sentAddress);
      EXPECT_EQ(read->count, c.words);
    }
  }
}

TEST(ServiceCommands, MemoryWriteFields) {
  using V = std::vector<std::string>;
  // The address goes out first with E, then the data with W, padded to four digits even for a
  // byte. The binary flag limits the data to FF; without it up to four digits are taken. A bad
  // field yields no commands at all, so an E is not sent without its W.
  struct Case { const char* address; const char* data; bool binary; std::optional<V> sent; };
  const Case cases[] = {
      {"0600", "5A", true, V{"E0600", "W005A"}},
      {"600", "a", true, V{"E0600", "W000A"}},
      {"0600", "1234", false, V{"E0600", "W1234"}},
      {"0600", "12", false, V{"E0600", "W0012"}},
      {"0600", "100", true, std::nullopt},   // a byte holds at most FF
      {"0600", "12345", false, std::nullopt},
      {"0600", "\r", true, std::nullopt},
      {"0600", "", false, std::nullopt},
      {"x", "00", true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ServiceWriteCommands(c.address, c.data, c.binary), c.sent) << c.data;
}

TEST(ServiceCommands, FreeCommandAndPortChoice) {
  for (const char* ok : {"Z0", "A5", "E06C1", "y0010"}) EXPECT_EQ(ServiceCommandText(ok), ok);
  // Control characters and spaces are refused rather than removed, so the text sent is exactly the
  // text typed.
  for (const char* bad : {"", "Z0\r", "two words", "ZZZZZZZZZZZZZZZZZ", "\x7f", "Z0\n"})
    EXPECT_EQ(ServiceCommandText(bad), std::nullopt) << bad;

  const auto port = ServicePortChoice("7", "38400,n,8,1");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->port, 7);
  // The port must be a plain number, with 0 and 100 out of range. The settings need all four
  // parts, and each is checked: speed, parity, data bits and stop bits.
  for (auto [p, s] : {std::pair{"0", "38400,n,8,1"}, {"100", "38400,n,8,1"}, {"/dev/ttyS0", "38400,n,8,1"},
                      {"3", "38400,n,8"}, {"3", "38400,x,8,1"}, {"3", "fast,n,8,1"}, {"3", "38400,n,8,3"}})
    EXPECT_EQ(ServicePortChoice(p, s), std::nullopt) << p << " " << s;
}

}  // namespace
}  // namespace kx::dm
