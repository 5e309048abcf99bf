// A document saved over its file by a program that is killed part-way (in the middle of writing,
// or with the new contents written and not yet in place): the next start opens the file the
// user had, whole, and once it has opened it nothing is left beside the file. An open that comes
// while a live save waits to put its copy in place leaves that save alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "addons/framework/doc_view.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"

namespace addons {
namespace {

namespace fs = std::filesystem;

class Template : public Document {
 public:
  std::string text;
  bool Load(const std::vector<std::uint8_t>& bytes) override {
    text.assign(bytes.begin(), bytes.end());
    return true;
  }
  std::vector<std::uint8_t> Save() const override { return {text.begin(), text.end()}; }
};

const std::string kOld = "limits 1 2 3 4\r\nchannels 0 1\r\n";
const std::string kNew(4000, 'N');

using kxtest::SaveStop;

// Child: saves kNew over args[0], stopped as args[1] says; markers in the folder args[2].
int saveStopped(const std::vector<std::string>& args) {
  kxtest::stopSaveAt(static_cast<SaveStop>(std::stoi(args.at(1))), kNew.size(), args.at(2));
  Template document;
  document.text = kNew;
  return document.SaveFile(args.at(0)) ? 0 : 1;
}

const bool kRoles = kxtest::runChildRoleIfRequested({{"save-document", saveStopped}});

std::string Opened(const std::string& path) {
  Template document;
  return document.OpenFile(path) ? document.text : "not opened";
}

class StoppedDocumentSave : public ::testing::TestWithParam<SaveStop> {};

TEST_P(StoppedDocumentSave, TheNextOpenFindsTheOldOrTheNewFileWholeAndNothingBeside) {
  (void)kRoles;
  const SaveStop stop = GetParam();
  kxtest::TempFolder folder;
  const std::string kept = folder / "kept";
  fs::create_directories(kept);
  const std::string path = kept + "/bench.kxy";
  {
    Template document;
    document.text = kOld;
    ASSERT_TRUE(document.SaveFile(path));
  }
  const plat::ProcessRef saver =
      kxtest::startChild("save-document", {path, std::to_string(static_cast<int>(stop)), folder.path()});
  ASSERT_NO_FATAL_FAILURE(kxtest::awaitSaveStop(saver, stop, folder.path()));

  EXPECT_EQ(Opened(path), kOld);
  if (stop == SaveStop::heldBeforeRename) {
    EXPECT_EQ(kxtest::releaseHeldSave(saver, folder.path()), 0u) << "the live save was refused";
    EXPECT_EQ(Opened(path), kNew);
  }
  EXPECT_EQ(kxtest::folderEntries(kept), std::vector<std::string>{"bench.kxy"});
}

std::string StopName(const ::testing::TestParamInfo<SaveStop>& info) { return kxtest::saveStopName(info.param); }

INSTANTIATE_TEST_SUITE_P(Stops, StoppedDocumentSave,
                         ::testing::Values(SaveStop::killedWhileWriting, SaveStop::killedBeforeRename, SaveStop::heldBeforeRename),
                         StopName);

}  // namespace
}  // namespace addons
