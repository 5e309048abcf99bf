// Typed channel entry on the status line ("Ch:" prompt): digits of a channel number, '-' to
// remove, 'D' for a digital trace and 'I' for an input; Enter or Escape commits the number into
// the channel sets, Backspace or another key ends the entry. The limit of typed numbers is
// M = analog inputs + base + 1 (t0Protocol or series91x) + 2 (usbTextList) + 4 (usb7).
#pragma once

#include <array>
#include <string>

#include "acquisition/device/device_groups.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

struct ChannelSets {
  std::array<bool, kChannelTableSize> enabled{};
  std::array<bool, kChannelTableSize> digitalPlot{};
  std::array<bool, kChannelTableSize> digitalCapable{};
  unsigned enabledCount() const;
};

struct ChannelEntryRules {
  unsigned base = 1;
  unsigned analogInputs = 16;
  std::uint8_t letter = 0;  // configured device letter
  DeviceGroups groups;

  unsigned limit() const;   // M
};

class TypedChannelEntry {
 public:
  enum class Outcome {
    taken,      // the key was taken (echoed or a mode set)
    ignored,    // the key was not taken; the entry goes on
    committed,  // a number was applied to the sets; the entry goes on for the next one
    ended,      // the entry ended without a change
  };

  explicit TypedChannelEntry(const ChannelEntryRules& rules) : rules_(rules) {}
  Outcome key(char k, ChannelSets& sets);
  const std::string& text() const { return text_; }
  bool removeMode() const { return remove_; }
  bool digitalMode() const { return digital_; }
  bool inputMode() const { return input_; }

 private:
  bool numberAllowsMode() const;
  void apply(ChannelSets& sets) const;
  void reset();

  ChannelEntryRules rules_;
  std::string text_;
  bool remove_ = false, digital_ = false, input_ = false;
};

}  // namespace kx::acq
