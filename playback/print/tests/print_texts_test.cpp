// Printer error texts, the hard copy's unit field and scale texts, and the print options dialog's decisions.
#include <gtest/gtest.h>

#include "playback/print/hard_copy_text.h"
#include "playback/print/print_options.h"
#include "playback/print/printer_errors.h"

namespace kx::pb {
namespace {

// The codes 95 and 106 lie just outside the known range and must fall through to the general text.
// The second argument is 13 in each case, yet it appears only in the text for code 99.
TEST(PrinterErrorText, EveryCodeHasItsText) {
  const std::pair<int, const char*> cases[] = {
      {96, "Error locking memory!"},
      {97, "No printer has been successfully set up."},
      {98, "StretchDIBits() failed!"},
      {99, "Printer: StartDoc failed! Code = 13."},
      {100, "Printer: SetAbortProc failed!"},
      {101, "Printer: NEXTBAND failed!"},
      {102, "Printer: NEWFRAME failed!"},
      {103, "Printer: EndDoc failed!"},
      {104, "Invalid Handle"},
      {105, "Not enough memory to print window this large."},
      {95, "Undefined Error!"},
      {106, "Undefined Error!"},
      {-1, "Undefined Error!"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(PrinterErrorText(code, 13), text) << code;
}

// Printing to a file, a document that cannot be started names the file and the reason.
TEST(PrinterErrorText, AFileThatCannotBeWrittenIsNamedWithTheReason) {
  // The reason is the system's own text for the error number in the second argument: 21 is a
  // directory, 2 a missing path.
  EXPECT_EQ(PrinterErrorText(99, 21, "/home/kx"),
            "Printer: StartDoc failed! Code = 21.\nCannot write /home/kx (Is a directory).");
  EXPECT_EQ(PrinterErrorText(99, 2, "/gone/RUN.pdf"),
            "Printer: StartDoc failed! Code = 2.\nCannot write /gone/RUN.pdf (No such file or directory).");
  // A file name given along with another code is left out, since only a failed start of the
  // document adds the second line.
  EXPECT_EQ(PrinterErrorText(102, 2, "/gone/RUN.pdf"), "Printer: NEWFRAME failed!");
}

// The strip shows 8192 / |scale| counts on either side of its baseline. In "limits" that is 4096
// counts, or 5 units, around 5.000; in "long" it is 8192 x 0.0001 = 0.8192 around 123456. The
// texts are padded to 13, 9 and 12 characters, so the eleven characters of 123456.0000 outgrow the
// middle column and get one blank.
TEST(HardCopyScales, StripValuesInTheColumnsOfTheirHeads) {
  struct Case {
    const char* name;
    double slope, intercept;
    float scale, offset;
    const char *bottom, *baseline, *top;
  };
  const Case cases[] = {
      // 10 / 8192 units per count (3 decimals) limited to 0 .. 10.
      {"limits", 10.0 / 8192, 0, 2, -0.25f, "0.000        ", "5.000    ", "10.000      "},
      // Inverted strip: the bottom shows the larger value.
      {"inverted", 10.0 / 8192, 0, -2, -0.25f, "10.000       ", "5.000    ", "0.000       "},
      // The bottom 100000 times smaller than the top: exponent form (5 decimals for the others).
      {"tiny end", 1.0 / 16384, 0.5 + 1e-7, 1, 0, "1.000E-07    ", "0.50000  ", "1.00000     "},
      // Longer than its column: still one blank behind it.
      {"long", 1e-4, 123456.0, 1, 0, "123455.1808  ", "123456.0000 ", "123456.8192 "},
  };
  for (const Case& c : cases) {
    // The record starts from the defaults and only the four fields under test are replaced, so the
    // expected texts rest on the values in the table.
    ChannelRecord r = makeDefaultChannelRecord(1);
    r.calSlope = c.slope;
    r.calIntercept = c.intercept;
    r.displayScale = c.scale;
    r.displayOffset = c.offset;
    const HardCopyScaleTexts t = FormatHardCopyScales(r);
    EXPECT_EQ(t.bottom, c.bottom) << c.name;
    EXPECT_EQ(t.baseline, c.baseline) << c.name;
    EXPECT_EQ(t.top, c.top) << c.name;
  }
}

// The field is six characters wide. Up to five characters of a tag follow a blank and are padded,
// six take the whole field, and longer tags are cut. The tag with an embedded NUL is built with
// its length, as otherwise the characters behind the NUL would never reach the function that has
// to drop them.
TEST(HardCopyUnitField, ShortTagsSitBehindABlankInFiveCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"mV", " mV   "},
      {"", "      "},
      {"kPa/s", " kPa/s"},
      {"micron", "micron"},
      {"degreesC", "degree"},
      {std::string("V\0xx", 4), " V    "},
      {"\xE6V", " \xB5V   "},  // the OEM micro sign shown in the ANSI set
  };
  for (const auto& [tag, field] : cases) EXPECT_EQ(HardCopyUnitField(tag), field) << tag;
}

// A stored kind is shown only if it can be printed now: continuous needs the marker and falls back
// to the whole window, a selection needs one to exist and falls back to the client area.
TEST(PrintOptions, ShownKindFallsBackWithoutMarkerOrSelection) {
  struct Case { int stored; bool marker, selection; int shown; };
  const Case cases[] = {
      {kPrintContinuous, true, false, kPrintContinuous},
      {kPrintContinuous, false, true, kPrintWholeWindow},
      {kPrintSelection, true, true, kPrintSelection},
      {kPrintSelection, true, false, kPrintClientArea},
      {kPrintClientArea, false, false, kPrintClientArea},
      {kPrintWholeWindow, false, false, kPrintWholeWindow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownPrintKind(c.stored, c.marker, c.selection), c.shown) << c.stored;
    // The enabling takes the kind shown, not the stored one, so after a fallback the options match
    // the choice on the screen. Exactly one of the two option groups is enabled.
    const PrintDialogEnabling e = PrintDialogEnablings(c.shown, c.marker, c.selection);
    EXPECT_EQ(e.selection, c.selection);
    EXPECT_EQ(e.continuous, c.marker);
    EXPECT_EQ(e.continuousOptions, c.shown == kPrintContinuous);
    EXPECT_NE(e.windowOptions, e.continuousOptions);
  }
}

// Blanks around the number and leading zeros are accepted, but the rest of the text must be
// digits. A value out of range gives nothing instead of the nearest limit, so "100" does not
// become 99.
TEST(PrintOptions, ZoomFactorIsOneToNinetyNine) {
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"1", 1}, {"99", 99}, {" 7 ", 7}, {"07", 7},
      {"0", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"100", std::nullopt},
      {"-1", std::nullopt}, {"2x", std::nullopt}, {"1 2", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseZoomFactor(text), value) << "'" << text << "'";
}

}  // namespace
}  // namespace kx::pb
