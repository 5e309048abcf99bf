// Baud codes, the model table, and word 954 of the parameter file.
#include "devicemanager/baud/baud_rate.h"

#include <cstddef>

#include "common/parameter_block.h"
#include "common/parameter_file/parameter_patch.h"
#include "platform/file.h"

namespace kx::dm {
namespace {

// Translates between rate buttons, 16-bit codes and the two bytes of the parameter file that hold
// the code. The index into BaudChoices is the common key: BaudChoiceOf finds it from a stored
// code, HighRateButtons describes the indexes from kFirstHighRate on, and BaudSelection::select
// turns it back into a code. BaudParameterFile supplies the path that ReadBaudCode and
// WriteBaudCode work on.
constexpr std::uint32_t kBaudOffset = offsetof(ParameterBlock, baudCode);
// Stops the build if a change to ParameterBlock moves the field, since the patch below is written
// at this offset.
static_assert(kBaudOffset == 954);

}  // namespace

const std::array<BaudChoice, kBaudChoices>& BaudChoices() {
  // The order is the button order, so it must not change alone. 115200 exceeds the 16-bit maximum
  // of 65535, hence a code in its place.
  static const std::array<BaudChoice, kBaudChoices> choices = {{{"4800", 4800},
                                                                {"9600", 9600},
                                                                {"19200", 19200},
                                                                {"38400", 38400},
                                                                {"57600", 57600},
                                                                {"115200", 0xFFFF},
                                                                {"230400", 0xFFFE},
                                                                {"460800", 0xFFFD},
                                                                {"921600", 0xFFFC}}};
  return choices;
}

std::optional<std::size_t> BaudChoiceOf(std::uint16_t code) {
  for (std::size_t i = 0; i < kBaudChoices; ++i)
    if (BaudChoices()[i].code == code) return i;
  return std::nullopt;
}

std::optional<std::array<bool, 3>> HighRateButtons(int modelCode) {
  switch (modelCode) {
    case 4320: case 4070: case 4190: case 4470: case 913: case 915: case 918: case 919:
      // All false means a known model without high rates; nullopt below means an unknown model,
      // which the dialog reports.
      return std::array<bool, 3>{false, false, false};
    case 4180: case 4181: case 4360: case 4361:
      return std::array<bool, 3>{true, true, false};
    default:
      return std::nullopt;
  }
}

std::string UnsupportedModelText(int modelCode) {
  return "Model " + std::to_string(modelCode) + " is not supported.";
}

std::string BaudParameterFile(const std::string& programFolder, const std::string& serialNumber) {
  const std::string folder = serialNumber.empty() ? programFolder : programFolder + "/" + serialNumber;
  const auto found = plat::FindFiles(folder + "/" + kParameterFileName);
  // Without a match the default name is used, so that a later open fails with a path to report.
  return folder + "/" + (found.empty() ? std::string(kParameterFileName) : found.front().name);
}

std::optional<std::uint16_t> ReadBaudCode(const std::string& path, ParameterFileError* error) {
  auto file = ParameterFile::load(path, error);
  if (!file) return std::nullopt;
  const std::uint16_t code = file->block().baudCode;
  return code;
}

ParameterFileError WriteBaudCode(const std::string& path, std::uint16_t code) {
  // Low byte first: 57600 is 0xE100, so 0x00 goes to offset 954 and 0xE1 to 955.
  return writeParameterPatches(
      path, {{kBaudOffset, {static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)}}});
}

std::string ParameterFileErrorText(ParameterFileError error, const std::string& path) {
  switch (error) {
    case ParameterFileError::none: return "";
    case ParameterFileError::cannotOpen: return "Cannot open " + path + ".";
    case ParameterFileError::cannotWrite: return "Cannot write " + path + ".";
    case ParameterFileError::cannotClose: return "Cannot close " + path + ".";
    case ParameterFileError::cannotSeek: return "Cannot seek " + path + ".";
    // Every remaining error value is worded as a read failure.
    default: return "Cannot read " + path + ".";
  }
}

void BaudSelection::select(std::size_t index) {
  // An index out of range keeps the earlier choice. Button and code are otherwise set together,
  // and as no code in the table is 0, writable() then holds.
  if (index >= kBaudChoices) return;
  button = index;
  chosen = BaudChoices()[index].code;
}

}  // namespace kx::dm
