// Loading libraries by system name and binding exports by plain and decorated name; two copies
// of one library keep separate data and know their own file.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dynamic_library.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/tests/support/child_process.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

using AddFn = int (*)(int, int);
using NextFn = int (*)();
using SecretFn = int (*)(int);
using PathFn = const char* (*)();

}  // namespace

TEST(DynamicLibrary, LoadsBySystemNameWithoutRegardToCase) {
  // The three spellings differ in case and extension, yet each has to end at the single file
  // KXPROBE.so in the program folder.
  for (const char* name : {"KXPROBE.DLL", "kxprobe.dll", "KXPROBE.so"}) {
    Library library = Library::Load(name);
    ASSERT_TRUE(library) << name << ": " << Library::loadError();
    // The expected path is canonical, so path() has to report the file with symbolic links
    // resolved, even when the build folder is reached through one.
    EXPECT_EQ(library.path(), fs::canonical(ProgramFolder() + "KXPROBE.so").string());
  }
}

TEST(DynamicLibrary, BindsPlainAndDecoratedNamesAsExported) {
  Library library = Library::Load("KXPROBE.DLL");
  ASSERT_TRUE(library);
  struct Case {
    const char* name;
    bool bound;
  };
  // A decorated name carries the byte size of its arguments: probe_add takes two 4-byte ints, so
  // @8 binds and @4 does not. A plain name is not derived from a decorated one either:
  // probe_secret@4 binds while probe_secret fails.
  const Case cases[] = {
      {"probe_add", true},      {"probe_add@8", true},    {"probe_next", true},
      {"probe_next@0", true},   {"probe_secret@4", true}, {"probe_secret", false},
      {"probe_add@4", false},   {"PROBE_ADD", false},     {"probe_missing", false},
      {"kx_export_table", false}, {"", false},
  };
  for (const Case& c : cases) {
    // Cleared on each round, because otherwise the code left by one failed lookup would satisfy
    // the check of the next.
    SetLastError(ERROR_SUCCESS);
    void* address = library.GetProcAddress(c.name);
    EXPECT_EQ(address != nullptr, c.bound) << c.name;
    if (!c.bound) {
      EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << c.name;
    }
  }
  EXPECT_EQ(library.GetProcAddress("probe_add"), library.GetProcAddress("probe_add@8"));
  // The function type given to proc has to match the export's real signature, since the call goes
  // through a pointer of that type.
  EXPECT_EQ(library.proc<AddFn>("probe_add@8")(2, 3), 5);
  EXPECT_EQ(library.proc<SecretFn>("probe_secret@4")(7), 21);
}

TEST(DynamicLibrary, MissingOrBrokenFilesFailWithTheirCodes) {
  EXPECT_FALSE(Library::Load("KX999NT.DLL"));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  kxtest::TempFolder folder;
  // Written as .so but requested as .DLL below, so the name must first be mapped to this file.
  // Only then can the load fail on its contents and give a different code from the missing library
  // above.
  kxtest::writeFile(folder / "KX998NT.so", "not a library");
  EXPECT_FALSE(Library::Load(folder / "KX998NT.DLL"));
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  EXPECT_FALSE(Library::loadError().empty());
  Library empty;
  EXPECT_EQ(empty.GetProcAddress("probe_add"), nullptr);
}

TEST(DynamicLibrary, TwoCopiesInOneProcessKeepSeparateData) {
  // Real copies are needed, not links: the dynamic loader recognises a file it has already loaded
  // by its device and inode, and would hand back the same library with the same data.
  kxtest::TempFolder folder;
  fs::copy_file(ProgramFolder() + "KXPROBE.so", folder / "KX101NT.so");
  fs::copy_file(ProgramFolder() + "KXPROBE.so", folder / "KX102NT.so");
  Library first = Library::Load(folder / "KX101NT.DLL");
  Library second = Library::Load(folder / "KX102NT.DLL");
  ASSERT_TRUE(first) << Library::loadError();
  ASSERT_TRUE(second) << Library::loadError();

  auto nextFirst = first.proc<NextFn>("probe_next");
  auto nextSecond = second.proc<NextFn>("probe_next@0");
  ASSERT_NE(nextFirst, nextSecond);
  // The calls are interleaved on purpose. With one shared counter, nextSecond would return 3 after
  // the two calls to nextFirst instead of starting at 1.
  EXPECT_EQ(nextFirst(), 1);
  EXPECT_EQ(nextFirst(), 2);
  EXPECT_EQ(nextSecond(), 1);
  EXPECT_EQ(nextFirst(), 3);

  EXPECT_STREQ(first.proc<PathFn>("probe_module_path")(), (folder / "KX101NT.so").c_str());
  EXPECT_STREQ(second.proc<PathFn>("probe_module_path")(), (folder / "KX102NT.so").c_str());

  // Freeing really unloads: loaded again, the copy starts from its initial data.
  first.close();
  first = Library::Load(folder / "KX101NT.DLL");
  ASSERT_TRUE(first);
  // The export is looked up again because nextFirst points into the image that was closed.
  EXPECT_EQ(first.proc<NextFn>("probe_next")(), 1);
  // The second copy had counted to 1, so 2 shows that closing and reloading the first left it
  // alone.
  EXPECT_EQ(second.proc<NextFn>("probe_next")(), 2);
}

TEST(DynamicLibrary, ModulePathOfTheProgramIsItsExecutable) {
  // Static storage puts the variable inside the program's own image; the address of a stack
  // variable would belong to no module.
  static int local = 0;
  EXPECT_EQ(ModulePathOf(&local), fs::read_symlink("/proc/self/exe").string());
}
