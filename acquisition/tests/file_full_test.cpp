// The name of the file recorded after a full one: the next name that no existing file has, or
// none when every name the numbering gives is taken (an existing recording is never replaced).
#include "acquisition/status/file_full.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kx::acq {
namespace {

TEST(NextFileAfterFull, SkipsTakenNamesAndNeverReplacesOne) {
  struct Case {
    const char* name;
    bool openNew, recordNext;
    std::vector<std::string> existing;
    std::string full;
    std::string expected;  // "" = no free name
  };
  const std::vector<Case> cases = {
      {"counting, nothing taken", true, true, {"RUN1.KVR"}, "RUN1.KVR", "RUN2.KVR"},
      {"counting past taken names", true, true, {"RUN1.KVR", "RUN2.KVR", "RUN3.KVR"}, "RUN1.KVR", "RUN4.KVR"},
      {"counting through the carry", true, true, {"RUN09.KVR", "RUN10.KVR"}, "RUN09.KVR", "RUN11.KVR"},
      {"alternating, the other name free", false, true, {"RUNA.KVR"}, "RUNA.KVR", "RUNB.KVR"},
      {"alternating, both names taken", false, true, {"RUNA.KVR", "RUNB.KVR"}, "RUNA.KVR", ""},
      {"no digits to count", true, true, {"RUN.KVR"}, "RUN.KVR", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kx_next_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const std::string& e : c.existing) std::ofstream(dir / e) << "x";
    FileNameNumbering numbering;
    numbering.openNewFileOnFull = c.openNew;
    numbering.recordNextFileOnFull = c.recordNext;
    const std::string next = FreeNextFileName((dir / c.full).string(), numbering);
    EXPECT_EQ(next, c.expected.empty() ? "" : (dir / c.expected).string());
    for (const std::string& e : c.existing) {
      std::ifstream in(dir / e);
      std::string text;
      in >> text;
      EXPECT_EQ(text, "x") << e << " was touched";
    }
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace kx::acq
