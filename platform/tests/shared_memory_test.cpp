// Named mappings and library sections across real processes: zero-filled creation, opening a
// live mapping, removal at the last close, sweeping after a killed creator, ids passed by value,
// live-holder counts after SIGKILL, and the first holder's initialisation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/object_table.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/ticks.h"
#include "platform/tests/support/child_process.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// This is 65532, four bytes short of sixteen 4096-byte pages, so the size checks below would
// notice a size rounded up to whole pages.
constexpr size_t kDiskBufferSize = 0xFFFC;

// Takes the mapping's name and a folder path that ends in a separator. The marker is written after
// the fill, so a parent that has seen "ready" can rely on the 0x5A bytes. The process then holds
// the mapping until it is killed; exit code 2 means the mapping could not be made.
int createMappingAndWait(const std::vector<std::string>& args) {
  SharedMapping mapping = SharedMapping::create(args[0], kDiskBufferSize);
  if (!mapping) return 2;
  std::memset(mapping.data(), 0x5A, mapping.size());
  kxtest::writeFile(args[1] + "ready");
  Sleep(INFINITE);
  return 0;
}

// The id arrives as decimal text. The mapping closes when the function returns, so the parent also
// learns that a second holder's exit leaves its own view intact.
int writeThroughId(const std::vector<std::string>& args) {
  SharedMapping mapping = SharedMapping::openById(static_cast<HANDLE32>(std::stoul(args[0])));
  if (!mapping) return 2;
  std::strcpy(static_cast<char*>(mapping.data()), "written by the child");
  return 0;
}

// Serves as first or as later holder, depending on whether the parent already holds the section.
// The marker, here a full file path, comes after endInit, so by then the process is a holder and
// others need not wait for it.
int holdSection(const std::vector<std::string>& args) {
  SharedSection section = SharedSection::forFile(args[0], 4096);
  if (!section) return 2;
  section.endInit();
  kxtest::writeFile(args[1]);
  Sleep(INFINITE);
  return 0;
}

int dieDuringSectionInit(const std::vector<std::string>& args) {
  SharedSection section = SharedSection::forFile(args[0], 4096);
  if (!section || !section.firstHolder()) return 2;
  // Leaves recognisable bytes behind, so that whoever takes the section over can show that they
  // were cleared.
  std::memset(section.data(), 0x33, section.size());
  kxtest::writeFile(args[1]);
  Sleep(INFINITE);   // killed before endInit
  return 0;
}

int initialiseSlowly(const std::vector<std::string>& args) {
  SharedSection section = SharedSection::forFile(args[0], 4096);
  if (!section || !section.firstHolder()) return 2;
  kxtest::writeFile(args[1]);
  // The marker is already out while the text is not yet written. This pause gives the parent time
  // to ask for the section in between and makes it wait for endInit.
  Sleep(300);
  std::strcpy(static_cast<char*>(section.data()), "initial values");
  section.endInit();
  Sleep(INFINITE);
  return 0;
}

// Exits with the number of live holders of a library file's section (a use of the object
// table by a process that holds nothing else).
int countHolders(const std::vector<std::string>& args) { return SharedSection::liveHoldersOfFile(args[0]); }

// Initialised before main, so a process started for a role can turn to it before any test runs.
// The names must match those given to startChild in the tests.
const bool kRoles = kxtest::runChildRoleIfRequested({
    {"count-holders", countHolders},
    {"initialise-slowly", initialiseSlowly},
    {"create-mapping", createMappingAndWait},
    {"write-through-id", writeThroughId},
    {"hold-section", holdSection},
    {"die-during-section-init", dieDuringSectionInit},
});

bool allZero(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

class SharedMemory : public ::testing::Test {
 protected:
  kxtest::TempFolder folder_;
};

}  // namespace

TEST_F(SharedMemory, CreateOpensALiveMappingAndTheLastCloseRemovesIt) {
  std::string name = kxtest::uniqueName("kxDskBuf");
  // Starts as true, so the check below fails if create does not write the flag.
  bool existed = true;
  SharedMapping first = SharedMapping::create(name, kDiskBufferSize, &existed);
  ASSERT_TRUE(first);
  EXPECT_FALSE(existed);
  EXPECT_EQ(first.size(), kDiskBufferSize);
  EXPECT_TRUE(allZero(first.data(), first.size()));
  // The low 16 bits of an id are not zero. BadRequestsFail passes 0x00010000, whose low half is
  // zero, and gets no mapping.
  EXPECT_NE(first.handle() & 0xFFFFu, 0u);

  // The 16 bytes asked for are ignored, because the live mapping keeps its 65532. The call
  // succeeds and still sets ERROR_ALREADY_EXISTS, so a caller has to look at the flag or the error
  // code to learn that the contents are not fresh.
  SharedMapping second = SharedMapping::create(name, 16, &existed);
  ASSERT_TRUE(second);
  EXPECT_TRUE(existed);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(second.size(), kDiskBufferSize);
  EXPECT_EQ(second.handle(), first.handle());
  static_cast<char*>(first.data())[100] = 'k';
  EXPECT_EQ(static_cast<char*>(second.data())[100], 'k');

  SharedMapping third = SharedMapping::openExisting(name);
  ASSERT_TRUE(third);
  // The creator closes first, and the assignment of an empty mapping releases the second holder.
  // The third alone keeps the contents, so no holder counts for more than another.
  first.close();
  second = SharedMapping();
  EXPECT_EQ(static_cast<char*>(third.data())[100], 'k');
  third.close();
  EXPECT_FALSE(SharedMapping::openExisting(name));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SharedMemory, BadRequestsFail) {
  EXPECT_FALSE(SharedMapping::create(kxtest::uniqueName("empty"), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SharedMapping::openExisting(kxtest::uniqueName("never-made")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SharedMapping::openById(0x00010000u));
  EXPECT_FALSE(SharedMapping::openById(INVALID_HANDLE32));
  EXPECT_FALSE(SharedSection::forFile(folder_ / "no-such-library.so", 64));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SharedMemory, MappingOfAKilledCreatorIsGoneAtTheNextOpenExisting) {
  std::string name = kxtest::uniqueName("kxScrnBuf");
  auto child = kxtest::startChild("create-mapping", {name, folder_.path()});
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "ready"));
  {
    // The inner block closes this view before the kill. If it stayed open, this process would be a
    // live holder and the mapping would rightly outlast its creator.
    SharedMapping whileAlive = SharedMapping::openExisting(name);
    ASSERT_TRUE(whileAlive);
    EXPECT_EQ(static_cast<unsigned char*>(whileAlive.data())[0], 0x5A);
  }
  // A killed process runs no destructors, so its entry is left behind and has to be recognised as
  // dead by the next open.
  kxtest::killAndReap(child);

  EXPECT_FALSE(SharedMapping::openExisting(name));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  bool existed = true;
  SharedMapping fresh = SharedMapping::create(name, kDiskBufferSize, &existed);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(existed);
  // The child had filled the old mapping with 0x5A, so zeros here mean that the same name now
  // stands for new memory.
  EXPECT_TRUE(allZero(fresh.data(), fresh.size()));
}

TEST_F(SharedMemory, AnotherProcessOpensAnUnnamedMappingByItsId) {
  SharedMapping mapping = SharedMapping::create("", 4096);
  ASSERT_TRUE(mapping);
  auto child = kxtest::startChild("write-through-id", {std::to_string(mapping.handle())});
  // Waiting for the exit ensures that the child has both written its text and let go of the
  // mapping before the parent looks.
  ASSERT_EQ(WaitForProcess(child, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(GetExitCodeProcess(child), 0u);
  EXPECT_STREQ(static_cast<char*>(mapping.data()), "written by the child");
  SharedMapping again = SharedMapping::openById(mapping.handle());   // still ours
  ASSERT_TRUE(again);
  EXPECT_STREQ(static_cast<char*>(again.data()), "written by the child");
  struct stat info;
  for (const auto& folder : fs::directory_iterator(RuntimeFolder())) {
    // rfind with position 0 tests whether the name starts with "shm"; other entries of the runtime
    // folder are passed over.
    if (!folder.is_directory() || folder.path().filename().string().rfind("shm", 0) != 0) continue;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      // Other processes may remove their files between the listing and this call, so a failed stat
      // is skipped. Files that are there must be readable and writable by their owner only.
      if (::stat(entry.path().c_str(), &info) == 0) {
        EXPECT_EQ(info.st_mode & 0777, 0600u);
      }
    }
  }
}

TEST_F(SharedMemory, SectionCountsOnlyLiveHoldersAfterSigkill) {
  std::string library = folder_ / "KX107NT.so";
  kxtest::writeFile(library, "library image");
  SharedSection mine = SharedSection::forFile(library, 4096);
  ASSERT_TRUE(mine);
  EXPECT_TRUE(mine.firstHolder());
  EXPECT_TRUE(allZero(mine.data(), mine.size()));
  // The 15 bytes are 14 characters and the closing zero. They must be in place before endInit,
  // which lets the children below get past forFile.
  std::memcpy(mine.data(), "initial values", 15);
  mine.endInit();

  auto first = kxtest::startChild("hold-section", {library, folder_ / "one"});
  auto second = kxtest::startChild("hold-section", {library, folder_ / "two"});
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "one"));
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "two"));
  // This process and the two children make three. Each kill takes one off without the dead child
  // having closed anything, so the count follows live processes, not the number of opens and
  // closes.
  EXPECT_EQ(mine.liveHolders(), 3);
  kxtest::killAndReap(first);
  EXPECT_EQ(mine.liveHolders(), 2);
  kxtest::killAndReap(second);
  EXPECT_EQ(mine.liveHolders(), 1);

  // A link is the same file, hence the same section; a copy is another instance.
  fs::create_hard_link(library, folder_ / "KX107NT-link.so");
  // A section is found by the file's device and inode. The hard link shares both with the library,
  // while the copy made below has an inode of its own and so starts a new section.
  SharedSection viaLink = SharedSection::forFile(folder_ / "KX107NT-link.so", 4096);
  ASSERT_TRUE(viaLink);
  EXPECT_FALSE(viaLink.firstHolder());
  EXPECT_STREQ(static_cast<char*>(viaLink.data()), "initial values");
  fs::copy_file(library, folder_ / "KX108NT.so");
  SharedSection copy = SharedSection::forFile(folder_ / "KX108NT.so", 4096);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy.firstHolder());
  copy.endInit();

  // After every holder is gone the next holder starts from zero again.
  viaLink.close();
  // Both views of the library's section must be closed for it to end. The copy may stay open,
  // since its section is a separate one.
  mine.close();
  SharedSection again = SharedSection::forFile(library, 4096);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again.firstHolder());
  EXPECT_TRUE(allZero(again.data(), again.size()));
}

// Backing files in the table's folder whose names start with prefix.
int backingFiles(const std::string& prefix) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(detail::sharedMemoryFolder())) {
    n += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
  }
  return n;
}

// The section of a library copy is looked up by that copy's identity only: once its holders were
// killed nobody asks for it again. The next process that uses the table sweeps it, and every
// other object of dead processes, with their backing files.
TEST_F(SharedMemory, ObjectsOfKilledProcessesAreSweptByTheNextProcess) {
  const std::string library = folder_ / "KX131NT.so";
  kxtest::writeFile(library, "library copy");
  struct stat info {};
  ASSERT_EQ(::stat(library.c_str(), &info), 0);
  char sectionPrefix[64];
  // Builds the start of the backing file's name from device and inode in hex; device 0x801 and
  // inode 0x1a give "section-801-1a.". The final dot keeps that inode from also matching 0x1a3.
  std::snprintf(sectionPrefix, sizeof sectionPrefix, "section-%llx-%llx.",
                static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino));
  const std::string mapping = kxtest::uniqueName("kxDskBuf131");

  auto sectionHolder = kxtest::startChild("hold-section", {library, folder_ / "held"});
  auto mappingHolder = kxtest::startChild("create-mapping", {mapping, folder_.path()});
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "held"));
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "ready"));
  // Finding one file for each object first shows that the prefixes are right, so the zeros after
  // the sweep mean removal and not a wrong name.
  EXPECT_EQ(backingFiles(sectionPrefix), 1);
  EXPECT_EQ(backingFiles(mapping + "."), 1);
  kxtest::killAndReap(sectionHolder);
  kxtest::killAndReap(mappingHolder);

  kxtest::writeFile(folder_ / "unrelated.so", "another library");
  // The child asks about a file that nobody holds, and the sweep happens merely because it uses
  // the table. Its exit code is the holder count, so the 0 checked below stands for no holders.
  auto later = kxtest::startChild("count-holders", {folder_ / "unrelated.so"});
  ASSERT_EQ(WaitForProcess(later, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(GetExitCodeProcess(later), 0u);
  EXPECT_EQ(backingFiles(sectionPrefix), 0) << "the dead copy's section is gone";
  EXPECT_EQ(backingFiles(mapping + "."), 0) << "the dead creator's mapping is gone";
  EXPECT_EQ(SharedSection::liveHoldersOfFile(library), 0);
  SharedSection mine = SharedSection::forFile(library, 4096);
  ASSERT_TRUE(mine);
  // Asking by file does not itself make a holder: the count was 0 before this process opened the
  // section and is 1 now.
  EXPECT_EQ(SharedSection::liveHoldersOfFile(library), 1);
}

TEST_F(SharedMemory, FirstHolderKilledDuringInitialisationIsTakenOver) {
  std::string library = folder_ / "KX110NT.so";
  kxtest::writeFile(library, "library image");
  auto child = kxtest::startChild("die-during-section-init", {library, folder_ / "initialising"});
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "initialising"));
  kxtest::killAndReap(child);
  // The dead child had not reached endInit. This call must take over the unfinished start instead
  // of waiting for it, and hand out zeroed memory without the 0x33 bytes.
  SharedSection section = SharedSection::forFile(library, 4096);
  ASSERT_TRUE(section);
  EXPECT_TRUE(section.firstHolder());
  EXPECT_TRUE(allZero(section.data(), section.size()));
  // endInit has not been called here, so a holder that is still initialising counts too.
  EXPECT_EQ(section.liveHolders(), 1);
}

TEST_F(SharedMemory, LaterHoldersWaitUntilTheFirstHolderHasInitialised) {
  std::string library = folder_ / "KX111NT.so";
  kxtest::writeFile(library, "library image");
  auto child = kxtest::startChild("initialise-slowly", {library, folder_ / "initialising"});
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "initialising"));
  // Blocks until the child calls endInit, about 300 ms after its marker. Returning early would
  // show zeros in place of the text, or make this process a first holder as well.
  SharedSection section = SharedSection::forFile(library, 4096);
  ASSERT_TRUE(section);
  EXPECT_FALSE(section.firstHolder());
  EXPECT_STREQ(static_cast<char*>(section.data()), "initial values");
  EXPECT_EQ(section.liveHolders(), 2);
  kxtest::killAndReap(child);
}
