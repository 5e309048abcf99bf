// The simulated Modbus ASCII module chain: request parsing, answers and the streamed frames.
#include "sim/modbus_chain.h"

#include <algorithm>
#include <cstdio>

namespace kx::sim {
namespace {

// Host characters are gathered into lines, checked and answered by the addressed module, whose
// registers hold what the host writes. Writing the lead value to the mode register makes that
// module the leader and starts streaming; from then on advance turns elapsed time into rounds, in
// which the leader and the modules following it each send one frame built from their scan list and
// readings. A break or function 24 ends the stream. Frame faults are looked up by address and
// frame count as a frame is built.
constexpr uint16_t kScanListRegister = 0x402E;
constexpr uint16_t kPeriodRegister = 0x4040;
constexpr uint16_t kLeaderRegister = 0x4004;
constexpr uint16_t kModeRegister = 0x4044;
constexpr uint16_t kModeFollow = 0x13;
constexpr uint16_t kModeLead = 0x33;
constexpr uint16_t kTypeRegister = 0x80;
constexpr uint16_t kEndOfList = 9;
constexpr uint32_t kMaxRoundsPerAdvance = 50;

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes of a text of hex digit pairs; false when a character is no hex digit or one is left.
bool Bytes(const std::string& text, std::vector<uint8_t>* bytes) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = Digit(text[i]), lo = Digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes->push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

std::string HexBytes(std::initializer_list<uint32_t> values, int digits) {
  std::string s;
  char buf[8];
  for (uint32_t v : values) {
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    s += buf;
  }
  return s;
}

void Append(const std::string& s, std::vector<uint8_t>& out) { out.insert(out.end(), s.begin(), s.end()); }

}  // namespace

std::string ModbusChainFrame(uint8_t address, const std::string& text, uint8_t lrcError) {
  std::vector<uint8_t> bytes{address};
  Bytes(text, &bytes);
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  // The LRC makes all bytes add up to 0 modulo 256: address 1 with text 2400 sums to 0x25, so the
  // frame ends in DB, or in DC with an lrcError of 1.
  const auto lrc = static_cast<uint8_t>(-sum + lrcError);
  return ":" + HexBytes({address}, 2) + text + HexBytes({lrc}, 2) + "\r\n";
}

ModbusChain::ModbusChain(uint32_t modules, uint8_t firstAddress) {
  for (uint32_t m = 0; m < modules; ++m) {
    Module mod;
    mod.address = static_cast<uint8_t>(firstAddress + m);
    mod.registers[0] = 1;
    for (uint16_t k = 0; k < 8; ++k) mod.registers[static_cast<uint16_t>(kTypeRegister + 2 * k)] = k;
    for (uint32_t c = 0; c < kModbusReadings; ++c) mod.readings[c] = static_cast<uint16_t>(1000 * (c + 1) + m);
    modules_.push_back(mod);
  }
}

void ModbusChain::setKind(uint32_t module, uint16_t kind) {
  if (module < modules_.size()) modules_[module].registers[0] = kind;
}

void ModbusChain::setType(uint32_t module, uint32_t channel, uint16_t type) {
  if (module < modules_.size() && channel < 8) {
    modules_[module].registers[static_cast<uint16_t>(kTypeRegister + 2 * channel)] = type;
  }
}

void ModbusChain::setReading(uint32_t module, uint32_t channel, uint16_t value) {
  if (module < modules_.size() && channel < kModbusReadings) modules_[module].readings[channel] = value;
}

uint16_t ModbusChain::reg(uint32_t module, uint16_t address) const {
  if (module >= modules_.size()) return 0;
  const auto it = modules_[module].registers.find(address);
  return it == modules_[module].registers.end() ? 0 : it->second;
}

uint64_t ModbusChain::framesSent(uint32_t module) const {
  return module < modules_.size() ? modules_[module].framesSent : 0;
}

ModbusChain::Module* ModbusChain::find(uint8_t address) {
  for (Module& m : modules_) {
    if (m.address == address) return &m;
  }
  return nullptr;
}

bool ModbusChain::silent(uint8_t address) const {
  return std::any_of(faults_.begin(), faults_.end(), [&](const ModbusFault& f) {
    return f.kind == ModbusFault::Kind::Silent && f.address == address;
  });
}

const ModbusFault* ModbusChain::frameFault(ModbusFault::Kind kind, const Module& m) const {
  for (const ModbusFault& f : faults_) {
    // framesSent is still the index of the frame being built, since emitFrame raises it last.
    if (f.kind == kind && f.address == m.address && f.atFrame == m.framesSent) return &f;
  }
  return nullptr;
}

void ModbusChain::hostLines(bool, bool, bool brk) {
  // Only the change to break counts; a held break reported again changes nothing.
  if (brk && !breakOn_) {
    ++breaks_;
    streaming_ = false;
    inLine_ = false;
    line_.clear();
  }
  breakOn_ = brk;
}

void ModbusChain::receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  for (uint8_t b : bytes) {
    if (b == ':') {
      inLine_ = true;
      line_.clear();
    } else if (!inLine_) {
      continue;
    } else if (b == '\n') {
      inLine_ = false;
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      request(line_, out);
    } else if (line_.size() < 600) {
      line_.push_back(static_cast<char>(b));
    }
  }
}

void ModbusChain::request(const std::string& line, std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  // Three bytes are the least a request has: address, function and LRC. This also keeps the substr
  // below in range.
  if (!Bytes(line, &bytes) || bytes.size() < 3) return;
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  if (sum != 0) return;
  const std::string text = line.substr(2, line.size() - 4);
  // Recorded before the lookup, so requests to absent or silent modules are kept too.
  requests_.push_back({bytes[0], text});
  Module* m = find(bytes[0]);
  if (m == nullptr || silent(m->address)) return;
  answer(*m, text, line, out);
}

void ModbusChain::answer(Module& m, const std::string& text, const std::string& line,
                         std::vector<uint8_t>& out) {
  std::vector<uint8_t> b;
  Bytes(text, &b);
  const std::string function = text.substr(0, 2);
  if (function == "04" && b.size() == 5) {
    const auto reg = static_cast<uint16_t>(b[1] << 8 | b[2]);
    // The byte count is capped at 254, the largest even number two hex digits can hold, and
    // rounded down to even: 5 gives 4, thus two registers at reg and reg + 2.
    const uint32_t count = std::min<uint32_t>(b[3] << 8 | b[4], 0xFE) & ~1u;
    std::string reply = "04" + HexBytes({count}, 2);
    for (uint32_t i = 0; i < count / 2; ++i) {
      const auto it = m.registers.find(static_cast<uint16_t>(reg + 2 * i));
      reply += HexBytes({it == m.registers.end() ? 0u : it->second}, 4);
    }
    Append(ModbusChainFrame(m.address, reply), out);
  } else if (function == "06" && b.size() == 5) {
    write(m, static_cast<uint16_t>(b[1] << 8 | b[2]), static_cast<uint16_t>(b[3] << 8 | b[4]));
    Append(":" + line + "\r\n", out);
  } else if (function == "24" && b.size() == 1) {
    // Streaming is one state for the chain, so this request to one module stops them all.
    streaming_ = false;
    Append(ModbusChainFrame(m.address, "2400"), out);
  }
}

void ModbusChain::write(Module& m, uint16_t reg, uint16_t value) {
  m.registers[reg] = value;
  if (reg == kModeRegister && value == kModeLead) {
    streaming_ = true;
    leader_ = m.address;
    // With the clock back at 0 the first round falls due one full period after the write.
    clockMs_ = 0;
  }
}

uint32_t ModbusChain::periodMs() const {
  for (const Module& m : modules_) {
    if (m.address != leader_) continue;
    const auto it = m.registers.find(kPeriodRegister);
    // The register holds the period less one: 99 means 100 ms. The added 1 also keeps the period
    // above 0, without which the loop in advance would not end.
    return (it == m.registers.end() ? 0u : it->second) + 1u;
  }
  return 1;
}

void ModbusChain::advance(uint32_t ms, std::vector<uint8_t>& out) {
  if (!streaming_) return;
  clockMs_ += ms;
  const uint32_t period = periodMs();
  uint32_t rounds = 0;
  while (clockMs_ >= period) {
    clockMs_ -= period;
    // Rounds past the cap are used up unsent, so no backlog stays: 200 ms at a period of 1 ms send
    // 50 rounds and drop 150, and the sequence numbers show no gap.
    if (rounds++ < kMaxRoundsPerAdvance) emitRound(out);
  }
}

void ModbusChain::emitRound(std::vector<uint8_t>& out) {
  for (Module& m : modules_) {
    const bool leads = m.address == leader_;
    const auto mode = m.registers.find(kModeRegister);
    const auto leader = m.registers.find(kLeaderRegister);
    const bool follows = mode != m.registers.end() && mode->second == kModeFollow &&
                         leader != m.registers.end() && leader->second == leader_;
    // The leader sends whatever its registers say now; a follower needs both its mode and this
    // leader's address set. A silent module's sequence and frame count stand still.
    if ((leads || follows) && !silent(m.address)) emitFrame(m, out);
  }
}

std::vector<uint16_t> ModbusChain::frameWords(uint32_t module) const {
  std::vector<uint16_t> words;
  if (module >= modules_.size()) return words;
  const Module& m = modules_[module];
  for (uint16_t i = 0; i < kModbusReadings; ++i) {
    const auto it = m.registers.find(static_cast<uint16_t>(kScanListRegister + 2 * i));
    // An unset entry or a value of 9 or more ends the list: entries 2, 0, 9 give readings 2 and 0.
    if (it == m.registers.end() || it->second >= kEndOfList) break;
    words.push_back(m.readings[it->second]);
  }
  return words;
}

void ModbusChain::emitFrame(Module& m, std::vector<uint8_t>& out) {
  const auto index = static_cast<uint32_t>(&m - modules_.data());
  const std::vector<uint16_t> words = frameWords(index);
  m.sequence = static_cast<uint8_t>(m.sequence + 1);
  if (frameFault(ModbusFault::Kind::SequenceSkip, m)) m.sequence = static_cast<uint8_t>(m.sequence + 1);
  // A lost frame has already used its sequence number, so the host sees a gap; it is counted too,
  // so that later faults meet their frame index.
  if (frameFault(ModbusFault::Kind::LostFrame, m)) {
    ++m.framesSent;
    return;
  }
  // The length counts the data bytes without the sequence byte: words 1000 and 2000 with sequence
  // 1 give 140403E807D001.
  std::string text = "14" + HexBytes({static_cast<uint32_t>(2 * words.size())}, 2);
  for (uint16_t w : words) text += HexBytes({w}, 4);
  text += HexBytes({m.sequence}, 2);
  const uint8_t lrcError = frameFault(ModbusFault::Kind::WrongLrc, m) ? 1 : 0;
  Append(ModbusChainFrame(m.address, text, lrcError), out);
  ++m.framesSent;
}

}  // namespace kx::sim
