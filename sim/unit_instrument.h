// The instruments as the device manager meets them: the configuration command set, the device
// memory, the memory card and the firmware loader, behind a serial port or a TCP connection
// (run it with EngineRunner on a pty, or TcpEngineRunner on a loopback port).
//
// Link rules. NUL resets the parser (a command in progress is dropped) and is not echoed. Every
// other byte is echoed at once, CR included. A command's length is fixed by its first character
// (table below); the answer follows the echo of its last character, with no terminator of its
// own, so a host that sends CR after a command reads echo, answer and the CR's echo. CR also
// resets the parser; it ends an "L" command early. A character that starts no command is echoed
// and ignored; a complete command the instrument does not know (or one its model lacks) gets no
// answer.
//
// Commands (n: hexadecimal digit, d: decimal digit), answers:
//   A0           "VORNA " + the model code as four digits
//   A1           the model code as four digits ("0913", "4180")
//   A2           the firmware text: four digits (revision x 100) for three-digit models, two
//                characters for four-digit ones (decimal revision for 418x/436x, hexadecimal
//                revision x 100 for 4070, 4190, 4320, 4470)
//   A5           three-digit models: "0" idle, "1" recording to the card, "X" error state;
//                four-digit models: no answer
//   A7           16 bytes of memory from 0x06B0 (three-digit models, firmware 2.05 and later)
//   N0           the 8-character serial number, "0", and "1" (high rate) or "0"
//   V0           the model code and the firmware text, separated by a blank
//   Ennnn        sets the memory address                     Wnnnn  writes the low byte there,
//   Ynnnn        count bytes from the address, each as "0" + two hex digits      then advances
//   ynnnn        count raw bytes from the address (both reads advance the address)
//   GG, G0, RR   accepted and counted (memory writes take effect at once)
//   dnn          the digital direction of four-digit models
//   L...         a scan-list entry: up to six characters after "L", or fewer ended by CR
//   Z0           card status "S P W F R M": free space, position, wrapped, file open,
//                recording, stop on full (all "0" without a card)
//   Z3           "0 D n 0": rate divider and channel count        Z4  "B T": burst counter and
//   Z5           "1" with a card, "0" without                        oldest data (Unix seconds)
//   s3, s0       start and stop recording to the card (stand-alone instruments with a usable
//                card that is not full and a scan list): s3 opens a new file LOGnnnnn.KVD on
//                the card (its directory time the moment it was created) and records into it
//                as sim/card_recorder.h says, s0 closes it
//   FX           formats the card: "V" (its files gone, position and wrap cleared), "X" without
//                a card, locked, or while recording on it
//   ennnnnnnn    selects the card byte address of the next block
//   m0           "0" and the 512 bytes of the card image at that address (zeros past its end);
//                the address advances by 512
//   Q0           the instrument clock (UTC) as "m/d/yyyy h:m:s"
//   Idddd, Jdddd, Kdddd   set year and month, day and hour, minute and second of the clock
//   bL           enters the firmware loader
// Firmware loader: every byte is echoed; CR ends a line and is answered with DC1 (0x11) (not
// with the fault LoaderNoAck); the end-of-file record ":00000001FF" returns the instrument to
// commands. NUL is ignored there.
//
// Device memory is 64 KB of bytes, zero except: 0x0604 the serial number as a 32-bit
// little-endian value (when it is eight hexadecimal digits), 0x06B0 the description (16
// characters, blank padded), 0x06C0 the firmware revision x 100 (three-digit models), 0x06C1 the flags (bit 0
// stand-alone), 0x0610 the digital direction 0xFF, and the gain calibration words 0x8000 at 0x06A4
// (4 words) and, on a 918, at 0x0728 (8 words); and a factory configuration for the card: one
// channel, input 1 at gain 0 in volts, 100 scans a second (divider 143), circular memory.
//
// While the card records, Z0 gives the file's bytes so far as the position (the whole ring once
// it wraps) and its wrap, Z3 and Z4 the recording's divider, list length, burst and start time;
// a closed file leaves the free space less its size and the position 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/card_image.h"
#include "sim/card_recorder.h"
#include "sim/fault_table.h"
#include "sim/link_engine.h"

namespace kx::sim {

// What one simulated instrument is.
struct UnitConfig {
  int modelCode = 913;
  std::string firmware = "0207";      // the "A2" answer
  std::string serialNumber = "00012345";
  bool highRate = false;
  std::string description = "Test instrument";
  bool standAlone = false;
};

// The memory card and its recording state.
struct UnitCard {
  bool present = false;
  int64_t freeSpace = 0;       // S: 0 no card, below 0 unusable format, 1-2048 full
  uint32_t position = 0;       // P
  bool wrapped = false;
  bool fileOpen = false;
  bool stopOnFull = false;
  bool locked = false;         // FX fails
  int rateDivider = 0;         // Z3
  int channels = 0;
  int burstCounter = 0;        // Z4
  int64_t oldestData = 0;
  std::vector<uint8_t> image;  // the blocks "m0" reads
  // The card's files, when the image is built from them; a recording is added here (on a fresh
  // volume when there is none) and the image rebuilt before the next card command.
  std::optional<CardImageSpec> volume;
};

// The instrument's model family.
bool IsFourDigitModel(int modelCode);

class UnitInstrument : public LinkEngine {
 public:
  explicit UnitInstrument(const UnitConfig& config);

  void receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) override;
  void advance(uint32_t ms, std::vector<uint8_t>& out) override;
  bool dsr() const override { return true; }
  void hostLines(bool dtr, bool rts, bool brk) override;
  void hostPortSettings(const HostPortSettings& settings) override;

  // Set-up.
  const UnitConfig& config() const { return config_; }
  FaultTable& faults() { return faults_; }
  UnitCard& card() { return card_; }
  uint8_t* memory() { return memory_.data(); }
  void setRecording(bool on) { recording_ = on; }
  void setErrorState(bool on) { errorState_ = on; }
  void setClock(int64_t unixSeconds) { clockMs_ = unixSeconds * 1000; }

  // State and what the host did.
  bool recording() const { return recording_; }
  int64_t clock() const { return clockMs_ / 1000; }
  uint16_t address() const { return address_; }
  uint8_t digitalDirection() const { return digitalDirection_; }
  bool inLoader() const { return loader_; }
  const std::vector<std::string>& loaderLines() const { return loaderLines_; }
  const std::vector<std::string>& scanListEntries() const { return scanList_; }
  const std::vector<uint8_t>& transcript() const { return transcript_; }
  const std::vector<std::string>& commands() const { return commands_; }
  int commits() const { return commits_; }  // "GG" and "G0"
  uint64_t scansRecorded() const { return scansRecorded_; }  // by the card's last recording
  const std::vector<HostPortSettings>& portSettingsHistory() const { return portHistory_; }
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  void clearObservations();

 private:
  void loadFactoryConfiguration();
  void handleByte(uint8_t b, std::vector<uint8_t>& out);
  void loaderByte(uint8_t b, std::vector<uint8_t>& out);
  void finish(std::vector<uint8_t>& out);
  void answer(const std::string& command, std::string reply, std::vector<uint8_t>& out);

  // Command actions (unit_commands.cpp): the answer of a complete command.
  std::string execute(const std::string& command);
  std::string memoryRead(uint32_t count, bool text);
  std::string cardStatus() const;
  std::string cardBlock();
  std::string clockText() const;
  void setClockFields(char which, const std::string& digits);
  bool startCardRecording();
  void stopCardRecording();
  // Brings the card's image and status up to the recording's scans.
  void syncCard();

  UnitConfig config_;
  FaultTable faults_;
  UnitCard card_;
  std::vector<uint8_t> memory_;
  std::string command_;  // the command in progress
  size_t length_ = 0;    // its full length
  bool mute_ = false;    // MuteAfterEcho until the next NUL
  bool loader_ = false;
  std::string loaderLine_;
  bool recording_ = false;
  bool errorState_ = false;
  int64_t clockMs_ = 0;
  uint16_t address_ = 0;
  uint64_t cardAddress_ = 0;
  std::optional<CardRecording> cardFile_;  // the file being recorded, until the card is synced after it closed
  bool imageStale_ = false;
  int64_t recordedBytes_ = 0;
  uint64_t scansRecorded_ = 0;  // the free space the card's recordings took, given back by formatting
  uint8_t digitalDirection_ = 0xFF;
  int commits_ = 0;
  bool dtr_ = false;
  bool rts_ = false;

  std::vector<std::string> loaderLines_;
  std::vector<std::string> scanList_;
  std::vector<uint8_t> transcript_;
  std::vector<std::string> commands_;
  std::vector<HostPortSettings> portHistory_;
};

}  // namespace kx::sim
