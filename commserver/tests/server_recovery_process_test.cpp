// The server when a participant of the acquisition goes away (the instrument's port hangs up
// under it), and what runs leave behind: instance folders and their library copies.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "testing/server/server_session.h"
#include "common/command_byte.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

namespace kx::testing {
namespace {

constexpr uint32_t kLong = 30000;

struct FamilyCase {
  const char* name;
  char code;
  int32_t baud;
  double scanRate;  // scans per second the instrument sends
};

std::string Name(const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.name; }

// Begins a session of the family and starts its scan: "" once 200 samples arrived.
std::string BeginStreaming(ServerSession& session, const FamilyCase& c) {
  SessionSetup setup = SessionSetup::family(c.code, c.baud);
  setup.scanRate = c.scanRate;
  if (std::string failed = session.begin(setup); !failed.empty()) return failed;
  if (!session.acq().start(kLong) || (session.cb().commandByte & CommandByte::FAILED)) return "start";
  if (!WaitUntil(kLong, [&] { return session.cb().writeIndex >= 200; })) return "no scans";
  return "";
}

class HungUpPort : public ::testing::TestWithParam<FamilyCase> {};

// The instrument goes away while it streams (at a flood rate for some): the server keeps
// answering commands (a stop is answered as failed) and a quit ends it with code 0.
TEST_P(HungUpPort, CommandsAndQuitAreStillHeard) {
  ServerSession session(SessionPort(20));
  ASSERT_EQ(BeginStreaming(session, GetParam()), "");
  session.endInstrument();
  ASSERT_TRUE(session.acq().command(CommandByte::stopCommand(session.cb().commandByte, false), kLong))
      << "a stop is answered";
  EXPECT_TRUE(session.end()) << "quit ends the server with code 0";
}

INSTANTIATE_TEST_SUITE_P(InstrumentGone, HungUpPort,
                         ::testing::Values(FamilyCase{"t0_flood", ':', 38400, 6000},
                                           FamilyCase{"t0", ':', 38400, 200},
                                           FamilyCase{"x91", 'G', 38400, 500},
                                           FamilyCase{"z", 'Z', 4800, 200},
                                           FamilyCase{"dash", '-', 9600, 200}),
                         Name);

// ---------------------------------------------------------------------------------------------
// A server killed while its instrument streams leaves the instrument streaming. The next
// acquisition's server brings it to a stop: its set-up and its first start work at once.

class LeftStreaming : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(LeftStreaming, TheNextStartWorksTheFirstTime) {
  ServerSession session(SessionPort(22));
  ASSERT_EQ(BeginStreaming(session, GetParam()), "");
  session.killServer();
  const uint64_t emitted = session.scansEmitted();
  ASSERT_TRUE(WaitUntil(kLong, [&] { return session.scansEmitted() >= emitted + 50; }))
      << "the instrument goes on streaming";

  ASSERT_EQ(session.restart(), "");
  EXPECT_EQ(session.setUpAnswer() & CommandByte::FAILED, 0) << "the set-up works at once";
  ASSERT_TRUE(session.acq().start(kLong));
  EXPECT_EQ(session.cb().commandByte & CommandByte::FAILED, 0) << "the first start works";
  EXPECT_TRUE(WaitUntil(kLong, [&] { return session.cb().writeIndex >= 200; })) << "scans arrive";
  EXPECT_EQ(session.cb().gapCount, 0u);
  EXPECT_TRUE(session.end());
}

// Scan rates about what each line carries.
INSTANTIATE_TEST_SUITE_P(Families, LeftStreaming,
                         ::testing::Values(FamilyCase{"t0", ':', 38400, 800},
                                           FamilyCase{"x91", 'G', 38400, 800},
                                           FamilyCase{"text", '1', 9600, 60},
                                           FamilyCase{"z", 'Z', 4800, 100},
                                           FamilyCase{"dash", '-', 9600, 200},
                                           FamilyCase{"gains", '2', 4800, 100}),
                         Name);

// ---------------------------------------------------------------------------------------------
// Instance folders (some 18 MB of copies each).

namespace fs = std::filesystem;

// TMPDIR points at a private folder for the scope.
class PrivateTemp {
 public:
  PrivateTemp() {
    char pattern[] = "/tmp/kxrelife-XXXXXX";
    path_ = ::mkdtemp(pattern);
    const char* old = std::getenv("TMPDIR");
    if (old) saved_ = old;
    hadOld_ = old != nullptr;
    ::setenv("TMPDIR", path_.c_str(), 1);
  }
  ~PrivateTemp() {
    if (hadOld_) {
      ::setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string saved_;
  bool hadOld_ = false;
};

// The id of a process that has ended.
int32_t EndedProcessId() {
  plat::SpawnOptions options;
  options.detached = false;
  auto child = plat::SpawnProcess({"/bin/true"}, options);
  if (!child) return 0;
  plat::WaitForProcess(*child, kLong);
  plat::GetExitCodeProcess(*child);  // reaps it
  return child->pid;
}

// An instance folder as a run leaves it: a library copy in it.
std::string LeftFolder(const std::string& temp, int32_t creator, const std::string& code) {
  const std::string folder = temp + "/kxinstance-" + std::to_string(creator) + "-" + code + "/";
  fs::create_directories(folder);
  std::ofstream(folder + "KX" + code + "NT.so") << "library copy";
  return folder;
}

TEST(InstanceFolders, ARunRemovesItsFolder) {
  PrivateTemp temp;
  std::string folder;
  {
    AcquisitionDouble acq(PrepareInstance(61, false));
    folder = acq.instance().folder;
    ASSERT_TRUE(fs::exists(folder + "KX161NT.so"));
  }
  EXPECT_FALSE(fs::exists(folder)) << "the double removes its folder";
  {
    ServerSession session(SessionPort(21));
    ASSERT_EQ(session.begin(SessionSetup::family('Z', 4800)), "");
    folder = session.instanceFolder().folder;
    ASSERT_EQ(session.restart(), "") << "a restart keeps the folder";
    EXPECT_TRUE(fs::exists(folder));
  }
  EXPECT_FALSE(fs::exists(folder)) << "the session removes its folder";
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

// Folders of ended runs go at the next start, unless a live process still uses a copy in them
// (a server that outlived its acquisition program) or their creator still runs.
TEST(InstanceFolders, StaleFoldersGoAtTheNextStart) {
  PrivateTemp temp;
  const int32_t ended = EndedProcessId();
  ASSERT_GT(ended, 0);
  const std::string stale = LeftFolder(temp.path(), ended, "150");
  const std::string used = LeftFolder(temp.path(), ended, "151");
  const std::string running = LeftFolder(temp.path(), plat::GetCurrentProcessId(), "152");
  plat::SharedSection holder = plat::SharedSection::forFile(used + "KX151NT.so", 4096);
  ASSERT_TRUE(holder);

  const InstanceFolder fresh = PrepareInstance(62, false);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(used));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(fresh.folder));

  holder.close();
  SweepStaleInstanceFolders();
  EXPECT_FALSE(fs::exists(used)) << "swept once no process holds its copy";
  EXPECT_TRUE(fs::exists(running));
  RemoveInstanceFolder(fresh);
}

}  // namespace
}  // namespace kx::testing
