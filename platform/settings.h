// The per-user settings tree that stands in for the registry: keys with subkeys and string or
// DWORD values, names compared case-insensitively. HKEY_CURRENT_USER is a tree of files under
// ConfigFolder()/settings; HKEY_LOCAL_MACHINE answers only the USB serial-port enumeration keys,
// built from sysfs (root from KX_SYSFS_ROOT, else /sys), with "COMn" names from the port folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace plat {

enum class SettingsRoot { CurrentUser, LocalMachine };

class SettingsKey {
 public:
  SettingsKey() = default;
  // RegOpenKeyEx / RegCreateKeyEx: path uses "\" between key names. Not valid (with
  // GetLastError() 2) when the key is missing and create is false. LocalMachine is read-only.
  static SettingsKey Open(SettingsRoot root, const std::string& path, bool create = false);

  bool valid() const { return impl_ != nullptr; }
  explicit operator bool() const { return valid(); }
  SettingsKey subkey(const std::string& path, bool create = false) const;

  std::vector<std::string> subkeyNames() const;
  std::vector<std::string> valueNames() const;
  // A DWORD value reads as its decimal text through queryString.
  std::optional<std::string> queryString(const std::string& name) const;
  std::optional<DWORD> queryDword(const std::string& name) const;
  bool setString(const std::string& name, const std::string& value);
  bool setDword(const std::string& name, DWORD value);
  bool deleteValue(const std::string& name);

  struct Impl;

 private:
  explicit SettingsKey(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

// One USB serial device as the system's USB serial drivers list it.
struct UsbSerialDevice {
  std::string service;       // "usbser" (CDC ACM) or "FTSER2K" (FTDI)
  std::string instancePath;  // "USB\VID_xxxx&PID_yyyy\serial" or "FTDIBUS\VID_xxxx+PID_yyyy+serialA\0000";
                             // "serial&ttyACM0" where terminals share a serial text
  std::string portName;      // "COMn"
  std::string friendlyName;  // product text
  std::string deviceNode;    // "/dev/ttyUSB0"
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

// USB serial devices found under the sysfs root; a device without a COM link gets the lowest
// free COMn link in the port folder (as the system assigns a number to a new device).
std::vector<UsbSerialDevice> EnumerateUsbSerialDevices();

}  // namespace plat
