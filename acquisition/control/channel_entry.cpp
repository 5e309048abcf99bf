// Typed channel entry (see channel_entry.h).
#include "acquisition/control/channel_entry.h"

#include <cctype>

namespace kx::acq {

unsigned ChannelSets::enabledCount() const {
  unsigned n = 0;
  for (bool e : enabled) n += e;
  return n;
}

unsigned ChannelEntryRules::limit() const {
  return analogInputs + base + ((groups.t0Protocol || groups.series91x) ? 1 : 0) + 2 * (groups.usbTextList ? 1 : 0) +
         4 * (groups.usb7 ? 1 : 0);
}

// An empty number passes, so a mode key may come before the digits as well as after them.
bool TypedChannelEntry::numberAllowsMode() const {
  if (text_.empty()) return true;
  if (rules_.groups.gainPairs) return text_ == "1";
  if (text_.size() == 1) return true;
  const int n = std::stoi(text_);
  return text_.size() == 2 && n >= 10 && n <= 64;
}

void TypedChannelEntry::reset() {
  text_.clear();
  remove_ = digital_ = input_ = false;
}

void TypedChannelEntry::apply(ChannelSets& s) const {
  const int n = std::stoi(text_) - static_cast<int>(rules_.base);
  if (n < 0) return;
  const auto c = static_cast<unsigned>(n);
  const bool pairs = rules_.groups.gainPairs;
  if (remove_) {
    // The last enabled channel can't be removed, so a commit never leaves the selection empty.
    if (c < kChannelTableSize && s.enabledCount() > 1) s.enabled[c] = s.digitalPlot[c] = false;
  } else if (digital_) {
    if (c >= 8) return;
    s.enabled[c] = s.digitalPlot[c] = true;
    s.digitalCapable[c] = false;
    if (pairs) {
      if (c == 0) s.enabled[1] = false;
    } else {
      // A digital trace takes over the channel eight above: with base 1, typing 3 sets index 2 and
      // clears index 10.
      s.enabled[c + 8] = false;
    }
  } else if (input_) {
    if (c >= kChannelTableSize) return;
    s.enabled[c] = s.digitalCapable[c] = true;
    s.digitalPlot[c] = false;
  } else {
    if (c >= kChannelTableSize) return;
    const bool alwaysTaken = c < (pairs ? 1u : 8u);
    // The reverse of the digital case: while index 2 is digital on series91x, typing 11 with base
    // 1 gives index 10 and is refused.
    if (!alwaysTaken && ((pairs && s.digitalPlot[0]) || (rules_.groups.series91x && s.digitalPlot[c - 8]))) return;
    s.enabled[c] = true;
    s.digitalPlot[c] = s.digitalCapable[c] = false;
  }
}

TypedChannelEntry::Outcome TypedChannelEntry::key(char k, ChannelSets& sets) {
  k = static_cast<char>(std::toupper(static_cast<unsigned char>(k)));
  const unsigned m = rules_.limit();
  const DeviceGroups& g = rules_.groups;
  const bool grouped = g.any();
  switch (k) {
    case '\b': reset(); return Outcome::ended;
    case '\r':
    case 0x1B:
      if (text_.empty()) {
        reset();
        return Outcome::ended;
      }
      apply(sets);
      reset();
      return Outcome::committed;
    case '-':
      if (remove_) return Outcome::ignored;
      remove_ = true;
      return Outcome::taken;
    case 'D':
      if (IsFFamily(rules_.letter) || (grouped && !g.gainPairs && !g.series91x) || digital_ || !numberAllowsMode()) {
        return Outcome::ignored;
      }
      digital_ = true;
      return Outcome::taken;
    case 'I':
      if (IsFFamily(rules_.letter) || (grouped && !g.series91x) || input_ || !numberAllowsMode()) return Outcome::ignored;
      input_ = true;
      return Outcome::taken;
    default: break;
  }
  if (k < '0' || k > '9') {
    reset();
    return Outcome::ended;
  }
  const unsigned digit = static_cast<unsigned>(k - '0');
  if (text_.empty()) {
    if (digit == 0 && rules_.base == 1) return Outcome::ignored;
    // The limit is exclusive: 16 inputs with base 1 give 17, so after a 1 the digit 6 is taken and
    // 7 is refused.
    if (digit >= m) return Outcome::ignored;
  } else if (text_ != "1" || 10 + digit >= m) {
    return Outcome::ignored;
  }
  text_ += k;
  return Outcome::taken;
}

}  // namespace kx::acq
