// The calculated-channel test library: its three calls are logged and a scan's last sample
// becomes the negated first one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dynamic_library.h"

namespace {

// Loads the library through the platform layer, calls its export with a negative, a positive and a
// zero count, then compares the changed scan and the log text.
TEST(CalcChannelLibrary, LogsItsCallsAndComputesTheLastChannel) {
  const std::string log = ::testing::TempDir() + "calc_channel_test.log";
  std::remove(log.c_str());
  // Set before the load, so the path is in place whenever the library reads it.
  setenv("KX_CALC_LOG", log.c_str(), 1);
  plat::Library library = plat::Library::Load("KXCLC100.DLL");
  ASSERT_TRUE(library);
  auto calc = reinterpret_cast<int32_t (*)(void*, int32_t, int32_t)>(
      library.GetProcAddress("CalcChan"));
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(library.GetProcAddress("CalcChan@12"), reinterpret_cast<void*>(calc));

  uint8_t control[16] = {};
  int16_t scan[3] = {400 | 2, 123, 77 | 1};
  calc(control, 0, -3);
  calc(scan, 1, 3);
  calc(control, 0, 0);
  EXPECT_EQ(scan[0], 402);
  // 402 without bit 1 is 400; negated, with bit 0 set as in the replaced 77, it is -399.
  EXPECT_EQ(scan[2], -400 | 1);

  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "attach -3\nscan 3 402\ndetach\n");
}

}  // namespace
