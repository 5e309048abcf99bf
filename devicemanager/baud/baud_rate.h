// The baud rate at which the acquisition program opens a serial instrument: the 16-bit code at
// offset 954 of the instrument's parameter file (ParameterBlock::baudCode). Rates up to 57600
// are stored as themselves; the higher ones as codes counted down from 0xFFFF:
//   button  caption   code            button  caption   code
//   1       4800      4800            6       115200    0xFFFF
//   2       9600      9600            7       230400    0xFFFE
//   3       19200     19200           8       460800    0xFFFD
//   4       38400     38400           9       921600    0xFFFC
//   5       57600     57600
// The three highest rates are offered by model: none for 4320, 4070, 4190, 4470, 913, 915, 918
// and 919; 230400 and 460800 for 4180, 4181, 4360 and 4361; 921600 for none. Any other model is
// not supported (its buttons are left as they were).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/parameter_file/parameter_file.h"

namespace kx::dm {

struct BaudChoice {
  const char* caption;
  std::uint16_t code;
};
inline constexpr std::size_t kBaudChoices = 9;
const std::array<BaudChoice, kBaudChoices>& BaudChoices();
// The button (0-based) whose code this is; nothing for any other value.
std::optional<std::size_t> BaudChoiceOf(std::uint16_t code);

// Enabled states of "230400", "460800" and "921600" (the buttons from kFirstHighRate on) for a
// model; nothing for a model that is not supported.
inline constexpr std::size_t kFirstHighRate = 6;
std::optional<std::array<bool, 3>> HighRateButtons(int modelCode);
std::string UnsupportedModelText(int modelCode);

// The instrument's parameter file: in its serial number's folder of the program folder, or in
// the program folder itself without a serial number (the name is found in any letter case).
std::string BaudParameterFile(const std::string& programFolder, const std::string& serialNumber);

std::optional<std::uint16_t> ReadBaudCode(const std::string& path, ParameterFileError* error);
ParameterFileError WriteBaudCode(const std::string& path, std::uint16_t code);
// "Cannot open <path>." and the like.
std::string ParameterFileErrorText(ParameterFileError error, const std::string& path);

// The dialog's chosen code, kept from one use to the next: 0 until a button was selected, and
// then nothing is written.
struct BaudSelection {
  std::uint16_t chosen = 0;
  std::optional<std::size_t> button;
  void select(std::size_t index);
  bool writable() const { return chosen != 0; }
};

}  // namespace kx::dm
