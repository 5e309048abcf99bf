// Byte-level parsing of the simulated instrument: echo, sync, command framing and faults.
#include "sim/instrument.h"

#include <algorithm>

#include <cctype>

namespace kx::sim {
namespace {

bool isHexDigit(uint8_t b) { return std::isxdigit(b) != 0; }

constexpr uint8_t kNul = 0;

}  // namespace

Instrument::Instrument(const FamilyProfile& profile)
    : profile_(profile),
      identification_(profile.identification),
      boardId_(profile.boardId),
      memory_(kMemoryWords),
      baud_(profile.powerOnBaud),
      scanning_(profile.freeRunning),
      defaultChannels_(profile.defaultChannels) {
  // Words outside the calibration areas read back with a recognisable pattern; every word has
  // a nonzero high digit so that a host keeping more than the low byte is caught.
  for (size_t a = 0; a < kMemoryWords; ++a) memory_[a] = static_cast<uint16_t>(0x300 | ((a * 7 + 3) & 0xFF));
  for (const CalibrationArea& area : calibrationAreas(profile))
    for (size_t i = 0; i < area.bytes.size(); ++i)
      memory_[(area.address + i) % kMemoryWords] = static_cast<uint16_t>(0x500 | area.bytes[i]);
}

void Instrument::receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  for (uint8_t b : bytes) handleByte(b, out);
}

void Instrument::clearObservations() {
  transcript_.clear();
  commands_.clear();
  lineHistory_.clear();
  portHistory_.clear();
}

void Instrument::hostLines(bool dtr, bool rts, bool brk) {
  if (!lineHistory_.empty()) {
    const HostLineState& last = lineHistory_.back();
    if (last.dtr == dtr && last.rts == rts && last.brk == brk) return;
  }
  lineHistory_.push_back({nowMs_, dtr, rts, brk});
}

void Instrument::hostPortSettings(const HostPortSettings& settings) {
  // A character the instrument sends: a start bit, the data bits, the parity bit and one stop
  // bit (the stop bits the host asks for are those of its own characters; a receiver needs one).
  const double bitsPerCharacter = 1.0 + settings.dataBits + (settings.parity != 0 ? 1.0 : 0.0) + 1.0;
  lineBytesPerMs_ = settings.baud > 0 ? settings.baud / bitsPerCharacter / 1000.0 : 0.0;
  if (!portHistory_.empty() && portHistory_.back() == settings) return;
  portHistory_.push_back(settings);
}

void Instrument::linkLost() {
  if (!scanning_) return;
  std::vector<uint8_t> discard;  // what it answers goes nowhere
  const uint8_t stopT0[] = {0, 'T', '0'};
  const uint8_t stopS0[] = {'S', '0'};
  if (profile_.t0 || profile_.series91x)
    receive(stopT0, discard);
  else
    receive(stopS0, discard);
}

Instrument::ArgSpec Instrument::argSpec(uint8_t letter) const {
  switch (letter) {
    case 'E': return {4, true};   // address (4 digits) or one unlock digit
    case 'Y': return {4, false};  // word count
    case 'M': return {4, false};
    case 'X': return {2, false};
    case 'L': return {3 + 4 * 20, true};
    case 'D': return {2, true};   // "XX" reads the inputs, two digits set the outputs
    case 'C': return {profile_.t0 ? 2 : 1, false};
    case 'd': return {2, false};
    case 'F':
    case 'f': return profile_.analogOut ? ArgSpec{4, false} : ArgSpec{1, false};
    default: return {1, false};
  }
}

bool Instrument::handleRawControl(uint8_t b, std::vector<uint8_t>& out) {
  if (profile_.layout != StreamLayout::FFamily || parse_ != Parse::Idle) return false;
  // A list opened by 0x10 takes effect with the next byte other than the options query (0x11
  // follows 0x10 in the link's hand-shake and leaves the channels as they were).
  if (pendingList_ && b != 0x11) {
    fChannels_ = std::move(*pendingList_);
    pendingList_.reset();
    listTold_ = listening_ = true;
  }
  switch (b) {
    case 0x10:
      commands_.push_back(std::string(1, static_cast<char>(b)));
      pendingList_ = std::vector<uint32_t>{};
      return true;
    case 0x11:
      commands_.push_back(std::string(1, static_cast<char>(b)));
      pendingList_.reset();
      out.push_back(profile_.optionsByte);
      return true;
    case 0x18:
      commands_.push_back(std::string(1, static_cast<char>(b)));
      listening_ = false;
      stopScan();
      return true;
    case 0x19:
      commands_.push_back(std::string(1, static_cast<char>(b)));
      listening_ = false;
      startScan();
      return true;
    default:
      if (b < 0x80) {
        if (!listening_) return false;
        // A channel code: the input in bits 5-6, its gain step below.
        commands_.push_back(std::string(1, static_cast<char>(b)));
        const uint32_t channel = (b >> 5) & 3;
        if (std::find(fChannels_.begin(), fChannels_.end(), channel) == fChannels_.end()) {
          fChannels_.insert(std::upper_bound(fChannels_.begin(), fChannels_.end(), channel), channel);
        }
        return true;
      }
      // Minus the burst divisor, as one byte.
      commands_.push_back(std::string(1, static_cast<char>(b)));
      burstDivisor_ = 0x100u - b;
      return true;
  }
}

void Instrument::handleByte(uint8_t b, std::vector<uint8_t>& out) {
  transcript_.push_back(b);
  if (profile_.freeRunning) return;  // streams on its own and does not listen
  if (parse_ == Parse::Text) {
    textByte(b, out);
    return;
  }
  if (parse_ == Parse::Args) {
    ArgSpec argRule = argSpec(letter_);
    bool endsHere = argRule.openEnded && !args_.empty() && (b == kNul || !isHexDigit(b));
    if (letter_ == 'D' && args_ == "X") endsHere = false;  // "DXX" takes its second X
    if (!endsHere) {
      argumentByte(b, out);
      return;
    }
    finishCommand(out);
  }
  if (handleRawControl(b, out)) return;
  if (b == kNul) {
    if (scanning_ && !profile_.t0) stopScan();
    return;
  }
  if (profile_.text && (b == 's' || b == 'c')) {
    out.push_back(b);
    parse_ = Parse::Text;
    args_.assign(1, static_cast<char>(b));
    return;
  }
  startLetter(b, out);
}

void Instrument::startLetter(uint8_t b, std::vector<uint8_t>& out) {
  if (faults_.fire(FaultKind::DropLetterEcho, b)) return;
  if (faults_.fire(FaultKind::WrongEcho, b)) {
    out.push_back(static_cast<uint8_t>(b ^ 0x20));
    return;
  }
  if (b == 'T' && profile_.t0 && scanning_) {
    if (const Fault* f = faults_.fire(FaultKind::StreamBeforeStopReply, b))
      emitPartialStream(static_cast<size_t>(f->count), out);
    stopScan();
  }
  out.push_back(b);
  letter_ = b;
  args_.clear();
  parse_ = Parse::Args;
}

void Instrument::argumentByte(uint8_t b, std::vector<uint8_t>& out) {
  if (args_.empty()) {
    if (faults_.fire(FaultKind::DropArgumentEcho, letter_, b)) {
      parse_ = Parse::Idle;
      return;
    }
    if (letter_ == 'T')
      if (const Fault* f = faults_.fire(FaultKind::StopReplyInsert, letter_, b))
        out.insert(out.end(), f->bytes.begin(), f->bytes.end());
  }
  out.push_back(b);
  args_.push_back(static_cast<char>(b));
  if (static_cast<int>(args_.size()) >= argSpec(letter_).max) finishCommand(out);
}

void Instrument::textByte(uint8_t b, std::vector<uint8_t>& out) {
  out.push_back(b);
  args_.push_back(static_cast<char>(b));
  if (b != '\r' && args_.size() < 64) return;
  parse_ = Parse::Idle;
  commands_.push_back(args_);
  executeText(args_);
}

void Instrument::finishCommand(std::vector<uint8_t>& out) {
  parse_ = Parse::Idle;
  std::string text(1, static_cast<char>(letter_));
  text += args_;
  commands_.push_back(text);
  execute(letter_, args_, out);
  if (const Fault* f = faults_.fire(FaultKind::ExtraBytes, letter_))
    out.insert(out.end(), f->bytes.begin(), f->bytes.end());
}

}  // namespace kx::sim
