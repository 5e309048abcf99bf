// The "Input Files" dialog of the memory-card edition through the scripted host: one filter for
// both data extensions when the remembered one is either of them (in its case), and otherwise
// the playback program's filters with the edition's data-file filter.
#include <gtest/gtest.h>

#include "playback/card/card_edition.h"
#include "playback/export/file_name_dialog.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::card::test {
namespace {

using Filters = std::vector<std::pair<std::string, std::string>>;

class CardFileDialog : public pb::test::PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    RegisterFileDialogResources();
    RegisterCardFileDialogTexts();
    context.memory = &memory;
    context.edition = &edition;
  }
  // The filters of an Open dialog with `extension` remembered for input files.
  Filters OpenWith(const std::string& extension) {
    memory = FileDialogMemory{};
    memory.lastExtensions[0] = extension;
    host.answerFileDialog("");
    std::string name;
    EXPECT_EQ(GetDataFileName(0, "Open", kRequestOpen, FileKind::Input, name, nullptr, context), -1);
    return host.fileDialogs().back().request.filters;
  }

  CardEdition edition;
  FileDialogMemory memory;
  FileNameContext context;
};

TEST_F(CardFileDialog, InputFilesOfferBothDataExtensionsInOneFilter) {
  const std::pair<std::string, std::string> all{"All Files (*.*)", "*.*"};
  EXPECT_EQ(OpenWith("KVR"), (Filters{all, {"Input Files (*.KVR;*.KVD)", "*.KVR;*.KVD"}}));
  EXPECT_EQ(OpenWith("KVD"), (Filters{all, {"Input Files (*.KVD;*.KVR)", "*.KVD;*.KVR"}}));
  EXPECT_EQ(OpenWith("kvd"), (Filters{all, {"Input Files (*.kvd;*.kvr)", "*.kvd;*.kvr"}}));
  EXPECT_EQ(OpenWith("DAT"), (Filters{all, {"Input Files (*.DAT)", "*.DAT"},
                                      {"Kivrel Files (*.KVD;*.KVR)", "*.KVD;*.KVR"}}));
}

}  // namespace
}  // namespace kx::pb::card::test
