// The COM port of a USB instrument, found among the USB serial devices the system lists for its
// CDC serial driver (the "usbser" enumeration of the machine settings), and the driver instance
// for that port: KX1nnNT.DLL, or a private copy of KX100NT.DLL under that name when the instance
// file does not exist.
//
// An enumeration value counts when its name is all decimal digits and its text is
// "USB\<vendor and product>\<serial>": the product part is compared, without regard to case,
// with "Vid_<vendor>&Pid_4070" (KX-407), "&Pid_4190" (KX-419) and "&Pid_4320" (KX-432), in that
// order of precedence for the letter; the port is the number after the last 'M' of the device's
// friendly name ("USB Serial Device (COM12)" gives 12).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx::acq {

// The maker's USB vendor id (four hexadecimal digits in the match texts).
inline constexpr std::uint16_t kDefaultUsbVendorId = 0x2A1B;

struct UsbInstrument {
  std::uint16_t comPort = 0;
  bool usbTextList = false;   // product 4190
  bool usb7 = false;          // product 4320
  std::uint8_t letter = '-';  // '7', '1' or '-'
};

// The first listed instrument of the vendor, or nothing.
std::optional<UsbInstrument> FindUsbInstrument(std::uint16_t vendorId);

// `libraryName` with characters 3 and 4 replaced by the port's two decimal digits.
std::string LibraryNameForPort(const std::string& libraryName, std::uint16_t comPort);

// Copies KX100NT.DLL of the system folder to `libraryName` in the private instance-copy folder
// (created for this user only) and returns the copy's path, or "" when it cannot be made.
std::string CopyDriverForInstance(const std::string& libraryName);

// Removes such a copy and the copies of the helper programs the driver placed beside it for
// the same instance (the server, the compressor, the disk writer and the scan helper), at the
// end of the program that made it. Other instances' files in the folder stay.
void RemoveInstanceCopies(const std::string& copyPath);

}  // namespace kx::acq
