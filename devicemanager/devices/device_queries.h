// The queries that read an instrument's identity and state, and device-memory reads and writes,
// all through the command transport to the instrument the caller made current (serial:
// CurrentComPort; TCP: the connected client).
//
// Retry rule: a query that may be repeated sets the retry-pending flag and zeroes the count,
// asks again while the flag is set and the count is below 3, clears the flag on a good reply
// and counts a bad one. After three bad replies GetModel, GetFlags and GetDescription show
// "Error communicating with Device." once (and write it to the debug log).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "devicemanager/devices/device_table.h"
#include "devicemanager/transport/command_transport.h"

namespace kx::dm {

inline constexpr const char* kCommunicationError = "Error communicating with Device.";

// The retry state the queries share.
struct RetryState {
  bool retryPending = false;
  int16_t retryCount = 0;
};

// What a device-memory read returned: the bytes or text, and its length.
struct MemoryRead {
  std::string data;
  int32_t length = 0;
};

class DeviceQueries {
 public:
  DeviceQueries(CommandTransport& transport, DeviceTable& table) : t_(transport), table_(table) {}

  // Called when an instrument's firmware is older than 2.06: its remote storage is not to be
  // offered (the stand-alone configuration clears storageEnabled).
  std::function<void()> disableRemoteStorage;

  // Queries of an instrument during discovery (index: its entry in the device table).
  int16_t GetModel(int16_t portType);
  int16_t GetStatus(int index, int16_t portType);
  std::string GetSerialNumber(int16_t portType);
  int32_t GetFlags(int index, int16_t portType);
  int16_t GetRateFlag(int16_t portType);

  // The main form's operations.
  double GetFirmwareRev(int32_t address, int16_t portType, int16_t modelCode);
  std::string GetDescription(int16_t portType, int16_t modelCode, double firmwareRevision);
  void WriteDeviceMemory(const std::string& bytes, int16_t portType, int count, uint16_t address);
  MemoryRead ReadDeviceMemory(const std::string& addressHex, int16_t portType, bool binary, int count);

  RetryState& retry() { return retry_; }

 private:
  // Runs attempt under the retry rule; true once an attempt gave a good reply.
  bool withRetries(const std::function<bool()>& attempt);
  void reportFailure();
  MemoryRead readSerialMemory(const std::string& setAddress, const std::string& read, bool binary, int count,
                              size_t expected);

  CommandTransport& t_;
  DeviceTable& table_;
  RetryState retry_;
};

}  // namespace kx::dm
