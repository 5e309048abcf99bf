// Commands to a plug-in board through its ports.
#include "playback/dac/board_command.h"

#include "playback/dac/rate_divisors.h"

namespace kx::pb::dac {

// Sends 16-bit commands to a board through its ports and builds the two-command timer setup on
// that exchange; a zero bus flag moves each port, so offset 0xB02 becomes 0xB002.
std::uint32_t DacBoard::Port(std::uint32_t offset) const {
  if (busFlag_ == 0) offset = ((offset & 0xFC0) << 4) | (offset & 0x3F);
  return portBase_ + offset;
}

BoardAnswer DacBoard::WriteBoardCommand(std::uint16_t command, std::uint16_t value) {
  if (!boardFree_) return {std::nullopt, BoardError::kBusy};
  boardFree_ = false;
  ports_.Out16(Port(0xB02), value);
  ports_.Out16(Port(0xB00), command);
  bool done = false;
  for (std::uint32_t i = 0; i < kBoardWaitReads && !done; ++i) done = (ports_.In16(Port(0xB00)) & 0x8000) != 0;
  // The error stays kTimeOut even when a word arrives, so callers must test the word first.
  BoardAnswer answer{std::nullopt, BoardError::kTimeOut};
  if (done) answer.word = ports_.In16(Port(0xB02));
  boardFree_ = true;
  return answer;
}

std::optional<double> DacBoard::SetRate(double interval) {
  const BoardTimer timer = BoardTimerFor(interval);
  if (!WriteBoardCommand(dacout::kBoardDivisor, static_cast<std::uint16_t>(timer.divisor)).word) return std::nullopt;
  // Goes out only once the divisor was answered; either failure gives the caller no interval.
  if (!WriteBoardCommand(dacout::kBoardPrescaler, static_cast<std::uint16_t>(timer.prescaler)).word) return std::nullopt;
  return timer.interval;
}

}  // namespace kx::pb::dac
