// Save Default Setup on a whole running program: what the user set through the menus and the
// preference dialogs is in the parameter file afterwards, and a program started on that file
// shows it again, so that saving once more writes the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "acquisition/display/display_geometry.h"
#include "acquisition/display_dialogs/preference_dialogs.h"
#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/dialog_answers.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "common/palette_dialog/palette_dialog.h"
#include "common/parameter_block.h"

namespace kx::acq {
namespace {

using test::RunningAcquisition;
using ui::test::Click;
using ui::test::Type;

// One program object is started twice on the same work folder, and the test compares three copies
// of the parameter file: as given to the first start, as saved by it, and as saved by the second.
// Dialog answers are scripted before the first start and used up by the commands sent afterwards.
// Files are read back only after the program has exited, and sizes are asserted before bytes at
// fixed offsets are used.
constexpr std::size_t kImage = 2048;  // the default header image in the 16-channel parameter file

// A file that cannot be opened gives an empty vector, which the callers' size assertions then
// catch.
std::vector<std::uint8_t> FileOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copying the two bytes allows any offset, aligned or not. There is no bounds check: at + 2 must
// not exceed the size.
std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, bytes.data() + at, 2);
  return v;
}

std::string Integer(const char* box, const char* value) {
  return test::Answer(box, {Type(kIntegerEdit, value), Click(ui::IDOK)});
}

TEST(DefaultSetup, WhatTheUserSetIsSavedAndComesBackAtTheNextStart) {
  kxtest::TempFolder work;
  RunningAcquisition p(21, work.path());
  ASSERT_TRUE(p.ready());
  // Exit on Full: the window's place is saved too.
  p.setAcquisitionFlags(static_cast<std::uint16_t>(Word(p.parameterFile(), 956) | AcquisitionFlag::exitOnFull));
  // Copied after the flag is set, so the comparisons below see only what the commands changed.
  const std::vector<std::uint8_t> shipped = p.parameterFile();
  ASSERT_NO_FATAL_FAILURE(p.start(test::Answers({Integer("SCRINTBOX", "50"), Integer("MXNSCRBOX", "7"),
                                                Integer("SKIPFACTBOX", "3"), Integer("GRIDSPACINGBOX", "30"),
                                                test::Answer("RMSWINDOWBOX", {Type(kWindowEdit, "100"), Click(ui::IDOK)}),
                                                test::Answer("FORMATBOX", {Type(kFormatCountEdit, "4"), Click(ui::IDOK)}),
                                                test::Answer("PALETTEBOX", {Click(PaletteColourButton(0, 3))}),
                                                test::Answer("PALETTEBOX", {Click(ui::IDOK)})})));
  // Save comes last so that it takes in every earlier change. Waiting for idle after each command
  // keeps one dialog from overlapping the next.
  for (ui::UINT command : {kCmdUpdateInterval, kCmdScrollLimit, kCmdSkipFactor, kCmdGridSpacing, kCmdBeepOnGap,
                           kCmdFastScroll, kCmdCompressionDouble, kCmdRmsWindowSize, kUserFormatCommand, kCmdUserPalette,
                           kCmdGrids, kCmdDataDisplay, kCmdBroadcastSync, kCmdAllowRelativeCalibration,
                           kCmdSaveDefaultSetup}) {
    p.command(command);
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  }
  ASSERT_NO_FATAL_FAILURE(p.exit());
  const std::vector<std::uint8_t> saved = FileOf(work / "DIZERARO.BIN");
  ASSERT_EQ(saved.size(), shipped.size());
  EXPECT_EQ(p.boxes(), "");
  EXPECT_EQ(Word(saved, 936), 50);
  EXPECT_EQ(Word(saved, 938), 7);
  EXPECT_EQ(Word(saved, 940), 3);
  // Each option's command is sent once and flips its bit, so the XOR holds whichever way the bit
  // was shipped, and the byte's other bits must stay as they were.
  EXPECT_EQ(saved[944], shipped[944] ^ (AcquisitionOption::beepOnGap | AcquisitionOption::fastScroll));
  // The spacing sits in the upper six bits: 30 is stored as 30 << 2 = 120, and the low two bits
  // are ignored here.
  EXPECT_EQ(saved[kImage + 25] >> 2, 30);
  EXPECT_EQ(Word(saved, 958), 100) << "the RMS window";
  // The low four bits pick one of sixteen two-byte entries: index 5 gives 798 + 10 = 808.
  const std::size_t palette = 798 + 2 * (saved[kImage + 67] & 15u);
  EXPECT_EQ(Word(saved, palette) & 0x0F, 3) << "the background chosen in the user palette";
  for (int n = 0; n < 16; ++n) std::printf("%d: %04x %04x\n", n, Word(shipped, 798 + 2 * n), Word(saved, 798 + 2 * n));
  std::printf("record: %s\n", test::ReadText(p.boxRecord()).c_str());
  std::printf("palette byte %02x -> %02x\n", shipped[kImage + 67], saved[kImage + 67]);
  EXPECT_EQ(Word(saved, 956), Word(shipped, 956) ^ (AcquisitionFlag::broadcastSync | AcquisitionFlag::allowRelativeCalibration));
  for (std::size_t at : {kImage + 26, kImage + 44}) {
    SCOPED_TRACE(at);
    EXPECT_NE(saved[at], shipped[at]) << "the format, the compression";
  }

  // The next start takes the saved file as it is; saved again unchanged, nothing moves.
  p.parameterFile() = saved;
  ASSERT_NO_FATAL_FAILURE(p.start());
  const std::string shown = p.publishedHeader();
  // Guards the reads at 25 and 44 to 47 below; these offsets match the saved image's, counted from
  // kImage.
  ASSERT_EQ(shown.size(), 110u);
  EXPECT_EQ(static_cast<std::uint8_t>(shown[25]) >> 2, 30) << "the grid spacing shown";
  // The explicit length of 4 keeps zero bytes from cutting the string short.
  EXPECT_EQ(shown.substr(44, 4), std::string(reinterpret_cast<const char*>(&saved[kImage + 44]), 4))
      << "the compression shown";
  p.command(kCmdSaveDefaultSetup);
  ASSERT_NO_FATAL_FAILURE(p.exit());
  const std::vector<std::uint8_t> again = FileOf(work / "DIZERARO.BIN");
  ASSERT_EQ(again.size(), saved.size());
  // Comparing byte by byte reports the offset of each difference.
  for (std::size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(again[i], saved[i]) << "byte " << i << " of the parameter file";
  }
  EXPECT_EQ(p.boxes(), "");
}

}  // namespace
}  // namespace kx::acq

