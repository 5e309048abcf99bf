// Baud codes and buttons, the model table, and word 954 of a parameter file read and written
// in place.
#include "devicemanager/baud/baud_rate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/tests/support/child_process.h"

namespace kx::dm {
namespace {

// Checks the rate table, the model table and the file access without a dialog. The first tests
// need no files and compare the lookups with values written out here, so a changed table entry
// shows up. The later ones write a parameter file through ParameterFolder, then follow the path
// from BaudParameterFile to ReadBaudCode and WriteBaudCode and compare bytes.
TEST(BaudRate, EveryCodeSelectsItsButtonAndBack) {
  const std::uint16_t codes[] = {4800, 9600, 19200, 38400, 57600, 0xFFFF, 0xFFFE, 0xFFFD, 0xFFFC};
  for (std::size_t i = 0; i < kBaudChoices; ++i) {
    SCOPED_TRACE(BaudChoices()[i].caption);
    EXPECT_EQ(BaudChoices()[i].code, codes[i]);
    EXPECT_EQ(BaudChoiceOf(codes[i]), i);
    BaudSelection selection;
    selection.select(i);
    EXPECT_EQ(selection.chosen, codes[i]);
  }
  // 115200 cut to 16 bits is 49664, which must not pass for the 115200 button; 0xFFFB lies just
  // below the lowest high-rate code, 0xFFFC.
  for (std::uint16_t other : {0, 1, 2400, 115200 & 0xFFFF, 0xFFFB}) EXPECT_FALSE(BaudChoiceOf(other).has_value());
}

TEST(BaudRate, HighRatesByModel) {
  struct Case { int model; std::optional<std::array<bool, 3>> enables; };
  const std::array<bool, 3> none{false, false, false}, two{true, true, false};
  // The empty braces stand for nullopt, which must stay distinct from three disabled buttons.
  for (const Case& c : {Case{913, none}, Case{915, none}, Case{918, none}, Case{919, none}, Case{4320, none},
                        Case{4070, none}, Case{4190, none}, Case{4470, none}, Case{4180, two}, Case{4181, two},
                        Case{4360, two}, Case{4361, two}, Case{902, {}}, Case{0, {}}}) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(HighRateButtons(c.model), c.enables);
  }
  EXPECT_EQ(UnsupportedModelText(902), "Model 902 is not supported.");
}

TEST(BaudRate, NothingChosenIsNothingToWrite) {
  BaudSelection selection;
  EXPECT_FALSE(selection.writable());
  // Index 9 is one past the last button; select ignores it and the code stays 0.
  selection.select(kBaudChoices);
  EXPECT_FALSE(selection.writable());
  selection.select(6);
  EXPECT_TRUE(selection.writable());
  EXPECT_EQ(selection.chosen, 0xFFFE);
}

// Writes parameter files with a given code into a temporary folder; an empty sub puts the file in
// the folder itself.
struct ParameterFolder {
  kxtest::TempFolder folder;
  std::string write(const std::string& sub, const std::string& name, std::uint16_t code) {
    std::filesystem::create_directories(folder / sub);
    auto image = kx::test::parameterFileImage(2734, 2048, kx::test::headerSizeOf(16), 65536);
    image[954] = static_cast<std::uint8_t>(code & 0xFF);
    image[955] = static_cast<std::uint8_t>(code >> 8);
    const std::string path = folder / (sub.empty() ? name : sub + "/" + name);
    kx::test::writeBytes(path, image);
    return path;
  }
};

TEST(BaudRate, WordAt954IsReadAndWrittenAlone) {
  ParameterFolder f;
  const std::string path = f.write("00012345", "Dizeraro.bin", 0xFFFE);
  // The mixed-case name on disk comes back unchanged, since the path is built from the file found.
  EXPECT_EQ(BaudParameterFile(f.folder.path().substr(0, f.folder.path().size() - 1), "00012345"), path);
  ParameterFileError error = ParameterFileError::none;
  EXPECT_EQ(ReadBaudCode(path, &error), 0xFFFE);
  const auto before = kx::test::readBytes(path);
  EXPECT_EQ(WriteBaudCode(path, 0xFFFD), ParameterFileError::none);
  auto after = kx::test::readBytes(path);
  EXPECT_EQ(after[954], 0xFD);
  EXPECT_EQ(after[955], 0xFF);
  // From 0xFFFE to 0xFFFD only the low byte differs, so putting back byte 954 must restore the
  // whole image.
  after[954] = before[954];
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadBaudCode(path, &error), 0xFFFD);
}

TEST(BaudRate, WithoutSerialNumberTheProgramFolderHoldsTheFile) {
  ParameterFolder f;
  const std::string path = f.write("", "DIZERARO.BIN", 9600);
  const std::string program = f.folder.path().substr(0, f.folder.path().size() - 1);
  EXPECT_EQ(BaudParameterFile(program, ""), path);
  // This folder does not exist, so the path ends in the default name.
  EXPECT_EQ(BaudParameterFile(program, "00099999"), program + "/00099999/DIZERARO.BIN");
  ParameterFileError error = ParameterFileError::none;
  EXPECT_FALSE(ReadBaudCode(program + "/00099999/DIZERARO.BIN", &error).has_value());
  EXPECT_EQ(error, ParameterFileError::cannotOpen);
  EXPECT_EQ(ParameterFileErrorText(error, "/x/DIZERARO.BIN"), "Cannot open /x/DIZERARO.BIN.");
  // Writing must fail as well when there is no file to patch.
  EXPECT_NE(WriteBaudCode(program + "/00099999/DIZERARO.BIN", 9600), ParameterFileError::none);
}

}  // namespace
}  // namespace kx::dm
