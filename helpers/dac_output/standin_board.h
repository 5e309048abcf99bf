// The plug-in board's I/O ports as analog-output playback drives them, and a stand-in board
// written from that contract: a 16-bit data port and a command port whose bit 15 reads set once
// the command written there is done. Commands: 3 output timer divisor, 4 timer prescaler,
// 9 stop output, 10 start output. No real port is ever touched.
#pragma once

#include <cstdint>

namespace kx::dacout {

class BoardPorts {
 public:
  virtual ~BoardPorts() = default;
  virtual std::uint16_t In16(std::uint32_t port) = 0;
  virtual void Out16(std::uint32_t port, std::uint16_t value) = 0;
};

inline constexpr std::uint16_t kBoardDivisor = 3, kBoardPrescaler = 4, kBoardStop = 9, kBoardStart = 10;
inline constexpr std::uint16_t kCommandDone = 0x8000;

class StandinBoard : public BoardPorts {
 public:
  // `base` the I/O base, `remapped` the bus's remapped port addresses.
  StandinBoard(std::uint32_t base, bool remapped) : base_(base), remapped_(remapped) {}

  std::uint16_t In16(std::uint32_t port) override;
  void Out16(std::uint32_t port, std::uint16_t value) override;

  // The board stays busy for this many command-port reads after a command (~0u: it never
  // finishes, a board that hangs).
  std::uint32_t busyReads = 3;

  std::uint16_t divisor() const { return divisor_; }
  std::uint16_t prescaler() const { return prescaler_; }
  bool outputOn() const { return outputOn_; }
  std::uint32_t commandsDone() const { return commandsDone_; }

 private:
  std::uint32_t Port(std::uint32_t offset) const;

  std::uint32_t base_;
  bool remapped_;
  std::uint16_t data_ = 0, divisor_ = 0, prescaler_ = 0;
  std::uint32_t busyLeft_ = 0, commandsDone_ = 0;
  bool outputOn_ = false;
};

}  // namespace kx::dacout
