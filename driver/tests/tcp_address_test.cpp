// Address texts of the TCP build's kx_open: four octets with or without a port, or a host name.
#include "driver/tcp/tcp_address.h"

#include <gtest/gtest.h>

namespace kx::tcp {
namespace {

TEST(TcpAddress, OctetsPortAndHostNames) {
  struct Case {
    const char* text;
    bool numeric;
    uint32_t ip;
    uint16_t port;
  };
  const Case cases[] = {
      {"127.0.0.1", true, 0x7F000001, 10001},        // no port: the default
      {"127.0.0.1:5000", true, 0x7F000001, 5000},
      {"10.1.2.3:", true, 0x0A010203, 10001},        // colon without digits keeps the default
      {"127.0.0.300", false, 0, 10001},              // an octet of 256 or more: a host name
      {"127.0.0", false, 0, 10001},
      {"unit-17.lab", false, 0, 10001},
      {"", false, 0, 10001},
      {"127.0.0.1:70000", true, 0x7F000001, 10001},  // not a port number: the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DeviceAddress a = ParseDeviceAddress(c.text, 10001);
    EXPECT_EQ(a.numeric, c.numeric);
    EXPECT_EQ(a.port, c.port);
    EXPECT_EQ(a.ip, c.ip);
    EXPECT_EQ(a.host, c.numeric ? "" : c.text);
  }
}

}  // namespace
}  // namespace kx::tcp
