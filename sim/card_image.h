// A simulated memory card: generated card recordings (.KVD) and the card image an instrument
// reads block by block. The image is what a stand-alone instrument formats: a boot block whose
// bytes 3-10 name the volume kind ("DADAVER0", "VORNAXC1", "VORNAXC2"), byte 13 the sectors per
// cluster and bytes 43-53 the label; a root directory of 32-byte entries at the kind's data offset
// (64000, or 0x1E800 for kind 2) whose entry 0 is the volume's own and entry 1 the instrument's
// "HARDWARE.BIN"; 16384 bytes further the clusters, each file in consecutive ones from cluster 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/card_recording.h"

namespace kx::sim {

// The fields every card header holds whatever the recording: N channels, the table layout,
// header size and end mark, one waveform per strip in up to 16 strips, one scan a column.
void SetCardLayout(CardRecordingHeader& h, unsigned channels);

// One generated recording: channels x scans of the default test signals (flag bits clear),
// the last channel optionally the event-marker channel (its words 0).
struct CardRecordingSpec {
  unsigned channels = 2;
  double interval = 0.01;  // seconds per scan
  uint32_t scans = 1000;
  uint32_t startTime = 1600000000;  // seconds since 1970 UTC
  uint32_t stopTime = 1600000010;
  bool markerChannel = false;
  uint8_t recordingState = 0;  // header byte 65 bits 6-7
  std::optional<uint32_t> writePosition{};  // default: scans (a circular recording's oldest scan)
};
std::vector<uint8_t> GenerateCardRecording(const CardRecordingSpec& recording);
// The sample word of channel index c at scan k in a generated recording.
int16_t GeneratedSample(const CardRecordingSpec& recording, unsigned c, uint32_t k);

struct CardFile {
  std::string name;       // up to 8 characters
  std::string extension;  // up to 3 characters
  int64_t savedUtc = 0;   // seconds since 1970 (stored to even seconds)
  std::vector<uint8_t> bytes;
};

struct CardImageSpec {
  int volumeKind = 1;  // 0, 1 or 2; any other value writes an unknown volume name
  uint8_t sectorsPerCluster = 8;
  std::string label = "LOGGER CARD";
  bool instrumentFile = true;  // entry 1 "HARDWARE.BIN"
  std::vector<CardFile> files;
};

uint32_t CardImageDataOffset(int volumeKind);
// The card byte address where file i of `card` starts (the instrument file not counted).
uint32_t CardImageFileAddress(const CardImageSpec& card, size_t i);
std::vector<uint8_t> BuildCardImage(const CardImageSpec& spec);

}  // namespace kx::sim
