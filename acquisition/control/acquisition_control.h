// Acquisition control from the program's side: requests to the serial acquisition server
// through the command byte and its two semaphores, the scan words written before a start, the
// first start and the opening of the acquisition with its screen buffer, the burst command of the
// stream family, and the published header that other processes follow.
//
// Every wait on the server is bounded (acquisition/buffers/handshake.h): a server that ended or
// stays silent counts as a failed request.
#pragma once

#include <cstdint>
#include <vector>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Writes `command` into commandByte (deviceCode kept), waits for the end of the previous
// request on KXCommSem2 and lets the server go on: false when the server did not answer.
bool SendCommCommand(ProgramState& state, std::uint8_t command);
// The start bits of commandByte.
void PrepareStartCommand(ProgramState& state);
// A remote-storage mode is on, or a remote-event mode outside the letter-3 device.
bool RemoteModeOn(const ProgramState& state);
// `storageFlags` with bits 4-7 from the remote modes (the header's storage word, bits 12-15:
// event on, storage on, event mode 2, storage mode 2).
std::uint8_t RemoteStorageFlags(const ChannelTable& state, std::uint8_t storageFlags);
// The gain codes of the gain-pair device: channel 1's two bits in bits 2-3, channel 0's in 0-1.
std::uint16_t GainPairCodes(const ChannelTable& state);
// The control block's gain codes: the gain pairs of letter '2', the enabled channels 1-16 of the
// standard-stream group and letter 'd' (the device scans what they name); others keep theirs.
void StoreGainCodes(ProgramState& state);
// Error 162 when deviceCode is 0xFF, else 104.
void ShowDeviceStopError(AcquisitionLinks& state, ui::HWND owner);
// An Ethernet instrument's start sequence under the ring mutex (the driver's sukx469 with '3'):
// stop, the channel list with the divisor of the set-up in force, start. True when it failed.
bool RestartEthernetInstrument(ProgramState& state);
// The pace the server stores scans at: averageCount (the frames each scan averages) and, for a
// module chain, the period of its frame rounds in ms (moduleConfig[0]), which together give the
// header's seconds per scan.
void StoreScanPace(const ProgramState& state, AcquisitionControlBlock& cb);
// A module chain's channels: the enable mask of each module (channel c is bit c % 8 of module
// c / 8) and scanChannels from the channel list in force; the chain's start places those channels
// and no others.
void StoreModuleChannels(const ChannelTable& state, AcquisitionControlBlock& cb);
// Fills the scan words and hands the screen buffer to the compressor; with restartServer the
// producer is restarted (raises the program's exception 5 when it fails).
void StartAcquisition(ProgramState& state, bool restartServer);
// What the producer puts into one display column: the display compression's scans (the
// header's compression, at least 1, as a multiple of the skip columns), taken as compressionCode
// + 1 times one scan followed by the skip columns less one passed over (skipSamples). The skip
// factor counts frames at the full rate: at a rate divisor it spans fewer scans.
void SetCompressorColumns(ProgramState& state);
// Screen buffer, scan start: 0, or -1 after its message.
int OpenAcquisition(ProgramState& state, ui::HWND owner);
// Device code 'F': the burst divisor as a negative command byte.
void SendBurstCommand(ProgramState& state);
// Lets a T0 or 91x instrument that the server paused after its DSR line dropped come back: the
// server then restarts its scan until DSR returns and continues the recording after a gap.
// Called on every display update; true when a pause was released.
bool ReleaseDevicePause(ProgramState& state);

// The header image published for other processes: the header and `records` channel records
// (110 + 36 x records bytes).
std::vector<std::uint8_t> HeaderImageBytes(const ChannelTable& state, unsigned records);
// set_acq_header with 255 records the first time, then with the enabled channels.
void PublishFileHeader(ProgramState& state);

inline constexpr std::uint32_t kExceptionDeviceStart = 5;

}  // namespace kx::acq
