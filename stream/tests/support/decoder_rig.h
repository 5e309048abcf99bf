// Test rig for the stream decoder: a control block and a ring in ordinary memory, a decoder
// attached for a family, and byte encoders for the binary and 'F' stream layouts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "stream/recording_bookkeeping.h"
#include "stream/stream_decoder.h"

namespace kx::stream::testing {

// In-memory .KVE: the entries appended (and the groups they were appended in), the deletions
// asked for, and a switch that makes writes fail.
class MemoryEventFile : public EventFileIo {
 public:
  bool open(const std::string& path, bool writeThrough) override;
  bool isOpen() const override { return open_; }
  int64_t seekEnd() override { return static_cast<int64_t>(entries.size()) * 4; }
  bool append(std::span<const uint32_t> values) override;
  void close() override { open_ = false; }
  bool remove(const std::string& path) override;

  bool exists = true;       // the acquisition program created the file
  bool failWrites = false;
  std::string openedPath;
  bool openedWriteThrough = false;
  std::vector<int32_t> entries;
  std::vector<std::vector<int32_t>> groups;
  std::vector<std::string> removed;

 private:
  bool open_ = false;
};

struct DecoderRig {
  DecoderRig();

  ControlBlock& view() { return *controlBlockOf(control.data()); }
  // Attaches for a device code with the given scan channels (all enabled in the group masks)
  // and methods; averaging count and ring size are set in the control block.
  void attach(uint8_t code, uint16_t channels, std::vector<uint8_t> methods = {},
              uint16_t averaging = 1);
  void feed(const std::vector<uint8_t>& bytes);
  int16_t sample(uint32_t index) const { return ring[index]; }
  std::vector<int16_t> samples(uint32_t from, uint32_t count) const;

  std::vector<uint8_t> control;
  std::vector<int16_t> ring;
  DecoderSetup setup;
  StreamDecoder decoder;
  MemoryEventFile eventFile;
  uint32_t now = 1000;
  RecordingBookkeeping bookkeeping;
  std::vector<std::string> log;
  std::vector<std::vector<int16_t>> calcChanScans;
};

// Binary family word (13-bit resolution and finer) as A and B bytes; digitalA sets A's bits
// 2..1 of the first word (the digital inputs).
std::vector<uint8_t> EncodeBinaryScan(const std::vector<uint16_t>& words, uint8_t digitalA = 4);
// 'F' family scan: 12-bit words, digital bit set means the input is off.
std::vector<uint8_t> EncodeFScan(const std::vector<uint16_t>& words, bool digitalOff = true);

}  // namespace kx::stream::testing
