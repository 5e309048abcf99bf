// Byte-level link of the configuration instruments: echo, NUL and CR, fixed command lengths,
// faults, and the firmware loader's lines.
#include "sim/unit_instrument.h"

#include <algorithm>
#include <cstdlib>

#include "common/byte_order.h"
#include "platform/ticks.h"

namespace kx::sim {
namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kCr = 0x0D;
// Sent after each loader line to tell the host that it may send the next.
constexpr uint8_t kDc1 = 0x11;
constexpr const char* kLoaderEnd = ":00000001FF";

// Full length of the command that starts with this character; 0 when none does.
size_t commandLength(uint8_t first) {
  // Lengths include the letter itself, so "E" with four digits is 5. The second character isn't
  // looked at: an unknown pair such as "A9" is still taken as a command and gets no answer. An "L"
  // entry may also end early at CR.
  switch (first) {
    case 'A': case 'N': case 'V': case 'G': case 'R': case 'Z': case 's': case 'F': case 'm':
    case 'Q': case 'b':
      return 2;
    case 'd': return 3;
    case 'E': case 'W': case 'Y': case 'y': case 'I': case 'J': case 'K': return 5;
    case 'L': return 7;
    case 'e': return 9;
    default: return 0;
  }
}

void put(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

bool IsFourDigitModel(int modelCode) { return modelCode >= 1000; }

UnitInstrument::UnitInstrument(const UnitConfig& config)
    : config_(config), memory_(0x10000, 0), clockMs_(plat::CurrentUnixTime() * 1000) {
  std::string description = config.description;
  // Exactly 16 bytes, so a long description can't run into the firmware byte at 0x06C0.
  description.resize(16, ' ');
  std::copy(description.begin(), description.end(), memory_.begin() + 0x06B0);
  // The decimal version as one byte: "0207" becomes 207.
  if (!IsFourDigitModel(config.modelCode)) memory_[0x06C0] = static_cast<uint8_t>(std::atoi(config.firmware.c_str()));
  memory_[0x06C1] = config.standAlone ? 1 : 0;
  char* end = nullptr;
  const unsigned long serial = std::strtoul(config.serialNumber.c_str(), &end, 16);
  // Only eight full hex digits are stored, low byte first: A1B2C3D4 lies as D4 C3 B2 A1.
  if (config.serialNumber.size() == 8 && *end == '\0')
    for (int i = 0; i < 4; ++i) memory_[0x0604 + i] = static_cast<uint8_t>(serial >> (8 * i));
  memory_[0x0610] = 0xFF;
  auto gainWords = [&](size_t at, int count) {
    // Words are little-endian and the memory starts zeroed, so setting the high byte is enough.
    for (int i = 0; i < count; ++i) memory_[at + 2 * i + 1] = 0x80;  // 0x8000: a factor of 1.0
  };
  gainWords(0x06A4, 4);
  if (config.modelCode == 918) gainWords(0x0728, 8);
  loadFactoryConfiguration();
}

void UnitInstrument::loadFactoryConfiguration() {
  std::span<uint8_t> memory(memory_);
  // The decimal point matters: integer division would give 0 instead of 0.01.
  storeLe<double>(memory, 0x001C, 144 / 14400.0);
  storeLe<double>(memory, 0x006E + 8, 10.0 / 8192);  // slope
  std::copy_n("Volt", 4, memory_.begin() + 0x006E + 24);
  memory_[0x006E + 32] = 1;
  memory_[0x006E + 33] = 0x10;
  memory_[0x05F0] = 0x71;
  memory_[0x05F1] = memory_[0x0602] = 1;
  storeLe<uint16_t>(memory, 0x05F2, 143);
  storeLe<uint16_t>(memory, 0x0600, 143);
}

// A command may be split over several calls; its beginning waits in command_.
void UnitInstrument::receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  for (uint8_t b : bytes) handleByte(b, out);
}

void UnitInstrument::advance(uint32_t ms, std::vector<uint8_t>&) {
  clockMs_ += ms;
  if (!cardFile_ || !cardFile_->recording()) return;
  // Set before advancing, so that the last scans of a recording that ends here reach the image
  // too.
  imageStale_ = true;
  const bool going = cardFile_->advanceTo(clockMs_);
  scansRecorded_ = cardFile_->scansTaken();
  if (!going) {  // a full card of stop-on-full memory ended it
    // "A5" doesn't sync the card, so the flag must drop here. The file itself stays until syncCard
    // closes it and takes off its space.
    recording_ = false;
    card_.fileOpen = false;
  }
}

void UnitInstrument::hostLines(bool dtr, bool rts, bool) {
  dtr_ = dtr;
  rts_ = rts;
}

void UnitInstrument::hostPortSettings(const HostPortSettings& settings) {
  // Only changes are kept: repeating the same settings adds no entry.
  if (portHistory_.empty() || !(portHistory_.back() == settings)) portHistory_.push_back(settings);
}

// Clears only what tests observe; memory, clock, card, faults and a half-received command stay.
void UnitInstrument::clearObservations() {
  transcript_.clear();
  commands_.clear();
  portHistory_.clear();
  loaderLines_.clear();
  scanList_.clear();
  commits_ = 0;
}

// The order of the checks is the protocol. Every byte enters the transcript, even when muted; the
// loader comes before NUL, which doesn't end it; NUL comes before the mute, which only it lifts;
// and the mute comes before CR, so not even that is echoed.
void UnitInstrument::handleByte(uint8_t b, std::vector<uint8_t>& out) {
  transcript_.push_back(b);
  if (loader_) {
    loaderByte(b, out);
    return;
  }
  if (b == kNul) {
    command_.clear();
    mute_ = false;
    return;
  }
  if (mute_) return;
  if (b == kCr) {
    out.push_back(b);
    // finish() reads the second character, so a lone "L" is dropped.
    if (command_.size() > 1 && command_[0] == 'L') finish(out);
    command_.clear();
    return;
  }
  if (command_.empty()) {
    length_ = commandLength(b);
    // An unknown character isn't stored, so the next one can start a command: "?A1" still answers.
    if (length_ == 0) {
      out.push_back(b);
      return;
    }
    if (const Fault* f = faults_.fire(FaultKind::StrayBeforeEcho, b)) put(out, f->bytes);
  }
  out.push_back(b);
  command_.push_back(static_cast<char>(b));
  // The last character completes the command without a CR, so in "A1\r" the answer precedes the
  // CR's echo.
  if (command_.size() == length_) finish(out);
}

void UnitInstrument::loaderByte(uint8_t b, std::vector<uint8_t>& out) {
  if (b == kNul) return;
  out.push_back(b);
  if (b != kCr) {
    loaderLine_.push_back(static_cast<char>(b));
    return;
  }
  const uint8_t first = loaderLine_.empty() ? 0 : static_cast<uint8_t>(loaderLine_[0]);
  // The fault withholds only the acknowledgement; the line is still recorded and can still end the
  // loader.
  if (!faults_.fire(FaultKind::LoaderNoAck, first)) out.push_back(kDc1);
  if (!loaderLine_.empty()) loaderLines_.push_back(loaderLine_);
  // The whole line must match. The end record is acknowledged like the others before commands work
  // again.
  if (loaderLine_ == kLoaderEnd) loader_ = false;
  loaderLine_.clear();
}

void UnitInstrument::finish(std::vector<uint8_t>& out) {
  const std::string command = command_;
  command_.clear();
  commands_.push_back(command);
  const uint8_t letter = static_cast<uint8_t>(command[0]);
  const uint8_t argument = static_cast<uint8_t>(command[1]);
  // Checked before execute(), so a muted command is listed in commands_ but has no effect: a muted
  // "s3" starts no recording.
  if (faults_.fire(FaultKind::MuteAfterEcho, letter, argument)) {
    mute_ = true;
    return;
  }
  answer(command, execute(command), out);
}

// The command has already run, so these faults change only what the host reads. Replacement comes
// first, and a cut then shortens the replaced text.
void UnitInstrument::answer(const std::string& command, std::string reply, std::vector<uint8_t>& out) {
  const uint8_t letter = static_cast<uint8_t>(command[0]);
  const uint8_t argument = static_cast<uint8_t>(command[1]);
  if (const Fault* f = faults_.fire(FaultKind::ReplaceReply, letter, argument)) reply = f->bytes;
  // The limits keep a negative count at 0 and stop a large one from padding the reply. With count
  // 4, "A1B2C3D401" becomes "A1B2".
  if (const Fault* f = faults_.fire(FaultKind::CutReply, letter, argument))
    reply.resize(std::min(reply.size(), static_cast<size_t>(std::max(f->count, 0))));
  put(out, reply);
}

}  // namespace kx::sim
