/*
 * Runs analog output end to end over real library loading: the fixture loads a driver library by
 * name, opens device 0 and reads its information, then BoundDacDevice binds the output entries and
 * DacPlayback feeds them from a MemoryFile. The library keeps a log of what it converted, and
 * Consumed reads that back for comparison. Two further tests skip the fixture and cover a library
 * lacking the output entries and a class 0 device, whose rate, start and stop go through a
 * DacBoard instead.
 */
#include "playback/dac/bound_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "playback/dac/dac_playback.h"
#include "playback/dac/tests/memory_file.h"
#include "playback/live/driver_link.h"

namespace kx::pb::dac {
namespace {

using test::MemoryFile;

// The stand-in driver library with analog output, loaded by name as the program loads one.
class BoundDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.Load("KX853DAC.DLL", true)) << plat::Library::loadError();
    ASSERT_TRUE(link.BindLinkExports());
    ASSERT_EQ(link.OpenDevice(0), kOpenDone);
    link.ReadInfo();
  }
  void TearDown() override { link.Unload(false); }

  std::vector<std::uint32_t> Consumed() const {
    // The log is read through the library's own exports, since the converted words live inside the
    // loaded module.
    const auto count = link.library().proc<std::uint32_t (*)()>("standin_consumed_count");
    const auto at = link.library().proc<std::uint32_t (*)(std::uint32_t)>("standin_consumed");
    std::vector<std::uint32_t> events;
    for (std::uint32_t i = 0; i < count(); ++i) events.push_back(at(i));
    return events;
  }

  DriverLink link;
};

TEST_F(BoundDevice, AFixturePlaysOutThroughTheLoadedLibrary) {
  EXPECT_EQ(link.version(), 197);
  const DeviceWords words = DeviceWordsOf(link.info(), 0x300, 1, 0);
  EXPECT_EQ(words.deviceClass, 8u);
  EXPECT_EQ(words.device, 1u);  // the identifier for classes above 7
  BoundDacDevice device(link.library(), words);
  ASSERT_EQ(device.Bind(), "");
  const DacClock clock = ClockOf(0, 1, 0);
  const std::optional<double> interval = device.SetDacRate(0.001, clock);
  ASSERT_TRUE(interval);
  EXPECT_DOUBLE_EQ(*interval, 0.001);

  MemoryFile file(512, 2, 3000);
  // The process id in the buffer name keeps test processes running at the same time from sharing
  // one mapping.
  DacPlayback play(device, file, link.choice().bufferName + std::to_string(::getpid()), 32768);
  ASSERT_TRUE(play.CreateBuffer());
  // Positions count samples of both channels, so 2500 * 2 is scan 2500; the range reaches one
  // column past it and plays 2501 scans.
  play.SetRange(0, 2500 * 2, 1);
  play.SetChannel(1);
  play.Start();
  const auto advance = link.library().proc<void (*)(std::uint32_t)>("standin_advance");
  // 2501 points need about as many passes, so the limit of 5000 ends a stuck playback, which the
  // assertion after the loop then reports.
  for (int i = 0; i < 5000 && play.playing(); ++i) {
    advance(1000);  // one output point per millisecond
    play.Tick();
  }
  ASSERT_FALSE(play.playing());
  std::vector<std::int16_t> words16;
  std::size_t gaps = 0;
  for (const std::uint32_t e : Consumed()) {
    // Bit 16 tells a gap from a converted word, which fills the low 16 bits; the cast brings back
    // the sign.
    if (e & 0x10000) ++gaps;
    else words16.push_back(static_cast<std::int16_t>(e));
  }
  ASSERT_EQ(words16.size(), 2501u);
  for (std::uint32_t s = 0; s < words16.size(); ++s) ASSERT_EQ(words16[s], MemoryFile::Word(s, 1)) << s;
  EXPECT_EQ(gaps, 1u);  // the start's own
  EXPECT_EQ(play.gapsShown(), 0u);
}

TEST(BoundDeviceBinding, ALibraryWithoutOutputNamesTheMissingEntry) {
  plat::Library library = plat::Library::Load("KXCLC100.DLL");
  ASSERT_TRUE(library);
  DeviceWords words;
  words.deviceClass = 8;
  BoundDacDevice device(library, words);
  // Bind answers with the name of an entry it could not find, and with an empty string on success.
  EXPECT_EQ(device.Bind(), "setoutpos");
}

TEST(BoundDeviceBoard, BoardRateAndStartGoThroughThePorts) {
  plat::Library library = plat::Library::Load("KX853DAC.DLL");
  ASSERT_TRUE(library);
  dacout::StandinBoard ports(0x300, false);
  DacBoard board(ports, 0x300, 1);
  DeviceWords words;  // class 0: the board driven by the program
  words.portBase = 0x300;
  BoundDacDevice device(library, words, &board);
  ASSERT_EQ(device.Bind(), "");
  // One second is 1250000 ticks of 0.8 microseconds; 32051 * 39 = 1249989 comes nearest within the
  // timer's limits, and a prescaler of 38 divides by 39.
  EXPECT_NEAR(*device.SetDacRate(1.0, DacClock{}), 32051 * 39 * 0.0000008, 1e-12);
  EXPECT_EQ(ports.divisor(), 32051);
  EXPECT_EQ(ports.prescaler(), 38);
  plat::SharedMapping buffer = plat::SharedMapping::create("", dacout::kOutputBufferBytes);
  device.StartOutput({buffer.handle(), 1, 32768});
  EXPECT_TRUE(ports.outputOn());
  device.StopOutput();
  EXPECT_FALSE(ports.outputOn());
  ports.busyReads = ~0u;
  EXPECT_FALSE(device.SetDacRate(1.0, DacClock{}));  // a board that hangs is no rate
}

}  // namespace
}  // namespace kx::pb::dac
