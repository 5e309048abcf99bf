// A driver instance seen by several processes: each library copy has its own shared block, the
// attach count follows the live processes (a killed one stops counting), slot 0 names the first
// attacher; the compressor launcher starts its helper on the instance's processor, records it,
// and from the TEMP folder runs a copy of the helper made there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "driver/core/processor_pinning.h"
#include "platform/sync_objects.h"
#include "driver/tests/support/driver_test_support.h"
#include "platform/process.h"

namespace kx::drv::test {
namespace {

namespace fs = std::filesystem;

// kx_open's mode word for a passive open of COM7: the acquisition program runs the scan.
constexpr uint32_t kPassiveOpenCom7 = 0x8000 | 7;

std::string Field(const std::string& line, int index) {
  std::stringstream words(line);
  std::string word;
  for (int i = 0; i <= index && words >> word; ++i) {
  }
  return word;
}

int32_t FieldInt(const std::string& line, int index) {
  std::string word = Field(line, index);
  return word.empty() ? -999 : std::stoi(word);
}

// A probe that loads a library copy, reports the attach count and slot 0, then holds the
// library until `release` exists.
struct Holder {
  Holder(const ScratchDir& dir, const std::string& name, const std::string& library, const std::string& release)
      : probe(dir.file(name + ".out"),
              {"load:" + library, "pid", "count", "slot:0", "waitfile:" + release, "count", "slot:0", "unload"}) {}
  ProbeProcess probe;
};

TEST(InstanceProcesses, EachCopyHasItsOwnBlockCountedByLiveProcesses) {
  ScratchDir dir;
  std::string lib7 = CopyBuilt("KX100NT.so", dir.path(), "KX107NT.so");
  std::string lib2 = CopyBuilt("KX100NT.so", dir.path(), "KX102NT.so");
  std::string go = dir.file("go");

  Holder first7(dir, "a7", lib7, go);
  ASSERT_FALSE(first7.probe.waitLine("slot 0").empty());
  Holder first2(dir, "a2", lib2, go);
  ASSERT_FALSE(first2.probe.waitLine("slot 0").empty());
  Holder second7(dir, "b7", lib7, go);
  Holder second2(dir, "b2", lib2, go);
  ASSERT_FALSE(second7.probe.waitLine("slot 0").empty());
  ASSERT_FALSE(second2.probe.waitLine("slot 0").empty());

  for (auto pair : {std::pair{&first7, &second7}, std::pair{&first2, &second2}}) {
    int32_t firstPid = FieldInt(pair.first->probe.waitLine("pid"), 1);
    EXPECT_EQ(FieldInt(pair.second->probe.waitLine("count"), 1), 2);
    EXPECT_EQ(FieldInt(pair.first->probe.waitLine("slot 0"), 2), firstPid);
    EXPECT_EQ(FieldInt(pair.second->probe.waitLine("slot 0"), 2), firstPid);
  }

  // A process killed without unloading stops counting at once.
  second7.probe.kill();
  ProbeProcess probe(dir.file("probe.out"), {"load:" + lib7, "count", "slot:0"});
  EXPECT_EQ(FieldInt(probe.waitLine("count"), 1), 2);   // first7 and the probe itself
  EXPECT_EQ(FieldInt(probe.waitLine("slot 0"), 2), FieldInt(first7.probe.waitLine("pid"), 1));
  ASSERT_TRUE(probe.waitExit());

  WriteFile(go, "");
  for (auto* holder : {&first7, &first2, &second2}) EXPECT_TRUE(holder->probe.waitExit());
}

TEST(InstanceProcesses, SlotZeroFollowsTheFirstAttacherOnly) {
  ScratchDir dir;
  std::string lib = CopyBuilt("KX100NT.so", dir.path(), "KX107NT.so");
  std::string go = dir.file("go");
  Holder first(dir, "first", lib, go);
  int32_t firstPid = FieldInt(first.probe.waitLine("pid"), 1);
  ASSERT_GT(firstPid, 0);
  ASSERT_FALSE(first.probe.waitLine("slot 0").empty());

  // A second process records helpers in slots 1-3 and leaves again.
  ProbeProcess other(dir.file("other.out"),
                     {"load:" + lib, "setslot:1:" + std::to_string(firstPid), "setslot:3:" + std::to_string(firstPid),
                      "unload", "load:" + lib, "slot:0", "slot:1", "slot:3"});
  ASSERT_TRUE(other.waitExit());
  EXPECT_EQ(FieldInt(other.waitLine("slot 0"), 2), firstPid);
  EXPECT_EQ(FieldInt(other.waitLine("slot 1"), 2), firstPid);
  EXPECT_EQ(FieldInt(other.waitLine("slot 3"), 2), firstPid);

  // The first attacher killed: the next process to load the copy is alone and takes slot 0.
  first.probe.kill();
  ProbeProcess after(dir.file("after.out"), {"load:" + lib, "pid", "count", "slot:0"});
  EXPECT_EQ(FieldInt(after.waitLine("count"), 1), 1);
  EXPECT_EQ(FieldInt(after.waitLine("slot 0"), 2), FieldInt(after.waitLine("pid"), 1));
}

// A first attacher killed while another process (a helper it started) still holds the copy: the
// next process to load the copy opens the instance now and takes slot 0; the helper stays in
// its own slot.
TEST(InstanceProcesses, SlotZeroPassesOnWhenItsProcessWasKilled) {
  ScratchDir dir;
  std::string lib = CopyBuilt("KX100NT.so", dir.path(), "KX107NT.so");
  std::string go = dir.file("go");
  Holder first(dir, "first", lib, go);
  const int32_t firstPid = FieldInt(first.probe.waitLine("pid"), 1);
  ASSERT_FALSE(first.probe.waitLine("slot 0").empty());
  Holder helper(dir, "helper", lib, go);
  ASSERT_EQ(FieldInt(helper.probe.waitLine("slot 0"), 2), firstPid);

  first.probe.kill();
  ProbeProcess next(dir.file("next.out"), {"load:" + lib, "pid", "count", "slot:0"});
  EXPECT_EQ(FieldInt(next.waitLine("count"), 1), 2) << "the helper and the next process";
  EXPECT_EQ(FieldInt(next.waitLine("slot 0"), 2), FieldInt(next.waitLine("pid"), 1));
  ASSERT_TRUE(next.waitExit());
  WriteFile(go, "");
  EXPECT_TRUE(helper.probe.waitExit());
}

class CompressorLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp);
    fs::create_directories(system);
  }
  // The helper quits once it sees the file; one that has not within the wait is ended, so that
  // none outlives the test (its folder goes with the test).
  void TearDown() override {
    WriteFile(report + ".quit", "");
    std::string started = ReadFile(report);
    if (started.rfind("pid ", 0) != 0) return;
    if (auto helper = plat::ProcessRefFromPid(std::stoi(started.substr(4)))) {
      if (plat::WaitForProcess(*helper, 30000) != plat::WAIT_OBJECT_0) {
        plat::TerminateProcessChecked(*helper);
        plat::WaitForProcess(*helper, 30000);
      }
    }
  }
  std::vector<std::string> Environment() {
    return {"env:TMPDIR:" + temp, "env:KX_SYSTEM_DIR:" + system};
  }
  ScratchDir dir;
  std::string temp = dir.file("temp/");
  std::string system = dir.file("system/");
  std::string report = dir.file("helper.report");
};

TEST_F(CompressorLaunch, FromTempTheHelperIsCopiedThereAndStartedOnTheInstanceProcessor) {
  CopyBuilt("fake_helper", system, "KXCMP100");
  std::string lib = CopyBuilt("KX100NT.so", temp, "KX107NT.so");

  // The open pins the opener to the instance's processor; the compressor follows it there.
  auto steps = Environment();
  steps.insert(steps.end(), {"load:" + lib, "affinity", "open:" + std::to_string(kPassiveOpenCom7), "say:opened",
                             "affinity", "cmpr:" + report + ":KXCmprSem1T107:KXCmprSem2T107", "slot:2",
                             "waitfile:" + report + ".quit"});
  ProbeProcess probe(dir.file("probe.out"), steps);
  ASSERT_FALSE(probe.waitLine("opened").empty());
  auto lines = probe.lines();
  auto before = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("affinity", 0) == 0; });
  ASSERT_NE(before, lines.end());
  uint32_t mask = ChooseInstanceMask("107", static_cast<uint32_t>(std::stoul(Field(*before, 1))));
  EXPECT_EQ(probe.waitLine("open"), "open 0");
  ASSERT_FALSE(probe.waitLine("cmpr").empty());
  lines = probe.lines();
  auto after = std::find_if(std::next(std::find(lines.begin(), lines.end(), "opened")), lines.end(),
                            [](const std::string& l) { return l.rfind("affinity", 0) == 0; });
  ASSERT_NE(after, lines.end());
  EXPECT_EQ(*after, "affinity " + std::to_string(mask));

  EXPECT_EQ(probe.waitLine("cmpr"), "cmpr 0");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(report); }));
  std::string started = ReadFile(report);
  EXPECT_NE(started.find("program " + temp + "KXCMP107"), std::string::npos) << started;
  EXPECT_NE(started.find("argc 2"), std::string::npos) << started;
  EXPECT_NE(started.find("affinity " + std::to_string(mask) + "\n"), std::string::npos) << started;
  auto perms = fs::status(temp + "KXCMP107").permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  std::string pidLine = started.substr(0, started.find('\n'));
  EXPECT_EQ(probe.waitLine("slot 2"), "slot 2 " + pidLine.substr(4));
}

TEST_F(CompressorLaunch, AFailedStartReturnsTheErrorAndLeavesTheSlot) {
  std::string lib = CopyBuilt("KX100NT.so", temp, "KX107NT.so");   // no KXCMP100 anywhere
  std::string earlier = std::to_string(plat::GetCurrentProcessId());  // a live process in the slot
  auto steps = Environment();
  steps.insert(steps.end(), {"load:" + lib, "setslot:2:" + earlier,
                             "cmpr:" + report + ":KXCmprSem1U107:KXCmprSem2U107", "slot:2",
                             "waitfile:" + report + ".quit"});
  ProbeProcess probe(dir.file("probe.out"), steps);
  EXPECT_EQ(probe.waitLine("cmpr"), "cmpr " + std::to_string(plat::ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(probe.waitLine("slot 2"), "slot 2 " + earlier);
  EXPECT_FALSE(fs::exists(temp + "KXCMP107"));
  // The hand-shake objects were made before the start failed (they live while the probe does).
  for (const char* name : {"KXCmprSem1U107", "KXCmprSem2U107"}) {
    plat::HANDLE32 semaphore = plat::OpenSemaphore(name);
    EXPECT_NE(semaphore, 0u) << name;
    if (semaphore) plat::CloseHandle(semaphore);
  }
}

TEST_F(CompressorLaunch, AnObjectThatCannotBeMadeIsReportedAndNothingStarts) {
  CopyBuilt("fake_helper", system, "KXCMP100");
  std::string lib = CopyBuilt("KX100NT.so", temp, "KX107NT.so");
  // The name of the answer semaphore is already a mutex's: the semaphore cannot be made.
  plat::HANDLE32 clash = plat::CreateMutex("KXCmprSem2W107", false);
  ASSERT_NE(clash, 0u);
  std::string earlier = std::to_string(plat::GetCurrentProcessId());
  auto steps = Environment();
  steps.insert(steps.end(), {"load:" + lib, "setslot:2:" + earlier,
                             "cmpr:" + report + ":KXCmprSem1W107:KXCmprSem2W107", "slot:2"});
  ProbeProcess probe(dir.file("probe.out"), steps);
  ASSERT_TRUE(probe.waitExit());
  std::string result = probe.waitLine("cmpr");
  EXPECT_NE(result, "cmpr 0");
  EXPECT_FALSE(result.empty());
  EXPECT_EQ(probe.waitLine("slot 2"), "slot 2 " + earlier);
  EXPECT_FALSE(fs::exists(temp + "KXCMP107"));   // the helper was not even prepared
  plat::CloseHandle(clash);
}

}  // namespace
}  // namespace kx::drv::test
