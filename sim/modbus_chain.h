// A simulated chain of Modbus ASCII modules on one line (device code 'd'). Each module has 16-bit
// registers at even addresses and answers, at its own address:
//   04 RRRR NNNN  read NNNN bytes from register RRRR on: ':' AA 04 NN <words> LL CR LF
//   06 RRRR VVVV  write one register: the request is echoed
//   24            stop the chain's streaming: ':' AA 24 00 LL CR LF
// Requests with a wrong LRC, or for an address no module has, get no answer.
// Registers the host sets up: 0x402E on the scan list (channel numbers, 8 = the reference
// reading, 9 = end of list), 0x4040 the period in ms - 1 (on the first module), 0x4004 the
// address a module follows, 0x4044 its mode (0x13 follow, 0x33 lead and start). Preset:
// register 0 = the kind byte, 0x80 + 2k = the sensor type of channel k.
// While streaming, every period each module of the chain (the leading one, then its followers
// in address order) sends one frame of function 0x14: its scan list's readings, a sequence
// number one more than in its previous frame, and the LRC. A break stops the streaming.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "sim/link_engine.h"
#include "sim/port_runner.h"

namespace kx::sim {

struct ModbusFault {
  enum class Kind : uint8_t {
    WrongLrc,      // frame number atFrame of the module carries a wrong LRC
    SequenceSkip,  // frame number atFrame of the module skips one sequence number
    LostFrame,     // frame number atFrame of the module is lost on the line (its number is used)
    Silent,        // the module answers nothing and sends no frames
  };
  Kind kind = Kind::WrongLrc;
  uint8_t address = 1;
  uint32_t atFrame = 0;
};

// A request as the chain received it (address, then function and data in hex digits).
struct ModbusRequest {
  uint8_t address = 0;
  std::string text;
  bool operator==(const ModbusRequest&) const = default;
};

inline constexpr uint32_t kModbusReadings = 9;  // channels 0..7 and the reference (8)

class ModbusChain : public LinkEngine {
 public:
  ModbusChain(uint32_t modules, uint8_t firstAddress = 1);

  void receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) override;
  void advance(uint32_t ms, std::vector<uint8_t>& out) override;
  bool dsr() const override { return true; }
  void hostLines(bool dtr, bool rts, bool brk) override;
  void hostPortSettings(const HostPortSettings& settings) override { settings_ = settings; }

  // Set-up (module = index in the chain).
  void setKind(uint32_t module, uint16_t kind);
  void setType(uint32_t module, uint32_t channel, uint16_t type);
  void setReading(uint32_t module, uint32_t channel, uint16_t value);
  void addFault(const ModbusFault& fault) { faults_.push_back(fault); }

  // Observations.
  const std::vector<ModbusRequest>& requests() const { return requests_; }
  void clearRequests() { requests_.clear(); }
  uint32_t breaks() const { return breaks_; }
  bool streaming() const { return streaming_; }
  uint16_t reg(uint32_t module, uint16_t address) const;
  uint64_t framesSent(uint32_t module) const;
  const HostPortSettings& portSettings() const { return settings_; }
  // The words module `module` streams (its scan list's readings).
  std::vector<uint16_t> frameWords(uint32_t module) const;

 private:
  struct Module {
    uint8_t address = 0;
    std::map<uint16_t, uint16_t> registers;
    std::array<uint16_t, kModbusReadings> readings{};
    uint8_t sequence = 0;
    uint64_t framesSent = 0;
  };

  Module* find(uint8_t address);
  bool silent(uint8_t address) const;
  const ModbusFault* frameFault(ModbusFault::Kind kind, const Module& m) const;
  void request(const std::string& line, std::vector<uint8_t>& out);
  void answer(Module& m, const std::string& text, const std::string& line,
              std::vector<uint8_t>& out);
  void write(Module& m, uint16_t reg, uint16_t value);
  void emitRound(std::vector<uint8_t>& out);
  void emitFrame(Module& m, std::vector<uint8_t>& out);
  uint32_t periodMs() const;

  std::vector<Module> modules_;
  std::vector<ModbusFault> faults_;
  std::vector<ModbusRequest> requests_;
  HostPortSettings settings_;
  std::string line_;
  bool inLine_ = false;
  bool breakOn_ = false;
  uint32_t breaks_ = 0;
  bool streaming_ = false;
  uint8_t leader_ = 0;
  uint32_t clockMs_ = 0;
};

// A chain on COMn.
using ModbusChainRunner = EngineRunner<ModbusChain>;

// A frame of the chain's line protocol: ':' AA <text> LL CR LF (LL the LRC); `lrcError` is
// added to the LRC.
std::string ModbusChainFrame(uint8_t address, const std::string& text, uint8_t lrcError = 0);

}  // namespace kx::sim
