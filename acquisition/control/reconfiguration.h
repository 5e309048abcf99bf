// Stopping, reconfiguring and restarting a running acquisition: the producer (serial server or
// Ethernet scan) and the compressor are quieted before the configuration changes, the buffers
// are made again for the new channels and the scan restarts; and the smaller requests around
// it: a producer restart, the stop of the grouped devices, the gain codes with a restart, the
// burst-gain warning of the 91x series and the power-off wait of the KX-384.
//
// Every wait on the server, the compressor or the device is bounded: a peer that does not
// answer counts as a failed request.
#pragma once

#include <cstdint>

#include "acquisition/program/program_state.h"

namespace kx::acq {

inline constexpr std::uint32_t kExceptionConfiguration = 5;

// Quiets the compressor and the producer before a reconfiguration (only once a scan was
// started); with `releaseBuffer` the producer also lets go of the disk buffer.
void StopForReconfigure(ProgramState& state, bool releaseBuffer);
// The release step of StopForReconfigure for a stopped family that streams on its own: the
// server lets the disk buffer go.
void ReleaseStreamingServer(ProgramState& state);
// Stops, applies the configuration (exception 5 when it fails), makes the screen buffer again
// and restarts (exception 8 when that fails).
void ReconfigureAcquisition(ProgramState& state);
// After StopForReconfigure: makes the screen buffer again for the channels now enabled and
// restarts (exception 8 when that fails).
void ReopenAcquisition(ProgramState& state);
// A scan was started on the buffers in place (over either link): a change of what it scans
// must stop and restart it.
inline bool ScanRunning(const AcquisitionLinks& state) { return state.buffers.has_value() && state.scanStarted; }
// Stops a running acquisition, lets `change` act, and starts it again (the device takes the
// channel records and settings as they then are).
template <typename Change>
void WithScanStopped(ProgramState& state, Change change) {
  const bool running = ScanRunning(state);
  if (running) StopForReconfigure(state, true);
  change();
  if (running) ReopenAcquisition(state);
}
// While a scan runs: the compression code and the RESTART flag.
void RequestProducerRestart(ProgramState& state);
// Ethernet: ends the device-restart thread and stops the scan; its byte count is added to
// ethernetBytes.
void StopScan(ProgramState& state);
// Ends the device-restart thread the alarm handling started (acquisition/status/alarms.cpp): it
// may finish its reconnect first, except at shutdown.
void EndRestartThread(ProgramState& state);
// The stop of working letter 'Z' outside the gain-pair and standard-stream groups: true when
// it failed.
bool StopDeviceSerial(ProgramState& state);
// Writes the gain codes and restarts: true when it failed.
bool ApplyGainsAndRestart(ProgramState& state);
// The 91x series' warning that a gain is too high for burst sampling with several channels.
void CheckBurstGain(ProgramState& state, ui::HWND owner);
// Device code 0x14: asks for the device's power to go off until the server reports no channels;
// `attempts` bounds the questions.
void WaitDevicePowerOff(ProgramState& state, ui::HWND owner, unsigned attempts = 20);

}  // namespace kx::acq
