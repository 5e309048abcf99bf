// Reading and writing device memory: "E" sets the address, "W00"+hex2 writes a byte, "Y"/"y"
// read words as text or bytes raw.
#include <algorithm>

#include "devicemanager/devices/device_commands.h"
#include "devicemanager/devices/device_queries.h"
#include "devicemanager/globals/number_text.h"
#include "platform/ticks.h"

namespace kx::dm {

void DeviceQueries::WriteDeviceMemory(const std::string& bytes, int16_t portType, int count, uint16_t address) {
  t_.SendCommand(SetAddressCommand(address), 0, portType);
  for (int i = 0; i < count && i < static_cast<int>(bytes.size()); ++i)
    t_.SendCommand(WriteByteCommand(static_cast<uint8_t>(bytes[static_cast<size_t>(i)])), 0, portType);
}

MemoryRead DeviceQueries::ReadDeviceMemory(const std::string& addressHex, int16_t portType, bool binary, int count) {
  const uint16_t address = static_cast<uint16_t>(ParseInteger("$" + addressHex).value_or(0));
  const uint16_t words = static_cast<uint16_t>(std::max(count, 0));
  const std::string setAddress = SetAddressCommand(address);
  const std::string read = binary ? ReadBytesCommand(words) : ReadWordsCommand(words);
  // The echoes of the two commands are 10 characters.
  const size_t expected = (binary ? static_cast<size_t>(words) : 3u * words) + 10;
  MemoryRead result;
  if (portType == PORT_SERIAL) {
    result = readSerialMemory(setAddress, read, binary, count, expected);
  } else {
    t_.SendCommand(setAddress, 0, portType);
    result.data = t_.SendCommand(read, static_cast<int16_t>(-static_cast<int>(expected - 10)), portType);
  }
  t_.comm().ReceiveMode = rmTERM;
  result.length = static_cast<int32_t>(result.data.size());
  return result;
}

// The serial road writes both commands itself, without a CR, and waits for the whole reply.
MemoryRead DeviceQueries::readSerialMemory(const std::string& setAddress, const std::string& read, bool binary,
                                           int count, size_t expected) {
  MemoryRead result;
  CommandTransport::Exchange exchange(t_);
  if (!exchange.ok()) return result;
  MSComm& comm = t_.comm();
  comm.ReceiveMode = binary ? rmRAW : rmTERM;
  const bool opened = t_.OpenSerialIfClosed(t_.state().CurrentComPort);
  comm.Input();  // bytes left from before are no part of this reply
  comm.InputBytes();
  const std::string nul(1, NUL);
  comm.Output(nul + setAddress + nul + read);
  if (count > 0) {
    for (int i = 0; i < 1000 && comm.InBufferCount() < static_cast<int64_t>(expected); ++i) t_.WaitStep(10);
  } else {
    plat::Sleep(static_cast<plat::DWORD>(std::max(-count - 1, 10)));
  }
  if (binary) {
    const std::vector<uint8_t> bytes = comm.InputBytes();
    if (bytes.size() > 10) result.data.assign(bytes.begin() + 10, bytes.begin() + 10 + std::min<size_t>(bytes.size() - 10, static_cast<size_t>(std::max(count, 0))));
  } else {
    const std::string text = comm.Input();
    if (text.size() > 10) result.data = text.substr(10);
  }
  if (opened && comm.PortOpen()) comm.Close();
  return result;
}

}  // namespace kx::dm
