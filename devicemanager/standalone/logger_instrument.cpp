// The stand-alone logger's exchanges with its instrument.
#include "devicemanager/standalone/logger_instrument.h"

#include <iterator>
#include <map>

#include "devicemanager/logger/clock_set.h"
#include "devicemanager/logger/digital_setup.h"
#include "devicemanager/globals/number_text.h"

namespace kx::dm {
namespace {

std::string addressText(std::uint16_t address) { return HexText(address, 4); }

std::string read(LoggerLink link, std::uint16_t address, bool binary, int count) {
  return link.queries.ReadDeviceMemory(addressText(address), link.portType, binary, count).data;
}

void write(LoggerLink link, const std::vector<std::uint8_t>& bytes, std::uint16_t address) {
  link.queries.WriteDeviceMemory(std::string(bytes.begin(), bytes.end()), link.portType,
                                 static_cast<int>(bytes.size()), address);
}

}  // namespace

int GetScanState(LoggerLink link) {
  link.transport.SendCommand("A5", 0, link.portType);
  const std::string reply = link.transport.SendCommand("A5", -1, link.portType);
  // The reply must be exactly one character: an empty reply, or "1" followed by anything else,
  // falls through to -1.
  if (reply == "0") return 0;
  if (reply == "1") return 1;
  return -1;
}

RevisionRead ReadRevisionA2(LoggerLink link, KX_913& config) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string reply = link.transport.SendCommand("A2", -4, link.portType);
    // A reply of the wrong length ends the loop at once. Only a four-character reply with a
    // non-digit in it uses up a try and is asked for again.
    if (reply.size() != 4) return RevisionRead::silent;
    if (reply.find_first_not_of("0123456789") == std::string::npos) {
      // Four digits give 0 to 9999, so stoi cannot throw and the value fits 16 bits: "0102"
      // becomes 102.
      config.firmwareRevision = static_cast<std::int16_t>(std::stoi(reply));
      return RevisionRead::read;
    }
  }
  return RevisionRead::failed;
}

std::uint8_t ReadMemoryByte(LoggerLink link, std::uint16_t address) {
  const std::string data = read(link, address, true, 1);
  return data.empty() ? 0 : static_cast<std::uint8_t>(data[0]);
}

void WriteConfigBytes(LoggerLink link, const std::vector<std::uint8_t>& bytes, std::uint16_t address) {
  if (link.portType == PORT_SERIAL) link.transport.WriteSerialText(std::string(1, NUL));
  write(link, bytes, address);
}

void WriteConfigBytes(LoggerLink link, const MemoryWrite& write) {
  WriteConfigBytes(link, write.bytes, write.address);
}

std::int16_t ReadGainRangeSet(LoggerLink link) {
  const std::string reply = read(link, kGainRangeSetAddress, false, 1);
  return static_cast<std::int16_t>(IntegerOrThrow(reply));
}

void ReadGainFactors(LoggerLink link, KX_913& config, int modelCode) {
  const auto addresses = GainFactorAddresses(modelCode);
  // The vector never shrinks: it takes the larger of its present size and the number of addresses.
  // Entries without an address of their own are reset to 1.0.
  config.gainFactors.assign(std::max<std::size_t>(addresses.size(), config.gainFactors.size()), 1.0);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::string data = read(link, addresses[i], true, 2);
    const unsigned low = data.size() > 0 ? static_cast<unsigned char>(data[0]) : 0;
    const unsigned high = data.size() > 1 ? static_cast<unsigned char>(data[1]) : 0;
    // The low byte comes first: 0x34 then 0x12 gives 0x1234. A byte that did not arrive counts as
    // 0.
    config.gainFactors[i] = GainFactorFromWord(static_cast<std::uint16_t>(low | high << 8));
  }
}

bool MemoryHolds(LoggerLink link, const std::vector<MemoryWrite>& writes) {
  std::map<std::uint16_t, std::uint8_t> expected;  // a later write of an address wins
  for (const MemoryWrite& w : writes)
    for (std::size_t i = 0; i < w.bytes.size(); ++i)
      expected[static_cast<std::uint16_t>(w.address + i)] = w.bytes[i];
  // Addresses close together are read in one span of at most kLongestRead bytes: a few short
  // reads cover the channel records.
  constexpr int kLargestGap = 16;
  constexpr int kLongestRead = 64;
  for (auto first = expected.begin(); first != expected.end();) {
    const std::uint16_t start = first->first;
    auto end = std::next(first);
    int last = start;
    // Writes at 100, 101, 110 and 140 make two spans: 110 is 9 past 101 and joins, 140 is 30 past
    // 110 and starts the next read. The second test keeps the last offset at 63 or less, so count
    // stays within 64.
    while (end != expected.end() && end->first - last <= kLargestGap && end->first - start < kLongestRead)
      last = (end++)->first;
    const int count = last - start + 1;
    const std::string data = read(link, start, true, count);
    // This check comes before the indexing below, which relies on all count bytes being there.
    if (static_cast<int>(data.size()) != count) return false;
    // Bytes in the gaps between written addresses are read but not compared. The loop also moves
    // first on to end, which advances the outer loop.
    for (; first != end; ++first)
      if (static_cast<std::uint8_t>(data[static_cast<std::size_t>(first->first - start)]) != first->second) return false;
  }
  return true;
}

bool RunConfiguration(LoggerLink link, KX_913& config, int modelCode, std::uint8_t remoteOptions,
                      const std::function<void(int channel, bool writing)>& onChannel) {
  // This must come before ChannelConfigSteps, which is given the config with the factors just
  // read.
  ReadGainFactors(link, config, modelCode);
  std::vector<MemoryWrite> written;
  auto writeAll = [&](const std::vector<MemoryWrite>& writes) {
    for (const MemoryWrite& w : writes) {
      WriteConfigBytes(link, w);
      // The order of writing is kept, because MemoryHolds expects the last value written to an
      // address that occurs twice.
      written.push_back(w);
    }
  };
  const auto steps = ChannelConfigSteps(config, modelCode);
  for (const ChannelConfigStep& step : steps) {
    if (onChannel) onChannel(step.channel, true);
    link.transport.SendCommand(step.scanListCommand, 0, link.portType);
    writeAll(step.writes);
    if (onChannel) onChannel(step.channel, false);
  }
  writeAll(ScanListTrailerWrites(config, static_cast<int>(steps.size())));
  const std::uint8_t startStop = ReadMemoryByte(link, kStartStopAddress);
  writeAll(ControlWrites(config, static_cast<int>(steps.size()), remoteOptions, startStop));
  // The writes get no answer. The instrument records with what its memory holds (the header of
  // its files included), so the configuration is taken over only when it holds all of it.
  if (!MemoryHolds(link, written)) return false;
  link.transport.SendCommand("GG", 0, link.portType);
  return true;
}

std::string ReadInstrumentClock(LoggerLink link) {
  return link.transport.SendCommand(kClockQueryCommand, kClockQueryPauseMs, link.portType);
}

void SetInstrumentClock(LoggerLink link, std::chrono::sys_seconds utc) {
  for (const std::string& command : ClockSetCommands(utc)) link.transport.SendCommand(command, 0, link.portType);
}

std::optional<std::uint8_t> WriteRemoteOptions(LoggerLink link, const RemoteChoices& choices) {
  // Each remote byte is read from the instrument first and handed over with the choices, so the
  // new value is built on what is stored there now.
  const std::uint8_t startStop = RemoteStartStopByte(ReadMemoryByte(link, kStartStopAddress), choices);
  WriteConfigBytes(link, {startStop}, kStartStopAddress);
  const std::uint8_t events = RemoteEventByte(ReadMemoryByte(link, kEventBitsAddress), choices);
  WriteConfigBytes(link, {events}, kEventBitsAddress);
  // Both bytes are checked in one call, so a mismatch in either one withholds the options byte.
  if (!MemoryHolds(link, {{kStartStopAddress, {startStop}}, {kEventBitsAddress, {events}}})) return std::nullopt;
  return RemoteOptionsFromBytes(startStop, events);
}

std::uint8_t ReadDigitalByte(LoggerLink link, std::uint16_t address) {
  return DigitalByteFromReply(read(link, address, false, 1));
}

bool WriteDigitalSetup(LoggerLink link, int modelCode, std::uint8_t direction, std::uint8_t defaults) {
  const DigitalSetupActions actions = DigitalSetupOk(modelCode, direction, defaults);
  for (const MemoryWrite& w : actions.writes)
    write(link, w.bytes, w.address);
  // The instrument does not answer a memory write: what it holds is read back before it is told
  // to take the lines over, so that a write it did not take is not reported as done.
  for (const MemoryWrite& w : actions.writes) {
    try {
      // The comparison uses the first byte of each write, so each write must hold at least one
      // byte.
      if (ReadDigitalByte(link, w.address) != w.bytes.front()) return false;
    } catch (const ConversionError&) {
      // An unreadable reply counts as a byte not held, so the conversion error does not reach the
      // caller.
      return false;
    }
  }
  // The commands go out after the last byte has matched. When the model has no memory writes, both
  // loops are skipped and the commands are sent straight away.
  for (const std::string& command : actions.commands) link.transport.SendCommand(command, 0, link.portType);
  return true;
}

}  // namespace kx::dm
