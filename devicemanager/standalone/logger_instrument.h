// The stand-alone logger's exchanges with its instrument: scan state, firmware revision, gain
// calibration words, the configuration run, the clock, the remote bytes and the digital lines.
// Everything goes through the command transport and the device-memory operations with the port
// type of the selected device entry; replies to writes are not checked.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devicemanager/logger/config_memory.h"
#include "devicemanager/logger/kx913_config.h"
#include "devicemanager/logger/remote_options.h"
#include "devicemanager/devices/device_queries.h"
#include "devicemanager/transport/command_transport.h"

namespace kx::dm {

struct LoggerLink {
  CommandTransport& transport;
  DeviceQueries& queries;
  int16_t portType;
};

// 0 idle, 1 scanning, -1 no usable answer ("A5" once without and once with its answer).
int GetScanState(LoggerLink link);

// The "A2" revision at the dialog's opening: up to four tries; nothing read gives `silent` (a
// reply that is not four characters: the opening ends without a word) or `failed` (four
// unreadable replies).
enum class RevisionRead { read, silent, failed };
RevisionRead ReadRevisionA2(LoggerLink link, KX_913& config);

// One byte of device memory read in binary (0 when nothing came).
std::uint8_t ReadMemoryByte(LoggerLink link, std::uint16_t address);
// Writes bytes at an address (after a NUL on a serial port, which resets the instrument's
// command parser).
void WriteConfigBytes(LoggerLink link, const std::vector<std::uint8_t>& bytes, std::uint16_t address);
void WriteConfigBytes(LoggerLink link, const MemoryWrite& write);

// The input-range set from its memory word, read as text and taken as a decimal number (throws
// ConversionError when it is not one).
std::int16_t ReadGainRangeSet(LoggerLink link);
// The calibration factor per gain index into config.gainFactors.
void ReadGainFactors(LoggerLink link, KX_913& config, int modelCode);

// Whether the instrument's memory holds the bytes of the writes (read back in binary).
bool MemoryHolds(LoggerLink link, const std::vector<MemoryWrite>& writes);

// Writes the configuration after "RR": per channel its scan-list entry and memory (onChannel is
// told before and after each channel, for showing progress), then the scan-list tail and the
// control bytes; reads them back and, when the instrument holds them all, sends "GG". False (no
// "GG") when it does not.
bool RunConfiguration(LoggerLink link, KX_913& config, int modelCode, std::uint8_t remoteOptions,
                      const std::function<void(int channel, bool writing)>& onChannel);

// The instrument's clock text ("Q0") and the three commands that set it to a UTC instant.
std::string ReadInstrumentClock(LoggerLink link);
void SetInstrumentClock(LoggerLink link, std::chrono::sys_seconds utc);

// Remote Options "OK": rewrites the two remote bytes and returns the remote options byte;
// nothing when the instrument does not hold them afterwards.
std::optional<std::uint8_t> WriteRemoteOptions(LoggerLink link, const RemoteChoices& choices);

// Digital Setup: a memory byte read as text (throws ConversionError on an unreadable reply), and
// "OK"'s writes and commands for the model. A logger's bytes are read back before "G0"; false
// (and nothing taken over) when the instrument does not hold them.
std::uint8_t ReadDigitalByte(LoggerLink link, std::uint16_t address);
bool WriteDigitalSetup(LoggerLink link, int modelCode, std::uint8_t direction, std::uint8_t defaults);

}  // namespace kx::dm
