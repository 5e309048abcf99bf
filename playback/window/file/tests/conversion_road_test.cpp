// Opening a file of neither known layout: the conversion dialog asks for the input format and an
// output name; format 0 reads the file as an older-layout file (or refuses it as too short or as
// a memory-card recording), any other format runs the converter stand-in and opens its output
// (never an older file of the output's name when the converter writes nothing), and a converter
// that cannot be started is reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/folders.h"
#include "playback/export/file_name_dialog.h"
#include "playback/window/file/open_data_file.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"

namespace kx::pb::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An older header of three channels and 100 scans whose channel 1 has no input range: not one
// the older layout knows, so the file goes to the conversion dialog.
std::string UnsetRangeFile() {
  std::string b = OlderHeaderBytes(3, {}, RampSamples(3, 100));
  PutLe<std::uint16_t>(b, 2, 20);  // 300 samples per second
  PutLe<std::int16_t>(b, 1124 + 2, 0);
  return b;
}

class ConversionRoad : public WindowRig {
 protected:
  void SetUp() override {
    WindowRig::SetUp();
    WriteParameterFile();
    WriteFixture("STEP.KVR", StepFixture());
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
    output = fs::absolute("OUT.KVR").string();
  }
  void TearDown() override {
    ::unsetenv("KX_CONVERT_LOG");
    WindowRig::TearDown();
  }

  // Answers the next conversion dialog with list entry `format` and the output name.
  void AnswerDialog(int format) {
    host.answerFileDialogWith([this, format](const ui::FileDialogRequest& r) {
      ui::SendDlgItemMessage(r.hookDialog, kConversionFormats, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(format), 0);
      return ui::FileDialogResult{true, output, 2};
    });
  }

  int Open(const std::string& bytes) {
    WriteBytes("ODD.DAT", bytes);
    CloseDataFile(p());
    return OpenDataFile(p(), "ODD.DAT");
  }

  std::uint8_t RememberedFormat() const { return static_cast<std::uint8_t>(ReadAll("DIZERARO.BIN").at(934)); }

  std::string output;
};

TEST_F(ConversionRoad, FormatZeroReadsTheFileAsAnOlderFile) {
  AnswerDialog(0);
  ASSERT_EQ(Open(UnsetRangeFile()), 0) << LastBox();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  const ui::FileDialogRequest& request = host.fileDialogs().front().request;
  EXPECT_EQ(request.title, "Convert Output Open");
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[1].first, "Converted Files (*.KVR)");
  EXPECT_FALSE(p().file.newHeader);
  EXPECT_EQ(p().file.N, 3u);
  EXPECT_EQ(p().file.totalScans(), 100u);
  EXPECT_EQ(p().currentName, fs::absolute("ODD.DAT").string());
  // The unset range counts as 5000 millivolts: 5 V / 8192 per count without a gain text.
  EXPECT_DOUBLE_EQ(p().records()[1].calSlope, 5.0 / 8192);
  EXPECT_DOUBLE_EQ(p().records()[0].calSlope, 10.0 / 8192);
  EXPECT_FALSE(fs::exists(output)) << "format 0 writes nothing";
}

TEST_F(ConversionRoad, FormatZeroRefusesShortAndMemoryCardFiles) {
  std::string card = UnsetRangeFile();
  PutLe<std::uint8_t>(card, 4, 110);
  PutLe<std::uint8_t>(card, 5, 36);
  PutLe<std::uint16_t>(card, 6, 0x600);
  const struct {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"1157 bytes", UnsetRangeFile().substr(0, 1157), "File is too short to be a Firno old header file."},
      {"a file shorter than the header", std::string(100, '\x05'), "File is too short to be a Firno old header file."},
      {"a memory-card header", card, "Open Stand-alone files with KPV for SD."},
  };
  for (const auto& c : cases) {
    AnswerDialog(0);
    const std::size_t before = host.boxes().size();
    EXPECT_EQ(Open(c.bytes), -1) << c.what;
    ASSERT_EQ(host.boxes().size(), before + 1) << c.what;
    EXPECT_EQ(LastBox(), c.message) << c.what;
    EXPECT_FALSE(p().fileOpen) << c.what;
  }
}

TEST_F(ConversionRoad, AnotherFormatRunsTheConverterAndOpensItsOutput) {
  const std::string log = fs::absolute("convert.log").string();
  ::setenv("KX_CONVERT_LOG", log.c_str(), 1);
  AnswerDialog(3);
  ASSERT_EQ(Open(UnsetRangeFile()), 0) << LastBox();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  EXPECT_EQ(ReadAll(log), plat::ProgramFolder() + "CONVERT.EXE\n-q\n3\n" + fs::absolute("ODD.DAT").string() + "\n" +
                              output + "\n");
  EXPECT_EQ(p().currentName, output);
  EXPECT_TRUE(p().file.newHeader);
  EXPECT_EQ(p().file.N, 1u);
  EXPECT_EQ(p().file.totalScans(), UnsetRangeFile().size() / 2);
  EXPECT_EQ(p().file.annotationBytes(), 1u) << "a finished recording's trailer: one annotation for its channel";
  EXPECT_EQ(RememberedFormat(), 3u);
  EXPECT_FALSE(ui::IsIconic(window)) << "the window is back after the wait";
}

// The user agreed to replace an existing output. A converter that then writes nothing must not
// leave the older file to be opened as what it converted.
TEST_F(ConversionRoad, AConverterThatWritesNothingLeavesNoOlderOutputOpenedInItsPlace) {
  WriteFixture("OUT.KVR", StepFixture());  // a recording of its own under the output's name
  host.answerBox(ui::IDYES);  // "File already exists! Do you want to destroy?"
  host.answerFileDialogWith([this](const ui::FileDialogRequest& r) {
    ui::SendDlgItemMessage(r.hookDialog, kConversionFormats, ui::LB_SETCURSEL, 3, 0);
    WriteBytes("ODD.DAT", "x");  // the input has gone to one byte: the converter writes nothing
    return ui::FileDialogResult{true, output, 2};
  });
  EXPECT_NE(Open(UnsetRangeFile()), 0);
  EXPECT_FALSE(p().fileOpen && p().currentName == output) << "the older OUT.KVR was opened as the converted file";
  EXPECT_FALSE(fs::exists(output));
  EXPECT_EQ(LastBox(), "Cannot open " + output + ".");
}

TEST_F(ConversionRoad, TheDialogRefusesTheInputAsOutputAndCancelRefusesTheFile) {
  // The input itself as the output is refused in the dialog; the user then cancels.
  host.answerFileDialogWith([](const ui::FileDialogRequest& r) {
    ui::SendDlgItemMessage(r.hookDialog, kConversionFormats, ui::LB_SETCURSEL, 2, 0);
    return ui::FileDialogResult{true, fs::absolute("ODD.DAT").string(), 2};
  });
  host.answerFileDialog("");
  EXPECT_EQ(Open(UnsetRangeFile()), -1);
  EXPECT_EQ(LastBox(), "File same as input! Name must be reentered.");
  EXPECT_FALSE(p().fileOpen);
}

TEST_F(ConversionRoad, DecliningTheOfferForACardHeaderNamesItACardRecording) {
  std::string card = UnsetRangeFile();
  PutLe<std::uint8_t>(card, 4, 110);
  PutLe<std::uint8_t>(card, 5, 36);
  PutLe<std::uint16_t>(card, 6, 0x600);
  host.answerFileDialog("");
  EXPECT_EQ(Open(card), -1);
  EXPECT_EQ(LastBox(), "Open Stand-alone files with KPV for SD.");
  EXPECT_FALSE(p().fileOpen);
}

TEST_F(ConversionRoad, AConverterThatCannotStartIsReported) {
  p().converterFolder = fs::absolute("no converter").string();
  AnswerDialog(5);
  EXPECT_EQ(Open(UnsetRangeFile()), 2);
  EXPECT_EQ(LastBox(), "Cannot execute " + p().converterFolder + "/CONVERT.EXE, WinExec returned 2.");
  EXPECT_FALSE(p().fileOpen);
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace kx::pb::test
