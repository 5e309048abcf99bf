// Instrument families the simulator can play: what each answers to identification, board-id,
// firmware and calibration reads, how it stops, and which stream layout it emits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::sim {

// Byte layouts of the scan streams (the host's decoders are their inverse).
enum class StreamLayout : uint8_t {
  Binary,   // two bytes per word, bit 0 clear only in the first byte of a scan
  Code4,    // codes 4 and 5: first byte of a scan has bit 7 set
  Code5,
  FFamily,  // code 'F': bit 0 marks the word's first byte, bit 1 the scan's first word
};

struct FamilyProfile {
  uint8_t code = 0;                 // device code letter (or the raw codes 4, 5)
  const char* model = "";           // model text, e.g. "KX-418"
  bool base = false;                // answers "NZ" identification
  bool text = false;                // scan list as "sr"/"chn" text lines
  bool t0 = false;                  // stops with NUL 'T' '0', raises DSR while scanning
  bool series91x = false;           // 91x command set ("X", "M", "GG", "V0")
  bool extendedCalibration = false; // 91x with the 20-byte calibration
  bool gainGroups = false;          // 'G'/'H' gain commands
  bool invertedDigitalBits = false; // the first byte's digital bits are its bits 2..1 inverted
  bool analogOut = false;           // answers 'F'/'f' analog output
  bool freeRunning = false;         // streams from power-on, ignores the host (codes 4/5)
  StreamLayout layout = StreamLayout::Binary;
  uint8_t resolutionMask = 0xF8;    // data bits of the first byte of each word (binary layout)
  std::string identification;       // 10 hex digits of the "NZ" reply (empty: no reply)
  std::string boardId;              // 4 characters of the "A1" reply
  std::string firmware;             // hex digits of the "A2" reply (2, or 4 for 91x)
  std::string a7Digits;             // 8 hex digits of the "A7" reply (text family)
  std::string a8Digits;             // 2 hex digits of the "A8" reply
  uint32_t powerOnBaud = 38400;
  uint8_t optionsByte = 0;          // 'F' family: byte answered to 0x11
  int defaultChannels = 4;          // channels per scan before the host sets a list
};

// The profile of a code letter, or nothing for a code the simulator does not play.
std::optional<FamilyProfile> profileFor(uint8_t code);

// Codes the simulator plays, in table order.
std::vector<uint8_t> simulatedCodes();

// Code letter from a command-line style name: "0", "G", ":", "4" (raw 4), "5".
std::optional<uint8_t> codeFromName(const std::string& name);

// Calibration memory: 12-bit words addressed by "E" and read by "Y"; the host keeps the low
// byte of each word. These are the bytes a correct host ends up with for each read area.
struct CalibrationArea {
  uint16_t address;
  std::vector<uint8_t> bytes;  // low bytes of consecutive words from address on
};
std::vector<CalibrationArea> calibrationAreas(const FamilyProfile& profile);

// The calibration buffer a correct host builds from the reads of this family (T0: 164 bytes,
// 91x: 12, extended 91x: 20, text: 4 bytes from "A7"); empty for families without one.
std::vector<uint8_t> expectedCalibrationBuffer(const FamilyProfile& profile);

// The T0-layout calibration image used when an instrument is promoted into the T0 family.
std::vector<uint8_t> t0CalibrationImage();

}  // namespace kx::sim
