// The acquisition program started after a program was killed in the middle of saving the files it
// reads at start: Save Default Setup's rewrite of the parameter file and a rewrite of the suite
// INI file, each killed with its new contents written beside the file and not yet in place. The
// program starts without a message on the set-up and the add-on list the user had, and once it
// runs nothing is left beside either file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/tests/support/running_acquisition.h"
#include "common/parameter_file/parameter_patch.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/ini_file.h"
#include "platform/tests/support/child_process.h"

namespace kx::acq {
namespace {

namespace fs = std::filesystem;
using kxtest::SaveStop;

constexpr char kProfile[] = "ZODAROZ.INI";
constexpr char kKilledTool[] = "/opt/tools/KILLED";

// Child: rewrites args[1] (the parameter file, as Save Default Setup does: several fields at
// once, or the suite INI file's add-on list) and is held before its rename, markers in args[2].
int saveHeld(const std::vector<std::string>& args) {
  kxtest::stopSaveAt(SaveStop::killedBeforeRename, 0, args.at(2));
  if (args.at(0) == "parameter file")
    return writeParameterPatches(args.at(1), {{936, {0x77, 0}}, {946, {0x34, 0x12}}}) == ParameterFileError::none ? 0 : 1;
  return plat::WritePrivateProfileString("Tools", "F1", kKilledTool, args.at(1).c_str()) ? 0 : 1;
}

const bool kRoles = kxtest::runChildRoleIfRequested({{"save-held", saveHeld}});

std::string ToolOne(const std::string& profile) {
  char value[256] = {};
  plat::GetPrivateProfileString("Tools", "F1", "", value, sizeof value, profile.c_str());
  return value;
}

TEST(KilledSaveRestart, TheProgramStartsOnTheOldFilesAndLeavesNothingBesideThem) {
  (void)kRoles;
  kxtest::TempFolder work;
  test::RunningAcquisition p(35, work.path());
  ASSERT_TRUE(p.ready());
  const std::string setup = work / "DIZERARO.BIN";
  const std::string profile = p.configFolder() + kProfile;
  fs::create_directories(p.configFolder());
  kx::test::writeBytes(setup, p.parameterFile());
  ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "F1", "/opt/tools/KEPT", profile.c_str()));

  for (const auto& [file, path] : {std::pair<std::string, std::string>{"parameter file", setup}, {"profile", profile}}) {
    SCOPED_TRACE(file);
    const std::string markers = work / (std::string(file == "profile" ? "p" : "s") + "-");
    const plat::ProcessRef saver = kxtest::startChild("save-held", {file, path, markers});
    ASSERT_NO_FATAL_FAILURE(kxtest::awaitSaveStop(saver, SaveStop::killedBeforeRename, markers));
    ASSERT_TRUE(fs::exists(path + ".new")) << "the killed save left its copy";
  }

  ASSERT_NO_FATAL_FAILURE(p.start());
  // Looked at before this test reads either file itself.
  const std::vector<std::string> left = kxtest::folderEntries(p.configFolder());
  EXPECT_EQ(std::count(left.begin(), left.end(), std::string(kProfile) + ".new"), 0) << "beside the suite INI file";
  EXPECT_FALSE(fs::exists(setup + ".new")) << "beside the parameter file";
  EXPECT_EQ(p.boxes(), "");
  EXPECT_EQ(kx::test::readBytes(setup), p.parameterFile()) << "the set-up as it was before the killed save";
  EXPECT_EQ(ToolOne(profile), "/opt/tools/KEPT");
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

}  // namespace
}  // namespace kx::acq
