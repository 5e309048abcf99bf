// The User Palette dialog on a parameter file: the number's wrap, rows taken from the palette
// shown, Apply and Cancel, and the palette word OK writes only when the colours changed.
#include "acquisition/display_dialogs/palette_dialog.h"

#include <gtest/gtest.h>

#include "acquisition/tests/support/program_rig.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/tests/support/child_process.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// Drives the palette dialog over a real parameter file in a temporary folder and checks three
// results: the shared state, the calls to the apply callback and the bytes on disk. SetUp writes
// the file, keeps a copy of its bytes and points the state at the fixture's own table, so a dialog
// run changes that table directly. Apply reaches only the callback, while OK also writes the
// palette's word if its colours changed. Comparing the whole file with the saved copy reveals any
// stray write.
class PaletteDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    path = folder / "DIZERARO.BIN";
    kx::test::writeBytes(path, kx::test::parameterFileImage(2734, 2048, kx::test::headerSizeOf(16), 65536));
    before = kx::test::readBytes(path);
    state.table = &table;
    state.number = 0;
    state.chosen = ChoiceOf(table[0]);
    state.parameterFilePath = path;
    state.apply = [this](unsigned n, const PaletteChoice& c) { applied.push_back({n, c}); };
  }
  // Rereads the file on each call and joins the two bytes with the low one first, so it sees what
  // was really stored and not the dialog's memory.
  std::uint16_t word(unsigned n) const {
    const auto b = kx::test::readBytes(path);
    return static_cast<std::uint16_t>(b[PaletteWordOffset(n)] | b[PaletteWordOffset(n) + 1] << 8);
  }
  struct Applied {
    unsigned number;
    PaletteChoice chosen;
  };
  test::MessageRig rig;
  kxtest::TempFolder folder;
  std::string path;
  std::vector<std::uint8_t> before;
  PaletteTable table = BuiltInPalettes();
  PaletteDialogState state;
  std::vector<Applied> applied;
};

TEST_F(PaletteDialog, DecrementWrapsAndOkWritesTheChangedColours) {
  // The number runs 0, 15, 0, 1, which crosses the wrap in both directions before the colours are
  // clicked. The buttons take a row and a colour, so the first row becomes 3 and the last 10.
  rig.host.scriptDialog(Script("PALETTEBOX", {Expect(kPaletteNumberEdit, "0"), Click(kPaletteDecrement),
                                             Expect(kPaletteNumberEdit, "15"), Click(kPaletteIncrement),
                                             Expect(kPaletteNumberEdit, "0"), Click(kPaletteIncrement),
                                             Expect(kPaletteNumberEdit, "1"), Click(PaletteColourButton(0, 3)),
                                             Click(PaletteColourButton(3, 10)), "OK"}));
  // Must be taken before the run, because OK changes table[1] itself.
  const PaletteChoice start = ChoiceOf(table[1]);
  EXPECT_EQ(RunPaletteDialog(0, state), 1);
  const PaletteChoice expected{3, start.grid, start.second, 10};
  EXPECT_EQ(state.number, 1u);
  EXPECT_EQ(state.chosen, expected);
  EXPECT_EQ(ChoiceOf(table[1]), expected);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(word(1), PaletteWord(expected));
  auto after = kx::test::readBytes(path);
  // Puts the two bytes of palette 1's word, at offsets 800 and 801, back to their old values, so
  // that the comparison covers the rest of the file.
  after[PaletteWordOffset(1)] = before[PaletteWordOffset(1)];
  after[PaletteWordOffset(1) + 1] = before[PaletteWordOffset(1) + 1];
  EXPECT_EQ(after, before) << "only the palette's word is written";
}

TEST_F(PaletteDialog, OkWithoutAChangeWritesNothing) {
  // Choosing another palette number is not a colour change: the number is handed back, but the
  // file stays byte for byte the same.
  rig.host.scriptDialog(Script("PALETTEBOX", {Type(kPaletteNumberEdit, "4"), "OK"}));
  EXPECT_EQ(RunPaletteDialog(0, state), 1);
  EXPECT_EQ(state.number, 4u);
  EXPECT_EQ(kx::test::readBytes(path), before);
}

TEST_F(PaletteDialog, InvalidNumberIsRefused) {
  // Both ways of taking the number, OK and Apply, must refuse it, once as out of range and once as
  // no number.
  rig.host.scriptDialog(Script("PALETTEBOX", {Type(kPaletteNumberEdit, "16"), "OK", Type(kPaletteNumberEdit, "x"),
                                             Click(kPaletteApply), "Cancel"}));
  // Cancel returns 1 here but 0 after an Apply, so the result does not tell whether OK was
  // pressed.
  EXPECT_EQ(RunPaletteDialog(0, state), 1);  // nothing applied, number unchanged
  EXPECT_EQ(rig.newTexts(), (std::vector<std::string>{"Please enter a Palette # between 0 and 15.",
                                                      "Please enter a Palette # between 0 and 15."}));
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(kx::test::readBytes(path), before);
}

TEST_F(PaletteDialog, CancelAfterApplyRestoresTheStartPalette) {
  rig.host.scriptDialog(Script("PALETTEBOX", {Type(kPaletteNumberEdit, "5"), Click(kPaletteApply), "Cancel"}));
  EXPECT_EQ(RunPaletteDialog(0, state), 0);
  // Still one call after Cancel: the old palette is put back in the state and not announced
  // through the callback, so the caller has to act on the state.
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].number, 5u);
  EXPECT_EQ(state.number, 0u);
  EXPECT_EQ(state.chosen, ChoiceOf(table[0]));
  EXPECT_EQ(kx::test::readBytes(path), before);
}

TEST_F(PaletteDialog, AWriteFailureIsReportedWithThePath) {
  // The name is never created in the folder, so opening it fails. The colour click is needed
  // because OK touches the file only after a change.
  state.parameterFilePath = folder / "missing.bin";
  rig.host.scriptDialog(Script("PALETTEBOX", {Click(PaletteColourButton(1, 2)), "OK"}));
  // A failed write is reported but does not turn the result into 0.
  EXPECT_EQ(RunPaletteDialog(0, state), 1);
  EXPECT_EQ(rig.newTexts(), (std::vector<std::string>{"Cannot open " + state.parameterFilePath + "."}));
}

}  // namespace
}  // namespace kx::acq
