// Analog-output playback of one channel through the output device.
#include "playback/dac/dac_playback.h"

#include <algorithm>
#include <cstring>
#include <utility>


namespace kx::pb::dac {

using dacout::kHalfBytes;
using dacout::kOutputBufferBytes;

// Plays one channel of a file range by keeping the two halves of a shared buffer filled ahead of
// the device. CreateBuffer and SetRange come before Start, which loads up to two blocks and hands
// the buffer over; each Tick then reads at most one more block until the output reaches the end
// position. The resume position is held without the channel's byte offset, which is added on the
// way to the device. Marks are edits of the low two bits of the played sample words.
DacPlayback::DacPlayback(dacout::DacDevice& device, DacFile& file, std::string bufferName, std::uint32_t blockSize)
    : device_(device), file_(file), bufferName_(std::move(bufferName)), blockSize_(blockSize) {}

bool DacPlayback::CreateBuffer() {
  buffer_ = plat::SharedMapping::create(bufferName_, kOutputBufferBytes);
  return static_cast<bool>(buffer_.data());
}

void DacPlayback::SetRange(std::int64_t cursorSample, std::int64_t markerSample, int compression) {
  const DacFileShape s = file_.shape();
  const ScanRange range = file_.PlayedScans(cursorSample, markerSample, compression);
  const std::int64_t scanBytes = s.scanBytes();
  startPos_ = static_cast<std::uint32_t>(s.headerSize + range.first * scanBytes);
  // A range round the end of a ring's data plays on past that end, from the data's start.
  const std::int64_t end = s.headerSize + (range.last + 1) * scanBytes;
  const bool round = file_.RangeGoesRound(cursorSample, markerSample);
  // A plain range is cut at the end of the data; one that goes round keeps its end beyond it. With
  // a header of 512, 8-byte scans and last scan 1009, the end is 512 + 1010 * 8 = 8592 even if the
  // data stops at 8512.
  endPos_ = static_cast<std::uint32_t>(round ? end : std::min<std::int64_t>(end, s.endOfData));
  resumePos_ = startPos_;
  device_.setoutpos(resumePos_ + ChannelOffset());
  device_.setstoppos(endPos_);
}

void DacPlayback::SetChannel(unsigned channel) {
  if (channel != channel_) {
    channel_ = channel;
    pendingMark_ = 0;
  }
  device_.setoutpos(resumePos_ + ChannelOffset());
}

// Even blocks go to the first half and odd ones to the second, so neighbouring blocks never
// overwrite each other. With 512-byte blocks, position 1300 lies in block 2, which fills the first
// half from 1024 and gives back 1536 when read in full.
std::int64_t DacPlayback::LoadBlock(std::uint32_t position) {
  const std::int64_t block = position / blockSize_;
  const int half = static_cast<int>(block % 2);
  auto* out = static_cast<std::uint8_t*>(buffer_.data()) + half * kHalfBytes;
  const std::uint32_t first = static_cast<std::uint32_t>(block * blockSize_);
  const std::int64_t got = file_.ReadBlock(first, out, blockSize_);
  if (got < 0) {
    halfBlock_[half] = -1;
    return first;
  }
  halfBlock_[half] = block;
  return first + got;
}

std::optional<MarkResult> DacPlayback::Start() {
  if (playing_ || !buffer_.data()) return std::nullopt;
  const std::uint32_t p = device_.setoutpos(resumePos_ + ChannelOffset());
  std::int64_t end = LoadBlock(p);
  const std::int64_t blockEnd = (p / blockSize_ + 1) * static_cast<std::int64_t>(blockSize_);
  // The second half is loaded only when the first block came back whole. The larger of the two
  // limits matters for a range that goes round, whose end lies past the end of the data.
  if (end == blockEnd && end < std::max(file_.shape().endOfData, endPos_)) end = LoadBlock(static_cast<std::uint32_t>(end));
  filledPos_ = device_.setnxtpos(static_cast<std::uint32_t>(std::min<std::int64_t>(end, endPos_)));
  std::optional<MarkResult> mark;
  if (pendingMark_ != 0) mark = WriteMark(p, pendingMark_ > 0);
  pendingMark_ = 0;
  // gapsShown takes this one off again, so a fresh start shows no gaps.
  shownGaps_ = 1;
  device_.setdacmiss(0);
  device_.dacfls();
  playing_ = true;
  device_.StartOutput({buffer_.handle(), file_.shape().channels, blockSize_});
  return mark;
}

DacPlayback::TickResult DacPlayback::Tick() {
  if (!playing_) return TickResult::kIdle;
  outPos_ = device_.getoutpos();
  if (outPos_ >= endPos_) {
    // Both positions must reach the end before the output is stopped; until dacpos gets there too,
    // playback counts as running.
    if (device_.dacpos() < endPos_) return TickResult::kRunning;
    StopOutput();
    device_.dacfls();
    resumePos_ = startPos_;
    device_.setoutpos(startPos_ + ChannelOffset());
    return TickResult::kEnded;
  }
  // The next block goes into the half whose block the output has left; one read per tick.
  if (filledPos_ < endPos_) {
    const std::int64_t next = filledPos_ / blockSize_;
    const std::int64_t previousEnd = next * static_cast<std::int64_t>(blockSize_) - blockSize_;
    // With 32768-byte blocks and 65536 filled, block 2 is due in the half that holds block 0, so
    // it waits until the output reaches 32768; reading sooner would overwrite samples still to be
    // played.
    if (static_cast<std::int64_t>(outPos_) >= previousEnd) {
      const std::int64_t end = LoadBlock(filledPos_);
      filledPos_ = device_.setnxtpos(static_cast<std::uint32_t>(std::min<std::int64_t>(end, endPos_)));
    }
  }
  const std::uint32_t misses = device_.getdacmiss();
  if (misses > shownGaps_) shownGaps_ = misses;
  return TickResult::kRunning;
}

// Does nothing while idle, which lets Abort call it at any time.
void DacPlayback::StopOutput() {
  if (!playing_) return;
  playing_ = false;
  device_.StopOutput();
  shownGaps_ = std::max<std::uint32_t>(device_.getdacmiss(), 1);
}

void DacPlayback::Pause() {
  if (!playing_) return;
  StopOutput();
  // Taking the channel's offset off leaves a scan position, so a channel chosen during the pause
  // resumes in the same scan.
  resumePos_ = device_.setoutpos(device_.dacpos()) - ChannelOffset();
  device_.dacfls();
}

void DacPlayback::Abort() {
  StopOutput();
  resumePos_ = startPos_;
}

void DacPlayback::Leave() {
  if (!playing_) return;
  StopOutput();
  resumePos_ = device_.dacpos() - ChannelOffset();
}

MarkResult DacPlayback::Mark(bool up) {
  if (up && channel_ == 0) return MarkResult::kRefused121;
  if (!playing_) {
    pendingMark_ = up ? 1 : -1;
    return MarkResult::kPending;
  }
  // The mark goes one scan before the device's position: with 4 channels and dacpos at 1000, it
  // lands at 992.
  return WriteMark(device_.dacpos() - 2 * file_.shape().channels, up);
}

MarkResult DacPlayback::WriteMark(std::uint32_t position, bool up) {
  if (position < startPos_ || position >= endPos_) return MarkResult::kIgnored;
  const std::optional<std::int16_t> word = file_.ReadWord(position);
  if (!word) return MarkResult::kFileError;
  MarkResult result = MarkResult::kWritten;
  if (!up && channel_ == 0 && (*word & 3) == 3) {
    result = MarkResult::kRefused57;
  } else {
    const int bits = up ? 3 : 2;
    // The upper 14 bits of the sample are kept: 0x0104 becomes 0x0107 for up and 0x0106 for down.
    const auto marked = static_cast<std::int16_t>((*word & ~3) | bits);
    const std::uint32_t scan = position - ChannelOffset();
    file_.ShowMark(scan, channel_, bits, up, false);
    if (!file_.WriteWord(position, marked)) result = MarkResult::kFileError;
  }
  file_.EndEdit();
  return result;
}

MarkResult DacPlayback::ClearMarks() {
  if (playing_) {
    StopOutput();
    device_.dacfls();
  }
  const std::uint32_t scanBytes = file_.shape().scanBytes();
  std::vector<std::uint8_t> chunk(kHalfBytes);
  MarkResult result = MarkResult::kWritten;
  // Reads a stretch of whole scans at a time; words of the played channel with bit 1 set lose
  // their mark (the first channel goes back to 01 and keeps its event marks, value 3).
  const std::uint32_t scansPerChunk = std::max<std::uint32_t>(kHalfBytes / scanBytes, 1);
  for (std::uint32_t at = startPos_; at < endPos_ && result == MarkResult::kWritten;) {
    const std::uint32_t want = std::min(scansPerChunk * scanBytes, endPos_ - at);
    if (chunk.size() < want) chunk.resize(want);
    const std::int64_t got = file_.ReadBlock(at, chunk.data(), want);
    if (got <= 0) {
      result = MarkResult::kFileError;
      break;
    }
    for (std::uint32_t scan = 0; scan + ChannelOffset() + 2 <= got; scan += scanBytes) {
      std::int16_t word;
      std::memcpy(&word, chunk.data() + scan + ChannelOffset(), 2);
      if (!(word & 2) || (channel_ == 0 && (word & 3) == 3)) continue;
      const auto cleared = static_cast<std::int16_t>((word & ~3) | (channel_ == 0 ? 1 : 0));
      // Value 3 was shown as an up mark and 2 as a down mark, so the bits come off the side they
      // were put on.
      file_.ShowMark(at + scan, channel_, word & 3, (word & 3) == 3, true);
      if (!file_.WriteWord(at + scan + ChannelOffset(), cleared)) {
        result = MarkResult::kFileError;
        break;
      }
    }
    at += static_cast<std::uint32_t>(got - got % scanBytes);
    if (got % scanBytes != 0 && got < want) break;
  }
  file_.EndEdit();
  resumePos_ = startPos_;
  device_.setoutpos(startPos_ + ChannelOffset());
  return result;
}

}  // namespace kx::pb::dac
