// Crash recovery: one participant of a running acquisition (the server, the acquisition
// program's part, the simulated instrument) is killed at a chosen point; the survivors end by
// themselves, and a fresh acquisition in the same instance folder works at the first try and
// leaves no process or kernel object of the instance behind.
#include <gtest/gtest.h>

#include <string>

#include "testing/server/crash_recovery.h"

namespace kx::testing {
namespace {

struct CrashCase {
  Victim victim;
  Moment moment;
  // The victim still runs at that point whatever the timing (a server asked to quit, or an
  // acquisition past its stop, may have ended by the time it is killed).
  bool surelyRunning = true;
};

struct FamilyCase {
  const char* name;
  char code;
  int32_t baud;
  double scanRate;
};

// 'Z' is stopped with the stop command before its quit; T0 by the quit's own stop exchange
// (it has no stop moment of its own).
constexpr FamilyCase kZ{"z", 'Z', 4800, 100};
constexpr FamilyCase kT0{"t0", ':', 38400, 200};

using Param = std::tuple<FamilyCase, CrashCase>;

std::string Name(const ::testing::TestParamInfo<Param>& info) {
  const auto& [family, c] = info.param;
  std::string name = std::string(family.name) + "_" + VictimName(c.victim) + "_at_" + MomentName(c.moment);
  for (char& ch : name) ch = ch == '-' ? '_' : ch;
  return name;
}

class CrashRecovery : public ::testing::TestWithParam<Param> {};

TEST_P(CrashRecovery, AFreshStartWorksAtOnceAndLeavesNothing) {
  const auto& [family, c] = GetParam();
  RigSetup setup;
  setup.family = family.code;
  setup.baud = family.baud;
  setup.scanRate = family.scanRate;
  CrashRig rig(40, 50, setup);
  ASSERT_EQ(rig.error(), "");
  const RecoveryReport report = rig.crashAt(c.victim, c.moment);
  if (c.surelyRunning) {
    EXPECT_TRUE(report.killed) << "the victim was running at that point";
  }
  EXPECT_EQ(report.failure, "");
}

constexpr CrashCase kEveryMoment[] = {
    {Victim::Server, Moment::SetUp},        {Victim::Server, Moment::MidStream},
    {Victim::Server, Moment::Stop},         {Victim::Server, Moment::Quit, false},
    {Victim::Acquisition, Moment::SetUp},   {Victim::Acquisition, Moment::MidStream},
    {Victim::Acquisition, Moment::Stop},    {Victim::Acquisition, Moment::Quit, false},
    {Victim::Instrument, Moment::SetUp},    {Victim::Instrument, Moment::MidStream},
    {Victim::Instrument, Moment::Stop},     {Victim::Instrument, Moment::Quit},
};

constexpr CrashCase kWithoutStop[] = {
    {Victim::Server, Moment::SetUp},      {Victim::Server, Moment::MidStream},
    {Victim::Server, Moment::Quit, false}, {Victim::Acquisition, Moment::SetUp},
    {Victim::Acquisition, Moment::MidStream}, {Victim::Acquisition, Moment::Quit, false},
    {Victim::Instrument, Moment::SetUp},  {Victim::Instrument, Moment::MidStream},
    {Victim::Instrument, Moment::Quit},
};

INSTANTIATE_TEST_SUITE_P(StoppedByCommand, CrashRecovery,
                         ::testing::Combine(::testing::Values(kZ), ::testing::ValuesIn(kEveryMoment)), Name);
INSTANTIATE_TEST_SUITE_P(StoppedByQuit, CrashRecovery,
                         ::testing::Combine(::testing::Values(kT0), ::testing::ValuesIn(kWithoutStop)), Name);

}  // namespace
}  // namespace kx::testing
