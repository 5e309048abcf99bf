// The baud rate dialog on a parameter file: the stored rate selected, the model's high rates,
// "OK" writing only word 954 and only once a rate was chosen.
#include "devicemanager/baud/baud_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/tests/support/child_process.h"
#include "ui/host/scripted_host.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"

namespace kx::dm {
namespace {

using ui::test::Click;
using ui::test::Script;

// Runs ShowChangeBaud under a scripted host against real files in a temporary folder. A test
// writes a parameter file with a known code, queues the clicks for the dialog, runs it, and then
// checks the controls as first shown, the message boxes or the bytes on disk. The script has to be
// queued before ShowChangeBaud is called. The host's dialogs and boxes add up within a test, so
// the helpers look at the latest dialog and loops compare box counts.
class BaudDialogTest : public ::testing::Test {
 protected:
  // Drops the trailing separator, because BaudParameterFile adds its own "/" and the paths are
  // compared as text elsewhere.
  std::string program() const { return folder_.path().substr(0, folder_.path().size() - 1); }
  // The instrument's parameter file holding `code` at word 954.
  std::string parameterFile(std::uint16_t code, const std::string& serial = "00012345") {
    // An empty serial number names the temporary folder itself, which stands for the program
    // folder.
    std::filesystem::create_directories(folder_ / serial);
    auto image = kx::test::parameterFileImage(2734, 2048, kx::test::headerSizeOf(16), 65536);
    // Low byte first, the same order in which WriteBaudCode lays out the word.
    image[954] = static_cast<std::uint8_t>(code & 0xFF);
    image[955] = static_cast<std::uint8_t>(code >> 8);
    const std::string path = folder_ / (serial.empty() ? "Dizeraro.bin" : serial + "/Dizeraro.bin");
    kx::test::writeBytes(path, image);
    return path;
  }
  TMyGlobals entry(int model, const std::string& serial = "00012345") {
    TMyGlobals e;
    e.modelCode = static_cast<int16_t>(model);
    e.serialNumber = serial;
    return e;
  }
  const ui::ShownDialog& shown() const { return host_.dialogs().back(); }
  std::uint16_t stored(const std::string& path) const {
    const auto bytes = kx::test::readBytes(path);
    // The reverse of parameterFile: bytes 0x00 and 0xE1 give 0xE100, which is 57600.
    return static_cast<std::uint16_t>(bytes[954] | bytes[955] << 8);
  }

  ui::ScriptedHost host_;
  kxtest::TempFolder folder_;
};

// Opening alone makes the selection: 0xFFFE is index 6, so OK is enabled without a click and
// writes the same two bytes again.
TEST_F(BaudDialogTest, StoredRateIsSelectedAndWrittenBackUnchanged) {
  const std::string path = parameterFile(0xFFFE);
  const auto before = kx::test::readBytes(path);
  BaudSelection selection;
  host_.scriptDialog(Script(kChangeBaudTemplate, {"OK"}));
  ShowChangeBaud(0, entry(4180), program(), selection);
  EXPECT_EQ(shown().initial.at(kBaudButton + 6).check, ui::BST_CHECKED);
  EXPECT_EQ(kx::test::readBytes(path), before);
  EXPECT_EQ(selection.chosen, 0xFFFE);
}

TEST_F(BaudDialogTest, HighRatesByModel) {
  struct Case { int model; bool r230, r460; const char* box; };
  // For 902 activate returns before it touches the high-rate buttons, so all three stay enabled as
  // the template made them, and one box appears.
  for (const Case& c : {Case{913, false, false, ""}, Case{4181, true, true, ""},
                        Case{902, true, true, "Model 902 is not supported."}}) {
    SCOPED_TRACE(c.model);
    parameterFile(9600);
    BaudSelection selection;
    // The host is shared by all three cases, so only the boxes added by this run are counted.
    const std::size_t boxes = host_.boxes().size();
    host_.scriptDialog(Script(kChangeBaudTemplate, {"Cancel"}));
    ShowChangeBaud(0, entry(c.model), program(), selection);
    EXPECT_EQ(shown().initial.at(kBaudButton + 6).enabled, c.r230);
    EXPECT_EQ(shown().initial.at(kBaudButton + 7).enabled, c.r460);
    // 921600 is disabled for both supported models here and stays enabled only for the unsupported
    // one.
    EXPECT_EQ(shown().initial.at(kBaudButton + 8).enabled, std::string(c.box).empty() ? false : true);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(shown().initial.at(kBaudButton + i).enabled);
    EXPECT_EQ(host_.boxes().size() - boxes, std::string(c.box).empty() ? 0u : 1u);
  }
}

// 0xFFFD is index 7, which model 913 does not offer. The stored rate is selected after the check
// on the kept choice, so the button is checked although it is disabled.
TEST_F(BaudDialogTest, ADisabledStoredRateIsStillSelected) {
  parameterFile(0xFFFD);
  BaudSelection selection;
  host_.scriptDialog(Script(kChangeBaudTemplate, {"Cancel"}));
  ShowChangeBaud(0, entry(913), program(), selection);
  EXPECT_EQ(shown().initial.at(kBaudButton + 7).check, ui::BST_CHECKED);
  EXPECT_FALSE(shown().initial.at(kBaudButton + 7).enabled);
}

TEST_F(BaudDialogTest, ChosenRateIsWrittenWithoutSerialNumberInTheProgramFolder) {
  const std::string path = parameterFile(9600, "");
  BaudSelection selection;
  // Index 4 is 57600, a rate below kFirstHighRate and therefore open to every model.
  host_.scriptDialog(Script(kChangeBaudTemplate, {Click(kBaudButton + 4), "OK"}));
  ShowChangeBaud(0, entry(913, ""), program(), selection);
  EXPECT_EQ(stored(path), 57600);
}

TEST_F(BaudDialogTest, NothingChosenWritesNothing) {
  const std::string path = parameterFile(1234);  // no button's code
  const auto before = kx::test::readBytes(path);
  BaudSelection selection;
  // OK is refused with nothing chosen and leaves the dialog open, so the script needs Cancel to
  // end it.
  host_.scriptDialog(Script(kChangeBaudTemplate, {"OK", "Cancel"}));
  ShowChangeBaud(0, entry(913), program(), selection);
  EXPECT_FALSE(shown().initial.at(ui::IDOK).enabled);
  EXPECT_EQ(kx::test::readBytes(path), before);
}

// The chosen rate outlives the dialog, so a rate chosen for one instrument meets the next one.
// OK on an instrument whose stored word names no rate must not store a rate its model does not
// offer (it could not be opened at it); a rate the model offers is kept as chosen.
TEST_F(BaudDialogTest, RateChosenForAnotherInstrumentIsKeptOnlyWhenThisModelOffersIt) {
  struct Case { int firstModel; int button; int nextModel; std::uint16_t stored; };
  // Index 7 (460800) and index 6 (230400) are dropped for 913 and 919, so 1234 stays in the file.
  // 4360 offers index 7, so 0xFFFD is stored; index 4 is no high rate and carries over to 913 as
  // 57600.
  for (const Case& c : {Case{4180, 7, 913, 1234}, Case{4361, 6, 919, 1234},
                        Case{4180, 7, 4360, 0xFFFD}, Case{4180, 4, 913, 57600}}) {
    SCOPED_TRACE(std::to_string(c.firstModel) + " -> " + std::to_string(c.nextModel));
    parameterFile(9600, "0000000A");
    // 1234 is no button's code, so reading the second file cannot replace the kept choice and hide
    // what is tested.
    const std::string next = parameterFile(1234, "0000000B");
    BaudSelection selection;
    host_.scriptDialog(Script(kChangeBaudTemplate, {Click(kBaudButton + c.button), "OK"}));
    ShowChangeBaud(0, entry(c.firstModel, "0000000A"), program(), selection);
    // Cancel closes the dialog in the cases where the choice was dropped and OK does nothing.
    host_.scriptDialog(Script(kChangeBaudTemplate, {"OK", "Cancel"}));
    ShowChangeBaud(0, entry(c.nextModel, "0000000B"), program(), selection);
    EXPECT_EQ(stored(next), c.stored);
  }
}

// No file is created for this serial number, so BaudParameterFile falls back to the default name
// and the load fails to open it.
TEST_F(BaudDialogTest, MissingParameterFileIsReported) {
  BaudSelection selection;
  host_.scriptDialog(Script(kChangeBaudTemplate, {"Cancel"}));
  ShowChangeBaud(0, entry(913, "00077777"), program(), selection);
  ASSERT_EQ(host_.boxes().size(), 1u);
  // rfind with position 0 matches only at the start, so this tests the prefix and leaves the path
  // open.
  EXPECT_EQ(host_.boxes()[0].request.text.rfind("Cannot open ", 0), 0u);
}

}  // namespace
}  // namespace kx::dm
