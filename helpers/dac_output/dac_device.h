// The contract of an analog-output driver library as analog-output playback calls it: positions
// are byte positions in the data file, every argument a 32-bit value, the shared output buffer
// named by the 32-bit id of its mapping (never an address: a 64-bit process cannot pass one in
// 32 bits). The buffer holds two blocks, block k of the data in half k mod 2, so the word at file
// position p lies at (k mod 2) * 32768 + p mod blockSize with k = p / blockSize.
#pragma once

#include <cstdint>

namespace kx::dacout {

inline constexpr std::uint32_t kOutputBufferBytes = 65536;
inline constexpr std::uint32_t kHalfBytes = 32768;

// What hook_dac_vert is told when the output starts.
struct OutputHook {
  std::uint32_t bufferId = 0;    // id of the shared output-buffer mapping
  std::uint32_t channels = 1;    // N: the played channel's next word is 2 N bytes on
  std::uint32_t blockSize = kHalfBytes;
};

class DacDevice {
 public:
  virtual ~DacDevice() = default;
  virtual std::uint32_t setoutpos(std::uint32_t position) = 0;   // the position actually set
  virtual void setstoppos(std::uint32_t position) = 0;
  virtual std::uint32_t setnxtpos(std::uint32_t position) = 0;   // the filled limit accepted
  virtual std::uint32_t getoutpos() = 0;                         // transfer position
  virtual std::uint32_t dacpos() = 0;                            // position being output now
  virtual std::uint32_t getdacmiss() = 0;                        // underruns, the start's included
  virtual void setdacmiss(std::uint32_t value) = 0;
  virtual void dacfls() = 0;                                     // flushes what was transferred
  // The rate: clock divisor and repeat count (kx_burst_rate and the output list's count).
  virtual void SetRate(std::uint32_t divisor, std::uint32_t count) = 0;
  // The start sequence (scan list, output list, start of the scan, hook_dac_vert) and the stop
  // (kx_com 105 or the board's stop command, vga_unhook).
  virtual void StartOutput(const OutputHook& hook) = 0;
  virtual void StopOutput() = 0;
};

}  // namespace kx::dacout
