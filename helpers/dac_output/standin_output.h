// A stand-in analog-output library written from its contract, with its consumer on a virtual
// clock: the output converts one point of the played channel per output interval, fed through a
// short transfer queue from the shared output buffer up to the filled limit. When the queue is
// empty at a conversion the point is missed: the miss counter goes up and the consumer records a
// gap. Advance moves the clock; nothing runs by itself, so a test decides when the output and
// the refill run.
#pragma once

#include <cstdint>
#include <vector>

#include "helpers/dac_output/dac_device.h"
#include "platform/shared_memory.h"

namespace kx::dacout {

// One event at the consumer: a converted word, or a gap.
struct Converted {
  bool gap = false;
  std::int16_t word = 0;
  std::uint32_t position = 0;  // file position of the word
};

class StandinOutput : public DacDevice {
 public:
  explicit StandinOutput(double clock = 16000000.0) : clock_(clock) {}

  std::uint32_t setoutpos(std::uint32_t position) override;
  void setstoppos(std::uint32_t position) override { stop_ = position; }
  std::uint32_t setnxtpos(std::uint32_t position) override;
  std::uint32_t getoutpos() override { return transfer_; }
  std::uint32_t dacpos() override;
  std::uint32_t getdacmiss() override { return misses_; }
  void setdacmiss(std::uint32_t value) override { misses_ = value; }
  void dacfls() override;
  void SetRate(std::uint32_t divisor, std::uint32_t count) override;
  void StartOutput(const OutputHook& hook) override;
  void StopOutput() override;

  // The virtual clock: converts the points that fall due within `seconds`.
  void Advance(double seconds);
  bool running() const { return running_; }
  double interval() const { return interval_; }
  const std::vector<Converted>& consumer() const { return consumer_; }

  static constexpr std::size_t kQueueDepth = 4;

 private:
  void Transfer();
  void Convert();

  double clock_;
  double interval_ = 0.001;
  double due_ = 0;  // seconds of the clock not yet converted
  plat::SharedMapping buffer_;
  OutputHook hook_;
  bool running_ = false;
  std::uint32_t transfer_ = 0, stop_ = 0, filled_ = 0, misses_ = 0;
  std::vector<std::uint32_t> queue_;  // positions transferred and not yet converted
  std::vector<std::int16_t> queueWords_;
  std::vector<Converted> consumer_;
};

}  // namespace kx::dacout
