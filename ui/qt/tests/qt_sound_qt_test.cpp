// The Qt host's sounds: a looping PlaySound of a sound file plays it through the sound device
// until an empty PlaySound stops it; where no sound device exists (as offscreen here, unless the
// machine has one) the bell stands in, once a second for a looping sound, and the program goes
// on. A file that does not exist rings the bell too, and so does, every time it is asked for, a
// file that the sound device cannot play (reached here with a stand-in list of devices).
#include <gtest/gtest.h>

#include <QApplication>
#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QMediaDevices>

#include <cstdint>
#include <functional>
#include <fstream>
#include <string>

#include "platform/tests/support/child_process.h"
#include "ui/qt/qt_sound.h"
#include "ui/window/sound.h"

namespace ui {
namespace {

// A short plain wave file: 16-bit mono silence.
void WriteWave(const std::string& path) {
  const std::uint32_t samples = 800, rate = 8000, bytes = samples * 2;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36 + bytes);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out << "data";
  u32(bytes);
  out << std::string(bytes, '\0');
}

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(QtSoundTest, ALoopingSoundFilePlaysUntilItIsStoppedAndTheBellStandsInWithoutADevice) {
  int argc = 0;
  if (!qApp) new QApplication(argc, nullptr);
  kxtest::TempFolder dir;
  const std::string wave = dir / "alarm.wav";
  WriteWave(wave);
  const bool device = !QMediaDevices::audioOutputs().isEmpty();
  qthost::DesktopSounds sounds;
  struct Case {
    const char* name;
    std::string file;
    bool bellOnly;  // else the device plays it (or, when it cannot, the bell stands in)
  };
  for (const Case& c : {Case{"a wave file", wave, !device}, Case{"a missing file", dir / "none.wav", true}}) {
    SCOPED_TRACE(c.name);
    PlaySound(c.file, SND_ASYNC | SND_LOOP | SND_NODEFAULT | SND_FILENAME);
    Settle();
    EXPECT_NE(sounds.playsFile(), sounds.bellLoops()) << "one of them, until it is stopped";
    if (c.bellOnly) { EXPECT_TRUE(sounds.bellLoops()); }
    PlaySound("", 0);
    Settle();
    EXPECT_FALSE(sounds.playsFile()) << "stopped";
    EXPECT_FALSE(sounds.bellLoops()) << "stopped";
  }
}

// Qt's events until `state` holds (or a generous deadline passes).
bool WaitFor(const std::function<bool()>& state) {
  QDeadlineTimer deadline(20000);
  while (!state() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return state();
}

TEST(QtSoundTest, TheBellStandsInForEveryAlarmTheDeviceCannotPlay) {
  int argc = 0;
  if (!qApp) new QApplication(argc, nullptr);
  kxtest::TempFolder dir;
  const std::string bad = dir / "alarm.wav";
  std::ofstream(bad, std::ios::binary) << "RIFF this is no wave file at all, only words where the samples should be";
  qthost::DesktopSounds sounds([] { return true; });  // a device is there
  for (int alarm = 1; alarm <= 2; ++alarm) {
    SCOPED_TRACE(alarm);
    PlaySound(bad, SND_ASYNC | SND_LOOP | SND_NODEFAULT | SND_FILENAME);
    EXPECT_TRUE(WaitFor([&] { return sounds.bellLoops(); })) << "the bell stands in";
    EXPECT_FALSE(sounds.playsFile());
    PlaySound("", 0);
    Settle();
    EXPECT_FALSE(sounds.bellLoops()) << "stopped";
  }
}

// An alarm started and reset within one turn of the loop is stopped before the device has said
// that it cannot play the file: that answer still counts, and every later alarm rings the bell.
TEST(QtSoundTest, AnAlarmResetAtOnceStillLeavesTheBellForTheNextOnes) {
  int argc = 0;
  if (!qApp) new QApplication(argc, nullptr);
  kxtest::TempFolder dir;
  const std::string bad = dir / "quick.wav";
  std::ofstream(bad, std::ios::binary) << "RIFF not a wave file: the alarm is reset before the device looks at it";
  qthost::DesktopSounds sounds([] { return true; });  // a device is there
  for (int alarm = 1; alarm <= 3; ++alarm) {
    SCOPED_TRACE(alarm);
    PlaySound(bad, SND_ASYNC | SND_LOOP | SND_NODEFAULT | SND_FILENAME);
    PlaySound("", 0);  // reset in the same turn
    Settle();
    EXPECT_FALSE(sounds.bellLoops()) << "reset";
    PlaySound(bad, SND_ASYNC | SND_LOOP | SND_NODEFAULT | SND_FILENAME);
    EXPECT_TRUE(WaitFor([&] { return sounds.bellLoops(); })) << "the bell stands in";
    PlaySound("", 0);
    Settle();
  }
}

}  // namespace
}  // namespace ui
