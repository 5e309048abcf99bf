// Which missing driver exports stop the start: the serial server's exports only for a serial
// instrument, the TCP link's scan start and restart only for an Ethernet one, the optional ones
// never.
#include "acquisition/device/driver_exports.h"

#include <gtest/gtest.h>

namespace kx::acq {
namespace {

TEST(DriverExports, EachBuildNeedsOnlyTheExportsOfItsLink) {
  const std::vector<std::string> missing = {"ExecKXComm32@16", "ReleaseKXCommSem1@0", "WaitForKXCommSem2@0",
                                            "sukx469@4",       "RestartDevice@4",     "kx_info@4",
                                            "kx_close@0"};
  EXPECT_EQ(DriverExports::RequiredAmong(missing, false),
            (std::vector<std::string>{"ExecKXComm32@16", "ReleaseKXCommSem1@0", "WaitForKXCommSem2@0", "kx_close@0"}))
      << "serial";
  EXPECT_EQ(DriverExports::RequiredAmong(missing, true),
            (std::vector<std::string>{"sukx469@4", "RestartDevice@4", "kx_close@0"}))
      << "Ethernet";
}

}  // namespace
}  // namespace kx::acq
