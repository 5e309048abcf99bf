// The stand-in analog-output library and its consumer on a virtual clock.
#include "helpers/dac_output/standin_output.h"

#include <cstring>

namespace kx::dacout {

// Dropping the queued words means they are read from the buffer again if the position still needs
// them. The queue stays empty until the next Transfer.
std::uint32_t StandinOutput::setoutpos(std::uint32_t position) {
  queue_.clear();
  queueWords_.clear();
  transfer_ = position;
  return position;
}

std::uint32_t StandinOutput::setnxtpos(std::uint32_t position) {
  filled_ = position;
  return position;
}

// The queue front is the oldest word not yet converted; with an empty queue that is the next
// position to transfer.
std::uint32_t StandinOutput::dacpos() { return queue_.empty() ? transfer_ : queue_.front(); }

void StandinOutput::dacfls() { setoutpos(dacpos()); }

void StandinOutput::SetRate(std::uint32_t divisor, std::uint32_t count) {
  // A zero argument keeps the previous interval, because an interval of 0 would keep the loop in
  // Advance from ending. At the default clock, 16 and 1000 give 0.001 s.
  if (divisor != 0 && count != 0) interval_ = static_cast<double>(divisor) * count / clock_;
}

void StandinOutput::StartOutput(const OutputHook& hook) {
  hook_ = hook;
  buffer_ = plat::SharedMapping::openById(hook.bufferId);
  running_ = static_cast<bool>(buffer_.data()) && hook.channels != 0 && hook.blockSize != 0;
  due_ = 0;
}

void StandinOutput::StopOutput() {
  running_ = false;
  buffer_ = plat::SharedMapping();
}

void StandinOutput::Advance(double seconds) {
  if (!running_) return;
  due_ += seconds;
  while (running_ && due_ >= interval_) {
    due_ -= interval_;
    // Converting before refilling makes a queue that is empty when the point falls due count as a
    // miss, even if the buffer already holds the word.
    Convert();
    Transfer();
  }
}

void StandinOutput::Convert() {
  if (!queue_.empty()) {
    consumer_.push_back({false, queueWords_.front(), queue_.front()});
    queue_.erase(queue_.begin());
    queueWords_.erase(queueWords_.begin());
  } else if (transfer_ < stop_) {
    // A miss leaves transfer_ where it is, so the word is played late rather than skipped. At or
    // past stop_ an empty queue is no miss.
    ++misses_;
    consumer_.push_back({true, 0, transfer_});
  }
}

void StandinOutput::Transfer() {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer_.data());
  while (queue_.size() < kQueueDepth && transfer_ < filled_ && transfer_ < stop_) {
    const std::uint32_t block = transfer_ / hook_.blockSize;
    // Even blocks lie in the first half of the buffer and odd ones in the second. With blockSize
    // 1000, position 2500 is block 2, so offset 500.
    const std::uint32_t offset = (block % 2) * kHalfBytes + transfer_ % hook_.blockSize;
    std::int16_t word;
    std::memcpy(&word, bytes + offset, sizeof word);
    queue_.push_back(transfer_);
    queueWords_.push_back(word);
    transfer_ += 2 * hook_.channels;
  }
}

}  // namespace kx::dacout
