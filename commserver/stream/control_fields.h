// Typed access to the acquisition control block fields that the stream decoder and the
// recording bookkeeping read and write. The block lives in shared memory and is packed and
// little-endian, so every field is read and written through memcpy at its byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kx::stream {

// Byte offsets inside the 2544-byte control block.
namespace cb {
inline constexpr size_t kControlFlags = 0;
inline constexpr size_t kStorageFlags = 1;
inline constexpr size_t kScanChannels = 2;
inline constexpr size_t kRingSamples = 6;
inline constexpr size_t kArmIndex = 10;
inline constexpr size_t kWriteIndex = 16;
inline constexpr size_t kTriggerScanPos = 18;
inline constexpr size_t kColumnsProduced = 24;
inline constexpr size_t kGapCount = 28;
inline constexpr size_t kBaudOrError = 32;
inline constexpr size_t kGainCodes = 40;
inline constexpr size_t kSampleFlagMask = 56;
inline constexpr size_t kMarkBaseIndex = 58;
inline constexpr size_t kMarkBaseWrapLow = 60;
inline constexpr size_t kMarkBaseWrapHigh = 288;
inline constexpr size_t kLastEntryWrapLow = 62;
inline constexpr size_t kLastEntryIndex = 68;
inline constexpr size_t kLastEntryWrapHigh = 84;
inline constexpr size_t kFileScanBase = 70;
inline constexpr size_t kStartTimeOffset = 74;
inline constexpr size_t kCommentFileOffset = 78;
inline constexpr size_t kAverageCount = 82;
inline constexpr size_t kSegmentStartIndex = 86;
inline constexpr size_t kSegmentStartWrapLow = 88;
inline constexpr size_t kSegmentStartWrapHigh = 286;
inline constexpr size_t kFirstIndexAfterArm = 90;
inline constexpr size_t kZeroScanTable = 102;
inline constexpr size_t kWrapCount = 108;
inline constexpr size_t kRingSegments = 112;
inline constexpr size_t kSegmentIndex = 114;
inline constexpr size_t kStartMarkWritten = 116;
inline constexpr size_t kTriggerSlot = 120;
inline constexpr size_t kDisplayMode = 122;
inline constexpr size_t kListDivisor = 136;
inline constexpr size_t kCommandByte = 138;
inline constexpr size_t kDeviceCode = 139;
inline constexpr size_t kFileCapacityScans = 142;
inline constexpr size_t kScanPeriod = 146;
inline constexpr size_t kChannelGroupMasks = 150;
inline constexpr size_t kDeviceInfo = 182;
inline constexpr size_t kDeviceSerial = 186;
inline constexpr size_t kWriteIndexAtArm = 226;
inline constexpr size_t kDeviceOptions = 231;
inline constexpr size_t kPauseState = 234;
inline constexpr size_t kModuleRange = 248;
inline constexpr size_t kFileBytesLeft = 250;
inline constexpr size_t kSegmentOpen = 254;
inline constexpr size_t kSideFilesActive = 255;
inline constexpr size_t kStartFlags = 256;
inline constexpr size_t kWrapAtIdle = 258;
inline constexpr size_t kWrapAtFirstIndex = 262;
inline constexpr size_t kStartTick = 266;
inline constexpr size_t kTickWraps = 270;
inline constexpr size_t kArmTick = 274;
inline constexpr size_t kWrapAtStart = 278;
inline constexpr size_t kAttachWord290 = 290;
inline constexpr size_t kAttachWord292 = 292;
inline constexpr size_t kSegmentStarts = 746;
inline constexpr size_t kRecordingPath = 1260;
inline constexpr size_t kRecordingPathBytes = 260;
inline constexpr size_t kScanTable = 1520;
inline constexpr size_t kBlockBytes = 2544;

// Largest number of segment starts that fit between 746 and the recording path.
inline constexpr size_t kMaxSegmentStarts = (kRecordingPath - kSegmentStarts) / 2;
// Largest number of scan-table entries that fit before the end of the block.
inline constexpr size_t kMaxScanTableEntries = (kBlockBytes - kScanTable) / 4;
}  // namespace cb

// Bits of controlFlags.
namespace cf {
inline constexpr uint8_t kArm = 0x01;
inline constexpr uint8_t kRecording = 0x02;
inline constexpr uint8_t kRestart = 0x04;
inline constexpr uint8_t kDisplaySuspended = 0x08;
inline constexpr uint8_t kDisplayRestart = 0x10;
inline constexpr uint8_t kMark = 0x20;
inline constexpr uint8_t kComment = 0x40;
}  // namespace cf

// Samples in the disk buffer's ring ((65532 - 2544) / 2).
inline constexpr uint32_t kDiskRingSamples = 31494;

class ControlView {
 public:
  explicit ControlView(uint8_t* base) : base_(base) {}

  uint8_t* data() const { return base_; }

  template <typename T>
  T get(size_t offset) const {
    T value;
    std::memcpy(&value, base_ + offset, sizeof value);
    return value;
  }
  template <typename T>
  void set(size_t offset, T value) const {
    std::memcpy(base_ + offset, &value, sizeof value);
  }

  uint8_t u8(size_t offset) const { return base_[offset]; }
  void setU8(size_t offset, uint8_t value) const { base_[offset] = value; }
  uint16_t u16(size_t offset) const { return get<uint16_t>(offset); }
  void setU16(size_t offset, uint16_t value) const { set<uint16_t>(offset, value); }
  uint32_t u32(size_t offset) const { return get<uint32_t>(offset); }
  void setU32(size_t offset, uint32_t value) const { set<uint32_t>(offset, value); }

  uint8_t controlFlags() const { return u8(cb::kControlFlags); }
  void setControlFlags(uint8_t v) const { setU8(cb::kControlFlags, v); }
  void clearControlFlags(uint8_t bits) const { setControlFlags(controlFlags() & ~bits); }
  bool controlFlag(uint8_t bits) const { return (controlFlags() & bits) != 0; }
  // Low bits 10: a scan is being acquired (armed and not waiting for a request).
  bool acquiring() const { return (controlFlags() & 3) == 2; }
  // Bits 4 or 5 (display restart, mark) hold the gap flag back.
  bool gapFlagSuppressed() const { return (controlFlags() & 0x30) != 0; }

  uint8_t storageFlags() const { return u8(cb::kStorageFlags); }
  uint16_t scanChannels() const { return u16(cb::kScanChannels); }
  uint16_t ringSamples() const { return u16(cb::kRingSamples); }
  uint16_t armIndex() const { return u16(cb::kArmIndex); }
  uint16_t writeIndex() const { return u16(cb::kWriteIndex); }
  uint32_t wrapCount() const { return u32(cb::kWrapCount); }
  uint32_t gapCount() const { return u32(cb::kGapCount); }
  void incrementGapCount() const { setU32(cb::kGapCount, gapCount() + 1); }
  uint8_t sampleFlagMask() const { return u8(cb::kSampleFlagMask); }
  bool atVeryBeginning() const { return writeIndex() == 0 && wrapCount() == 0; }

 private:
  uint8_t* base_;
};

}  // namespace kx::stream
