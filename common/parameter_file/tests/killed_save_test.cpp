// The files every program reads at its start and rewrites whole (the parameter file when a save
// changes several fields, a profile on every change), saved by a process that is killed part-way:
// in the middle of writing, or with the new contents written and not yet renamed into place. The
// next start reads the old contents whole, and once it has read them nothing is left beside the
// file. A reader that comes while a live save waits to rename leaves that save alone: it ends
// with the new contents, and nothing beside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "common/parameter_file/parameter_file.h"
#include "common/parameter_file/parameter_patch.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// A file the programs share, the save that rewrites it and the read a program does at start.
struct SharedFile {
  const char* name;
  const char* fileName;
  std::function<void(const std::string& path)> writeOld;
  std::function<bool(const std::string& path)> saveNew;  // in the child
  std::function<std::string(const std::string& path)> readAtStart;
  std::string oldContents, newContents;  // as readAtStart shows them
  std::uint64_t newBytes;                // the size of the file the save writes
};

// The parameter file of 16 channels; Save Default Setup writes the rate divisor and the
// serial fields together.
const std::vector<std::uint8_t> kOldSetup = test::parameterFileImage(2734, 2048, test::headerSizeOf(16), 65536);
const std::vector<FilePatch> kSaveDefaultSetup = {{946, {0x34, 0x12}}, {952, {3, 'K', 0x00, 0xE1}}};

std::string Shown(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string SetupAfterSave() {
  std::vector<std::uint8_t> bytes = kOldSetup;
  for (const FilePatch& patch : kSaveDefaultSetup) std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.offset);
  return Shown(bytes);
}

// The block and annotations the program takes, and the header image it reads on.
std::string ParameterFileAtStart(const std::string& path) {
  ParameterFileError error = ParameterFileError::none;
  std::optional<ParameterFile> file = ParameterFile::load(path, &error);
  if (!file) return "refused " + std::to_string(static_cast<int>(error));
  file->close();
  return Shown(test::readBytes(path));
}

const std::string kLongLibrary(3000, 'L');

std::string ProfileAtStart(const std::string& path) {
  std::string value(4096, '\0');
  value.resize(plat::GetPrivateProfileString("Global", "DLLName", "none", value.data(), 4096, path.c_str()));
  return value;
}

const SharedFile kFiles[] = {
    {"parameter file", "DIZERARO.BIN", [](const std::string& path) { test::writeBytes(path, kOldSetup); },
     [](const std::string& path) { return writeParameterPatches(path, kSaveDefaultSetup) == ParameterFileError::none; },
     ParameterFileAtStart, Shown(kOldSetup), SetupAfterSave(), kOldSetup.size()},
    {"profile", "ZODAROZ.INI",
     [](const std::string& path) { plat::WritePrivateProfileString("Global", "DLLName", "KX104NT.DLL", path.c_str()); },
     [](const std::string& path) { return plat::WritePrivateProfileString("Global", "DLLName", kLongLibrary.c_str(), path.c_str()) != 0; },
     ProfileAtStart, "KX104NT.DLL", kLongLibrary, kLongLibrary.size() + 20},
};

using kxtest::SaveStop;

const SharedFile& FileNamed(const std::string& name) {
  for (const SharedFile& file : kFiles)
    if (name == file.name) return file;
  std::abort();
}

// Child: saves the new contents of the file named in args[0] at args[1], stopped as args[2]
// says; markers in the folder args[3].
int saveStopped(const std::vector<std::string>& args) {
  const SharedFile& file = FileNamed(args.at(0));
  kxtest::stopSaveAt(static_cast<SaveStop>(std::stoi(args.at(2))), file.newBytes, args.at(3));
  return file.saveNew(args.at(1)) ? 0 : 1;
}

const bool kRoles = kxtest::runChildRoleIfRequested({{"save-stopped", saveStopped}});

class KilledSave : public ::testing::TestWithParam<std::tuple<const SharedFile*, SaveStop>> {};

TEST_P(KilledSave, TheNextStartReadsTheOldOrTheNewFileWholeAndLeavesNothingBeside) {
  (void)kRoles;
  const auto [file, stop] = GetParam();
  kxtest::TempFolder folder;
  const std::string kept = folder / "kept";
  fs::create_directories(kept);
  const std::string path = kept + "/" + file->fileName;
  file->writeOld(path);
  ASSERT_EQ(file->readAtStart(path), file->oldContents);

  const plat::ProcessRef saver =
      kxtest::startChild("save-stopped", {file->name, path, std::to_string(static_cast<int>(stop)), folder.path()});
  ASSERT_NO_FATAL_FAILURE(kxtest::awaitSaveStop(saver, stop, folder.path()));
  // A copy stopped while it was written had no name yet; one stopped on its way to the rename
  // is left under the copy's name.
  if (stop == SaveStop::killedBeforeRename) {
    ASSERT_EQ(kxtest::folderEntries(kept), (std::vector<std::string>{std::string(file->fileName), std::string(file->fileName) + ".new"}))
        << "the stop leaves the staged copy it had named";
  } else if (stop == SaveStop::killedWhileWriting) {
    ASSERT_EQ(kxtest::folderEntries(kept), std::vector<std::string>{file->fileName}) << "a copy left while it was written";
  }

  // The next start; with a save held, a start while it waits to rename.
  EXPECT_EQ(file->readAtStart(path), file->oldContents);
  if (stop == SaveStop::heldBeforeRename) {
    EXPECT_EQ(kxtest::releaseHeldSave(saver, folder.path()), 0u) << "the live save was refused";
    EXPECT_EQ(file->readAtStart(path), file->newContents);
  }
  EXPECT_EQ(kxtest::folderEntries(kept), std::vector<std::string>{file->fileName});
}

std::string CaseName(const ::testing::TestParamInfo<KilledSave::ParamType>& info) {
  std::string name = std::get<0>(info.param)->name;
  std::erase(name, ' ');
  return name + "_" + kxtest::saveStopName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, KilledSave,
                         ::testing::Combine(::testing::Values(&kFiles[0], &kFiles[1]),
                                            ::testing::Values(SaveStop::killedWhileWriting, SaveStop::killedBeforeRename,
                                                              SaveStop::heldBeforeRename)),
                         CaseName);

}  // namespace
}  // namespace kx
