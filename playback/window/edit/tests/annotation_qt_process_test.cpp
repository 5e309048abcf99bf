// The channel annotations in the strips under the Qt host (offscreen): the same recording shown
// with the annotation display on and off gives different pictures (the texts drawn in the strips).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "playback/file/tests/support/fixture_writer.h"
#include "playback/window/tests/support/qt_window_shot.h"

namespace kx::pb::test {
namespace {

std::string Shot(bool annotations) {
  QtWindowShot shot;
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  f.plotWidth = 512;
  f.displayOptions = 0x01;
  f.displayOptions2 = annotations ? 0x03 : 0x01;  // grid, and the user annotations
  f.annotations = {"Left tank pressure", "Pump current"};
  for (int s = 0; s < 2000; ++s) {
    f.samples.push_back(static_cast<std::int16_t>((s % 400 < 200 ? 0 : 4000) * 4));
    f.samples.push_back(static_cast<std::int16_t>(((s % 200) * 40 - 4000) * 4));
  }
  WriteFixture("NOTE.KVR", f);
  const WindowShot result = shot.Run({"NOTE.KVR"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.saved);
  std::ifstream in(result.png, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PlaybackWindowQt, TheStripsShowTheChannelAnnotations) {
  const std::string off = Shot(false), on = Shot(true);
  ASSERT_GT(on.size(), 1000u);
  ASSERT_GT(off.size(), 1000u);
  EXPECT_NE(on, off);
}

}  // namespace
}  // namespace kx::pb::test
