// The simulated instrument's protocol engine: pure code over bytes and elapsed time.
//
// Link rules: every command byte except NUL is echoed one for one as it arrives; NUL is a sync
// byte and is not echoed (as the argument of a command it is an ordinary byte); replies are
// upper-case hex digits that follow the echo of the command's last character. A command whose
// length is open ("E" with one or four digits, "L00" + words, "D" + digits) ends at the next
// NUL or non-hex byte. While scanning the instrument emits scans at its rate and still obeys
// its input: a NUL stops the families that stop with 'S''0'; the T0 and 91x families stop on
// 'T' '0' and raise DSR only while scanning.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <optional>
#include <vector>

#include "sim/family_profile.h"
#include "sim/fault_table.h"
#include "sim/link_engine.h"
#include "sim/waveform.h"

namespace kx::sim {

struct HostLineState {
  uint64_t atMs = 0;
  bool dtr = false;
  bool rts = false;
  bool brk = false;
};

// Words the 'E'/'Y' memory holds: 12-bit words, three hex digits each in a reply.
constexpr size_t kMemoryWords = 0x1000;

class Instrument : public LinkEngine {
 public:
  explicit Instrument(const FamilyProfile& profile);

  const FamilyProfile& profile() const { return profile_; }

  // Host bytes arriving; echoes, replies and any stream bytes due go to out.
  void receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) override;
  // Time passes; scans that fall due are appended to out.
  void advance(uint32_t ms, std::vector<uint8_t>& out) override;

  // Modem lines the instrument drives.
  bool dsr() const override { return dsr_; }
  bool cts() const { return true; }

  // Lines and port settings the host drives (reported by the transport).
  void hostLines(bool dtr, bool rts, bool brk) override;
  void hostPortSettings(const HostPortSettings& settings) override;
  // A dropped TCP link ends a scan in progress, as the instrument's stop would.
  void linkLost() override;

  // Set-up for tests and the program.
  FaultTable& faults() { return faults_; }
  WaveformTable& waves() { return waves_; }
  const WaveformTable& waves() const { return waves_; }
  void setIdentification(const std::string& digits) { identification_ = digits; }
  void setBoardId(const std::string& id) { boardId_ = id; }
  void setOptionsByte(uint8_t byte) { profile_.optionsByte = byte; }  // 'F' family: answer to 0x11
  void setScanRate(double scansPerSecond) { rateOverride_ = scansPerSecond; }
  // Off: scans go out at the scan rate whatever the host's line speed would carry (for tests
  // that only need many scans soon); on, the default: the stream is paced to the line.
  void setLinePaced(bool on) { linePaced_ = on; }
  // Each run (start to stop) sends at most this many scans and then stays silent; 0: no limit.
  void setScanLimit(uint64_t scans) { scanLimit_ = scans; }
  // Data bits of the first byte of each word (binary layout), e.g. 0xF0 for a 12-bit device.
  void setResolutionMask(uint8_t mask) { profile_.resolutionMask = mask; }
  // The binary stream carries ones in the bits outside the resolution mask.
  void setNonDataBits(bool on) { nonDataBits_ = on; }
  void setChannelCount(int n) { defaultChannels_ = n; }
  void setDigitalInputs(uint8_t value) { digitalInputs_ = value; digitalLoopback_ = false; }
  // The instrument's remote storage and event inputs are set up for use (as the device
  // manager's Remote Options write them into the memory of a 91x instrument): the first byte of
  // each scan carries their state in its flag bits 2..1 (binary layout). A family whose
  // resolution leaves those bits free (the T0 family and coarser) carries them there anyway; a
  // finer one (the 91x series, code '7') only with its inputs in use, in place of its first
  // word's two lowest data bits, which it sends otherwise.
  void setRemoteInputs(bool on) { remoteInputs_ = on; }
  // The event input is active at scan n of each run (0 = the first scan after a start): that
  // scan's first byte carries the flag bits of an event.
  void setEventInputAt(uint64_t n) { eventScans_.push_back(n); }
  void setMemoryWord(uint16_t address, uint16_t word) { memory_[address % kMemoryWords] = word & 0xFFF; }

  // What the host did.
  const std::vector<uint8_t>& transcript() const { return transcript_; }
  const std::vector<std::string>& commands() const { return commands_; }
  const std::vector<HostLineState>& lineHistory() const { return lineHistory_; }
  const std::vector<HostPortSettings>& portSettingsHistory() const { return portHistory_; }
  void clearObservations();

  // Instrument state.
  bool scanning() const { return scanning_; }
  uint32_t baud() const { return baud_; }
  uint64_t scansEmitted() const { return scanIndex_; }
  // Scans the run before the current one sent (a start ends a run that still streams).
  uint64_t previousRunScans() const { return previousRunScans_; }
  // Scan starts since power-on (each start the host sent, also one that restarts a running scan).
  uint64_t starts() const { return starts_; }
  // The 91x family's burst divisor: "X" + (d - 1) with "M0000", or "M" + (d - 1) x list length.
  uint32_t seriesBurstDivisor() const;
  double scanRate() const;
  std::vector<uint32_t> scanChannels() const;       // channel numbers of one scan, in order
  const std::vector<uint16_t>& scanList() const { return scanList_; }  // channel words from the host
  uint32_t divisor() const { return divisor_; }
  uint32_t burstDivisor() const { return burstDivisor_; }  // 'F' family
  uint8_t digitalOutputs() const { return digitalOutputs_; }
  uint8_t digitalInputs() const { return digitalLoopback_ ? digitalOutputs_ : digitalInputs_; }
  uint16_t analogOutput() const { return analogOutput_; }
  uint32_t resetCount() const { return resets_; }

  // The words of scan n (0 = first scan after the start), as the host decodes them.
  std::vector<uint16_t> scanWords(uint64_t n) const;
  // The k-th single reading ("a0") of a channel.
  int16_t singleReading(uint32_t channel, uint64_t k) const { return waves_.value(channel, k); }

 private:
  struct ArgSpec {
    int max = 1;           // arguments that complete the command
    bool openEnded = false;  // may end earlier at a NUL or non-hex byte
  };

  void handleByte(uint8_t b, std::vector<uint8_t>& out);
  bool handleRawControl(uint8_t b, std::vector<uint8_t>& out);
  void startLetter(uint8_t b, std::vector<uint8_t>& out);
  void argumentByte(uint8_t b, std::vector<uint8_t>& out);
  void textByte(uint8_t b, std::vector<uint8_t>& out);
  void finishCommand(std::vector<uint8_t>& out);
  ArgSpec argSpec(uint8_t letter) const;

  // Command actions (instrument_commands.cpp).
  void execute(uint8_t letter, const std::string& args, std::vector<uint8_t>& out);
  void executeText(const std::string& line);
  void replyHex(uint8_t letter, const std::string& digits, std::vector<uint8_t>& out);
  void replyMemory(uint32_t count, std::vector<uint8_t>& out);
  void changeBaud(uint8_t argument);
  void startScan();
  void stopScan();

  // Streaming (instrument_stream.cpp).
  void emitScan(std::vector<uint8_t>& out);
  // The first byte's flag bits of scan n (the remote inputs' state) and the scan's bytes.
  uint8_t inputFlagBits(uint64_t n) const;
  void encodeScanBytes(uint64_t n, std::vector<uint8_t>& out) const;
  void emitPartialStream(size_t count, std::vector<uint8_t>& out);

  FamilyProfile profile_;
  FaultTable faults_;
  WaveformTable waves_;
  std::string identification_;
  std::string boardId_;
  std::vector<uint16_t> memory_;

  enum class Parse { Idle, Args, Text };
  Parse parse_ = Parse::Idle;
  uint8_t letter_ = 0;
  std::string args_;

  uint64_t nowMs_ = 0;
  uint32_t baud_ = 0;
  bool dsr_ = false;
  bool scanning_ = false;
  uint64_t scanIndex_ = 0;
  uint64_t previousRunScans_ = 0;
  uint64_t starts_ = 0;
  double scanClockMs_ = 0;      // scanning time that produced scans
  // The stream is paced to what the host's line carries (its speed and character frame; 0 on a
  // link without a speed): scans due beyond it wait; a short stall of the link thread is made up
  // with the bytes the line would have carried meanwhile, never more.
  double lineBytesPerMs_ = 0;
  size_t scanBytes_ = 0;  // line bytes of the scan sent last
  bool linePaced_ = true;
  double lineBudget_ = 0;       // bytes the line can carry now
  uint64_t pauseUntilMs_ = 0;   // DSR drop in progress until then
  bool dsrDropDone_ = false;
  uint64_t dsrDropRevision_ = 0;  // the fault table's revision the drop was done for
  double rateOverride_ = 0;
  uint64_t scanLimit_ = 0;
  bool nonDataBits_ = false;
  int defaultChannels_ = 4;
  std::vector<uint16_t> scanList_;   // channel words from "L00" or "chn"
  std::vector<uint32_t> fChannels_;                 // 'F': the inputs of the list last told
  std::optional<std::vector<uint32_t>> pendingList_;  // 'F': opened by 0x10, not yet in effect
  bool listTold_ = false;                            // 'F': scans fChannels_ rather than all four
  bool listening_ = false;                           // 'F': codes add to the list until a start or stop
  uint8_t channelMask_ = 0;          // from 'C' for families without a list: bit k = channel k
  uint32_t listCount_ = 0;           // "C" + two hex digits
  uint32_t divisor_ = 0;             // "M" or "sr"
  bool haveDivisor_ = false;         // an "M" came (its 0 is a divisor too)
  uint32_t extraDivisor_ = 0;        // "X"
  bool haveX_ = false;
  uint32_t burstDivisor_ = 1;        // 'F': minus the byte the host sent
  uint16_t address_ = 0;
  uint32_t singleChannel_ = 0;
  uint64_t readingIndex_ = 0;
  uint8_t digitalOutputs_ = 0;
  uint8_t digitalInputs_ = 0;
  bool digitalLoopback_ = true;
  bool remoteInputs_ = false;
  std::vector<uint64_t> eventScans_;
  uint16_t analogOutput_ = 0x8000;
  uint32_t resets_ = 0;

  std::vector<uint8_t> transcript_;
  std::vector<std::string> commands_;
  std::vector<HostLineState> lineHistory_;
  std::vector<HostPortSettings> portHistory_;
};

}  // namespace kx::sim
