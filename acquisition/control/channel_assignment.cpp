// Keyboard channel assignment (see channel_assignment.h).
#include "acquisition/control/channel_assignment.h"

#include <cctype>

namespace kx::acq {
namespace {

// 10 + the position of a bank letter in A-Q without I and O; -1 for other letters.
int BankOfLetter(char c) {
  if (c >= 'A' && c <= 'H') return 10 + (c - 'A');
  if (c >= 'J' && c <= 'N') return 18 + (c - 'J');
  if (c == 'P' || c == 'Q') return 23 + (c - 'P');
  return -1;
}

}  // namespace

void ChannelAssignment::start(bool range) {
  state_ = 1;
  range_ = range;
  row_ = column_ = 0;
  typed_.clear();
}

ChannelAssignment::Outcome ChannelAssignment::finish(int channel) {
  state_ = 0;
  return {Kind::finished, channel};
}

ChannelAssignment::Outcome ChannelAssignment::key(char k, const SlotFacts& slot) {
  k = static_cast<char>(std::toupper(static_cast<unsigned char>(k)));
  const int before = state_;
  const Outcome out = step(k, slot);
  // A key that moved the assignment on (and did not end it) stands in the label.
  if (out.kind == Kind::none && state_ > before && before != 0) typed_ += k;
  if (state_ == 0) typed_.clear();
  return out;
}

ChannelAssignment::Outcome ChannelAssignment::step(char k, const SlotFacts& slot) {
  const bool digit = k >= '0' && k <= '9';
  const int base = static_cast<int>(rules_.base);
  const bool banked = rules_.groups.series91x || rules_.groups.usbTextList;
  if (state_ == 0) {
    if (digit) return {Kind::focus, k == '0' ? -1 : k - '1'};
    if (k >= 'A' && k <= 'W') return {Kind::focus, k - 'A' + 9};
    return {};
  }
  if (state_ == 3) {
    // A digit bank's two digits are a channel number of their own: a third digit makes it a
    // three-digit number; a letter bank's column takes a second digit.
    const bool letterBank = row_ >= 10;
    if (digit) {
      const int channel = letterBank ? (row_ - 9) * bankSize() + 10 * column_ + (k - '0') - base
                                     : 100 * row_ + 10 * column_ + (k - '0') - base;
      return finish(base == 0 && channel >= 256 ? -1 : channel);
    }
    return finish(letterBank ? (row_ - 9) * bankSize() + column_ - base : row_ * 10 + column_ - base);
  }
  if (!digit) {
    if (state_ == 1) {
      const int bank = BankOfLetter(k);
      if (bank < 0) return {};
      row_ = bank;
      state_ = 2;
      return {};
    }
    // State 2.
    if (row_ < 10) return finish(row_ - base);
    return {};
  }
  const int value = k - '0';
  if (state_ == 1) {
    row_ = value;
    if (base == 1 && value == 0) {
      const bool empty = slot.slot < static_cast<int>(slot.enabledCount) || slot.showsEnabledChannel;
      return finish(empty ? -1 : slot.slot);
    }
    if (!banked) return finish(row_ - base);
    const int e = ((rules_.groups.series91x && !rules_.groups.letterI) || rules_.groups.usbTextList) ? 1 : 0;
    if (row_ > (bankSize() + e + base - 1) / 10) return finish(row_ - base);
    state_ = 2;
    return {};
  }
  // State 2.
  column_ = value;
  if (!banked || column_ > (bankSize() + base - 1) / 10) {
    return finish(row_ >= 10 ? (row_ - 9) * bankSize() + column_ - base : row_ * 10 + column_ - base);
  }
  state_ = 3;
  return {};
}

}  // namespace kx::acq
