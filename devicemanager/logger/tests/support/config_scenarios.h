// Configurations that "Configure Instrument" is checked with, each with the scan-list commands
// and the memory it must leave, written out by hand from the configuration memory's address
// table: eight differential pairs (also with their - inputs on), all 16 single-ended inputs,
// remote storage on, nothing selected (also with remote storage), and a KX-918 whose set has all 16 boxes on.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "devicemanager/logger/kx913_config.h"
#include "devicemanager/logger/tests/support/expected_image.h"

namespace kx::dm::testing {

struct ConfigScenario {
  const char* name;
  int model;
  KX_913 config;                     // as a settings set holds it (rate fitted on opening)
  std::uint8_t instrumentStartStop;  // the instrument's byte at 0x0617 before
  std::vector<std::string> commands;
  std::vector<ExpectedChannel> channels;
  ExpectedControl control;
};

// Calibration words per gain index and the factors they stand for.
inline constexpr std::uint16_t kGainWords[4] = {0x8000, 0x4000, 0x6000, 0xA000};
inline constexpr double kGainFactors[4] = {1.0, 0.5, 0.75, 1.25};

inline KX_913 AllOff() {
  KX_913 c;
  for (Daq_Channel& ch : c.channels) ch.enabled = false;
  c.gainFactors = {1.0, 0.5, 0.75, 1.25, 1.0, 1.0, 1.0, 1.0};
  c.firmwareRevision = 207;  // as the simulated logger reports: remote inputs
  return c;
}

inline void SetChannel(KX_913& c, int ch, bool dif, int gain, double slope, double offset, const char* units) {
  Daq_Channel& d = c.channel(ch);
  d.enabled = true;
  d.differential = dif;
  d.gainIndex = static_cast<std::int16_t>(gain);
  d.slope = slope;
  d.offset = offset;
  d.units = units;
}

inline ConfigScenario EightPairs() {
  ConfigScenario s{"eight differential pairs", kModel913, AllOff(), 0xC4, {}, {}, {}};
  KX_913& c = s.config;
  for (int ch = 1; ch <= 8; ++ch) SetChannel(c, ch, true, (ch - 1) % 4, 0.001 * ch, -ch, "Volt");
  c.sampleRate = 180;  // 900 scans/s over 8 channels and a divider of 32
  c.startStopFlags = 0x21;
  s.commands = {"L001001", "L011102", "L021203", "L031304", "L041005", "L051106", "L061207", "L071308"};
  const std::uint8_t codes[4] = {0x10, 0x13, 0x15, 0x17};
  const std::uint16_t words[8] = {0x10, 0x51, 0x92, 0xD3, 0x14, 0x55, 0x96, 0xD7};
  for (int ch = 1; ch <= 8; ++ch)
    s.channels.push_back({static_cast<std::uint8_t>(0x40 + ch), words[ch - 1], 0.001 * ch * kGainFactors[(ch - 1) % 4],
                          double(-ch), Units("Volt\0\0"), codes[(ch - 1) % 4]});
  // No remote inputs: storage input active low, falling edge, events off; the storage input the
  // instrument had on (0xC4) is switched off with them.
  s.control = {40.0 / 900.0, 0xC0, 8, 32, 15, 0x01, 0x21, false};
  return s;
}

// The same pairs with their - inputs still switched on, as "Set ALL Channels" with
// "Differential" leaves them, or a set saved so: each - input is recorded with its pair, so the
// instrument gets the same eight channels, and the rate and interval are those of eight.
inline ConfigScenario EightPairsWithMinusInputsOn() {
  ConfigScenario s = EightPairs();
  s.name = "eight differential pairs, their - inputs on";
  for (int ch = 9; ch <= 16; ++ch) s.config.channel(ch).enabled = true;
  return s;
}

inline ConfigScenario SixteenInputs() {
  ConfigScenario s{"all 16 single-ended inputs", kModel913, AllOff(), 0x00, {}, {}, {}};
  KX_913& c = s.config;
  c.gainRangeSet = 1;
  const char* units[17] = {"", "mV", "mV", "mV", "mV", "mV", "mV", "mV", "mV",
                           "Cels", "", "Volt", "V", "V", "V", "V", "V"};
  for (int ch = 1; ch <= 16; ++ch) SetChannel(c, ch, false, (ch - 1) % 4, 0.5, 0.25 * ch, units[ch]);
  c.sampleRate = 300;
  c.storageLevel = 1;
  c.eventEnabled = 1;
  c.eventLevel = 1;
  const std::uint8_t codes[4] = {0x10, 0x11, 0x18, 0x19};
  for (int ch = 1; ch <= 16; ++ch) {
    const int gain = (ch - 1) % 4;
    char command[8];
    std::snprintf(command, sizeof command, ch <= 8 ? "L%02X0%X%02X" : "L%02X%X%02X", ch - 1, gain, ch);
    s.commands.push_back(command);
    const auto unitBytes = ch <= 8 ? Units("mV  \0\0") : ch == 9 ? Units("Cels  ")
                         : ch == 10 ? Units("      ") : ch == 11 ? Units("Volt  ") : Units("V     ");
    s.channels.push_back({static_cast<std::uint8_t>(ch), static_cast<std::uint16_t>(gain * 64 + ch - 1),
                          0.5 * kGainFactors[gain], 0.25 * ch, unitBytes, codes[gain]});
  }
  // Storage input active high (in the start/stop byte too), events on the rising edge and enabled.
  s.control = {768.0 / 14400.0, 0x10, 16, 752, 0, 0x02, 0x80, false};
  return s;
}

inline ConfigScenario RemoteStorage() {
  ConfigScenario s{"remote storage on", kModel913, AllOff(), 0x40, {}, {}, {}};
  KX_913& c = s.config;
  c.gainRangeSet = 1;
  SetChannel(c, 1, false, 1, 0.002, 1.5, "Pa");
  SetChannel(c, 4, true, 0, 0.004, -2.0, "bar");
  SetChannel(c, 13, false, 3, 0.008, 0.0, "kN");
  c.storageEnabled = 1;
  c.eventEnabled = 1;
  c.sampleRate = 43200.0 / 104;  // 14400 scans/s over 3 channels, the storage word and 100
  c.startStopFlags = 0x41;
  s.commands = {"L000101", "L011004", "L0230D"};
  s.channels = {{0x01, 0x40, 0.002 * 0.5, 1.5, Units("Pa  \0\0"), 0x11},
                {0x44, 0x13, 0.004, -2.0, Units("bar \0\0"), 0x10},
                {0x0D, 0xCC, 0.008 * 1.25, 0.0, Units("kN    "), 0x19}};
  // Storage input active low and on, events on the falling edge and enabled; the list has the
  // storage word after the three channels; the start/stop byte has the storage input on.
  s.control = {104.0 / 14400.0, 0xF0, 4, 100, 0, 0x00, 0x41, true};
  return s;
}

inline ConfigScenario NothingSelected() {
  ConfigScenario s{"nothing selected", kModel913, AllOff(), 0x80, {}, {}, {}};
  s.config.gainRangeSet = 1;
  s.config.sampleRate = 100;  // fitted for one channel
  // The storage input the instrument had active high (0x80) is active low, as the header says.
  // The list is empty: a scan is the divider's 143 ticks.
  s.control = {143.0 / 14400.0, 0xC0, 0, 143, 0, 0x01, 0x00, false};
  return s;
}

// No input chosen, remote storage on: the instrument records the storage word alone, one word a
// scan of 1 + 142 ticks, while the rate fit counts one channel.
inline ConfigScenario StorageAlone() {
  ConfigScenario s{"remote storage alone", kModel913, AllOff(), 0x80, {}, {}, {}};
  s.config.gainRangeSet = 1;
  s.config.storageEnabled = 1;
  s.config.startStopFlags = 0x41;
  s.config.sampleRate = 100;  // one channel and the storage word: a divider of 142
  s.control = {143.0 / 14400.0, 0xE0, 1, 142, 0, 0x01, 0x41, true};
  return s;
}

inline ConfigScenario Kx918AllBoxes() {
  ConfigScenario s{"KX-918 with all 16 boxes set", kModel918, AllOff(), 0x00, {}, {}, {}};
  KX_913& c = s.config;
  c.gainRangeSet = 1;
  for (int ch = 1; ch <= 16; ++ch) SetChannel(c, ch, false, 0, 0.01, 0, "Volt");
  c.sampleRate = 6400;  // 8 channels (9 to 16 are switched off) and a divider of 10
  for (int ch = 1; ch <= 8; ++ch) {
    char command[8];
    std::snprintf(command, sizeof command, "L%02X000%X", ch - 1, ch);
    s.commands.push_back(command);
    s.channels.push_back({static_cast<std::uint8_t>(ch), static_cast<std::uint16_t>(ch - 1), 0.01, 0,
                          Units("Volt\0\0"), 0x00});
  }
  s.control = {18.0 / 14400.0, 0xC0, 8, 10, 0, 0x01, 0x00, false};
  return s;
}

inline std::vector<ConfigScenario> AllConfigScenarios() {
  return {EightPairs(), EightPairsWithMinusInputsOn(), SixteenInputs(), RemoteStorage(), NothingSelected(),
          StorageAlone(), Kx918AllBoxes()};
}

}  // namespace kx::dm::testing
