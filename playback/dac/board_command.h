// Commands to a plug-in board whose driver has no output support: the value to the data port,
// the command to the command port, then a wait for the command port's bit 15 and the data port's
// answer. A board that never finishes is reported as a time-out, never answered with whatever the
// data port still holds.
#pragma once

#include <cstdint>
#include <optional>

#include "helpers/dac_output/standin_board.h"

namespace kx::pb::dac {

inline constexpr std::uint32_t kBoardWaitReads = 65536;

enum class BoardError { kBusy, kTimeOut };

struct BoardAnswer {
  std::optional<std::uint16_t> word;  // the data port's answer
  BoardError error = BoardError::kBusy;
};

class DacBoard {
 public:
  // `busFlag` 0 selects the remapped port addresses.
  DacBoard(dacout::BoardPorts& ports, std::uint16_t portBase, std::uint8_t busFlag)
      : ports_(ports), portBase_(portBase), busFlag_(busFlag) {}

  // WriteBoardCommand: refused while another command is under way.
  BoardAnswer WriteBoardCommand(std::uint16_t command, std::uint16_t value);

  // SetDacRate for the board: programs the output timer for `interval` seconds and gives the
  // interval it runs at; nothing when the board did not answer.
  std::optional<double> SetRate(double interval);

 private:
  std::uint32_t Port(std::uint32_t offset) const;

  dacout::BoardPorts& ports_;
  std::uint16_t portBase_;
  std::uint8_t busFlag_;
  bool boardFree_ = true;
};

}  // namespace kx::pb::dac
