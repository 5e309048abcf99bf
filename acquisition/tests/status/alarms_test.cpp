// KivrelAlarm codes against the alarm state, the sound they play or stop and the device-restart
// thread they start; the restart thread one at a time, stopped by request and joined; the alarm
// sound's file from the sound-event scheme.
#include "acquisition/status/alarms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "acquisition/control/reconfiguration.h"
#include "acquisition/tests/support/program_rig.h"
#include "acquisition/view/status_panel.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "platform/ticks.h"
#include "ui/window/sound.h"

namespace kx::acq {
namespace {

// A stand-in for the driver's RestartDevice: it runs until it is told to finish or a stop is
// asked for while it runs (a request while none runs is dropped, as the driver does).
struct FakeRestart {
  // Static because the driver's entries are plain function pointers that carry no object, and
  // atomic because the restart thread writes them while the test thread polls.
  static inline std::atomic<int> calls{0}, running{0}, mostAtOnce{0}, stopsTaken{0};
  static inline std::atomic<bool> stop{false}, finish{false}, sawCommandLine{false};
  // Call this with no restart running: a live Run would later take the zeroed `running` down to
  // -1.
  static void Reset() {
    calls = running = mostAtOnce = stopsTaken = 0;
    stop = finish = sawCommandLine = false;
  }
  static std::uint32_t Run(const char* commandLine) {
    sawCommandLine = sawCommandLine || commandLine != nullptr;
    ++calls;
    const int now = ++running;
    if (now > mostAtOnce) mostAtOnce = now;
    while (!stop && !finish) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Counted apart from `finish`, so a test can tell a restart that was asked to stop from one
    // that ended by itself.
    if (stop) ++stopsTaken;
    // The request is used up here; left set, it would end the next restart at once.
    stop = false;
    --running;
    return 0;
  }
  static void Stop() {
    if (running > 0) stop = true;
  }
};

// Polls `done` every millisecond for at most 10 s.
bool Until(const std::function<bool()>& done) {
  for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Asked once more after the last sleep, so a condition that came true during it still counts.
  return done();
}

// Puts the fake restart into the driver's entries and a "Limit" entry into the user's sound
// scheme, so HandleAlarmCode runs with its real thread and sound lookup while the tests read the
// recorded calls.
class Alarms : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeRestart::Reset();
    ui::ClearRecordedSounds();
    s.driver.RestartDevice = &FakeRestart::Run;
    s.driver.StopRestartDevice = &FakeRestart::Stop;
    std::string path = kSoundSchemeKey;
    path += "\\Limit\\.Current";
    scheme_ = plat::SettingsKey::Open(plat::SettingsRoot::CurrentUser, path, true);
    ASSERT_TRUE(scheme_);
    ASSERT_TRUE(scheme_.setString("", "alarm.wav"));
  }
  // The fake returns only on a stop or `finish`, so a restart a test left running has to be ended
  // here, before the state its thread belongs to is destroyed.
  void TearDown() override {
    s.shutdownDone = true;
    EndRestartThread(s);
    scheme_.deleteValue("");
    ui::ClearRecordedSounds();
  }
  // PlaySound calls: the files played ("" for a stop).
  static std::vector<std::string> Played() {
    std::vector<std::string> names;
    for (const ui::SoundRecord& r : ui::RecordedSounds()) {
      // Other kinds of sound record are left out; the order of the calls is kept, which the
      // expected lists rely on.
      if (r.kind == ui::SoundRecord::Kind::PlaySound) names.push_back(r.name);
    }
    return names;
  }

  test::MessageRig rig;
  ProgramState s;
  plat::SettingsKey scheme_;
};

// Each row sends its codes in order to a cleared alarm. A sounding device quit is not replaced by
// 0x100, so 0x101, 0x100 plays once; the reverse order plays twice, as 0x101 takes over. The
// restart starts with or without the sound preference.
TEST_F(Alarms, CodesFollowTheirRules) {
  const std::string sound = plat::SystemFolder() + "MEDIA/alarm.wav";
  struct Case {
    const char* name;
    bool alarmOnTrigger;
    std::vector<std::uint32_t> codes;
    AlarmState after;
    // Every text is 34 characters wide, the blank one included: "Any key resets alarm." has 21 and
    // is padded with 13 spaces.
    std::string text;
    int restarts;
    std::vector<std::string> played;
  };
  const std::vector<Case> cases = {
      {"an alarm without the preference", false, {0x100}, {false, 0}, std::string(34, ' '), 0, {}},
      {"an alarm with it", true, {0x100}, {true, 0x100}, "Any key resets alarm.             ", 0, {sound}},
      {"a device quit", true, {0x101}, {true, 0x101}, "Device quit. Any key resets alarm.", 1, {sound}},
      {"an alarm while a device quit sounds", true, {0x101, 0x100}, {true, 0x101},
       "Device quit. Any key resets alarm.", 1, {sound}},
      {"an alarm then a device quit", true, {0x100, 0x101}, {true, 0x101},
       "Device quit. Any key resets alarm.", 1, {sound, sound}},
      {"a device quit twice without sound", false, {0x101, 0x101}, {false, 0x101},
       "Please wait for device reconnect. ", 1, {}},
      {"low codes and 0x103", true, {0x00, 0xFF, 0x103}, {false, 0}, std::string(34, ' '), 0, {}},
      {"another code above 0xFF", true, {0x180}, {true, 0x180}, "Any key resets alarm.             ", 0, {sound}},
      {"reset of a sounding alarm", true, {0x100, 0x102}, {false, 0}, std::string(34, ' '), 0, {sound, ""}},
      {"reset of a silent device quit", false, {0x101, 0x102}, {false, 0}, std::string(34, ' '), 1, {}},
      {"reset with nothing up", false, {0x102}, {false, 0}, std::string(34, ' '), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRestart::Reset();
    ui::ClearRecordedSounds();
    s.status.alarm = {};
    s.settings.switches.alarmOnTrigger = c.alarmOnTrigger;
    // The count runs on over the rows and FakeRestart::Reset does not touch it, so a row is judged
    // by the difference.
    const unsigned before = s.status.restart.started();
    for (std::uint32_t code : c.codes) HandleAlarmCode(s, code);
    EXPECT_EQ(s.status.alarm.alarmSound, c.after.alarmSound);
    EXPECT_EQ(s.status.alarm.alarmCode, c.after.alarmCode);
    EXPECT_EQ(AlarmText(s.status.alarm), c.text);
    // Threads started, not FakeRestart::calls: a new thread may not have reached Run yet.
    EXPECT_EQ(static_cast<int>(s.status.restart.started() - before), c.restarts);
    EXPECT_EQ(Played(), c.played);
    s.shutdownDone = true;
    // Joined before the next row, whose Reset must not meet a live restart.
    EndRestartThread(s);
    s.shutdownDone = false;
    EXPECT_FALSE(s.status.restart.held());
    EXPECT_FALSE(FakeRestart::sawCommandLine) << "the restart runs without a command line";
  }
}

// The key is weaker than code 0x102, which clears a silent device quit as well.
TEST_F(Alarms, AnyKeyStopsASoundingAlarmOnly) {
  s.settings.switches.alarmOnTrigger = false;
  HandleAlarmCode(s, 0x101);
  ResetAlarmByKey(s);
  EXPECT_EQ(s.status.alarm.alarmCode, 0x101u) << "no sound plays: the key leaves the device quit";
  s.settings.switches.alarmOnTrigger = true;
  // Raised over the silent device quit, this one sounds, so the key now clears it.
  HandleAlarmCode(s, 0x180);
  ResetAlarmByKey(s);
  EXPECT_EQ(s.status.alarm.alarmCode, 0u);
  EXPECT_FALSE(s.status.alarm.alarmSound);
  ASSERT_FALSE(ui::RecordedSounds().empty());
  const ui::SoundRecord last = ui::RecordedSounds().back();
  EXPECT_EQ(last.name, "");
  const ui::SoundRecord first = ui::RecordedSounds().front();
  // The sound loops in the background until the stop call, and a file that cannot be found gives
  // silence instead of the default sound.
  EXPECT_EQ(first.type, ui::SND_ASYNC | ui::SND_LOOP | ui::SND_NODEFAULT | ui::SND_FILENAME);
}

TEST_F(Alarms, OneRestartThreadAtATimeEndedByRequestAndJoined) {
  HandleAlarmCode(s, 0x101);
  // The restart must be inside Run first, so that the device quits below meet a live one.
  ASSERT_TRUE(Until([] { return FakeRestart::running == 1; }));
  for (int i = 0; i < 3; ++i) HandleAlarmCode(s, 0x101);
  HandleAlarmCode(s, 0x102);
  // Even after a reset in between, the running restart is kept.
  HandleAlarmCode(s, 0x101);
  EXPECT_EQ(s.status.restart.started(), 1u) << "a device quit while the restart runs starts no other";

  // It ends by itself: the next device quit starts a new one after joining it.
  FakeRestart::finish = true;
  // Asks the thread's owner, not FakeRestart::running, which drops while the thread is still on
  // its way out.
  ASSERT_TRUE(Until([&] { return !s.status.restart.running(); }));
  // Cleared before the next device quit, or the second restart would return at once and the wait
  // for it below could miss it.
  FakeRestart::finish = false;
  HandleAlarmCode(s, 0x102);
  HandleAlarmCode(s, 0x101);
  EXPECT_EQ(s.status.restart.started(), 2u);
  ASSERT_TRUE(Until([] { return FakeRestart::running == 1; }));

  // A scan restart waits for it, then asks it to stop and joins it.
  RestartEndWaitMs() = 50;
  const std::uint64_t start = plat::GetTickCount64();
  EndRestartThread(s);
  // The fake ends within about a millisecond of a request, so 50 ms elapsed shows that the stop
  // was not asked for until the wait had run out.
  EXPECT_GE(plat::GetTickCount64() - start, 50u);
  EXPECT_FALSE(s.status.restart.held());
  // One, not two: the first restart ended through `finish`.
  EXPECT_EQ(FakeRestart::stopsTaken, 1);
  EXPECT_EQ(FakeRestart::running, 0);
  EXPECT_EQ(FakeRestart::mostAtOnce, 1);
  // The setting lives outside the fixture, so the short wait would carry over into later tests.
  RestartEndWaitMs() = 10000;
  EndRestartThread(s);  // nothing held: nothing to do
}

// A bare file name is looked up in the MEDIA folder, a full path is used with its backslashes
// turned round, and an empty entry or an unknown event gives no file.
TEST_F(Alarms, TheSoundFileComesFromTheScheme) {
  EXPECT_EQ(SoundEventFile("Limit"), plat::SystemFolder() + "MEDIA/alarm.wav");
  ASSERT_TRUE(scheme_.setString("", "C:\\Sounds\\siren.wav"));
  EXPECT_EQ(SoundEventFile("Limit"), "C:/Sounds/siren.wav");
  ASSERT_TRUE(scheme_.setString("", ""));
  EXPECT_EQ(SoundEventFile("Limit"), "");
  EXPECT_EQ(SoundEventFile("Nothing"), "");
  s.settings.switches.alarmOnTrigger = true;
  HandleAlarmCode(s, 0x100);
  // alarmSound therefore means that the alarm is up and a key can reset it, not that a file is
  // playing.
  EXPECT_TRUE(s.status.alarm.alarmSound) << "the alarm stands even when the scheme names no sound";
  EXPECT_TRUE(Played().empty());
}

}  // namespace
}  // namespace kx::acq
