// The configuration image of a 913-family instrument's flash memory and its file "<serial>.bin".
//
// Flash file, 53 bytes:
//   offset size  content
//   0      1     version mark: the saving program's version (major.minor) x 100, rounded, low
//                byte; files below 130 come from versions whose images cannot be written back
//   1      52    the bytes at the flash-table addresses, in table order: 0x0604-0x0607 (the
//                instrument's serial number, a 32-bit little-endian value whose eight upper-case
//                hexadecimal digits are the serial number text), 0x060D-0x060F, 0x06A0-0x06AB,
//                0x06C0, 0x0718-0x0737
// Worked example: program version 1.54, serial number 00012345, every other byte 0:
//   9A 45 23 01 00 00 ... 00 (53 bytes)
//
// Save reads each byte with "E" + hex4(address) (mode 0) and "y0001" (mode -1); restore writes
// each with "E" + hex4(address) (mode 0) and "W" + hex4(byte) (mode 50: the instrument is given
// 50 ms per byte), 104 commands in all. The byte writes get no reply: after them the image is
// read back as the save reads it, and the restore is reported only when it matches the file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devicemanager/command_exchange.h"

namespace kx::dm {

inline constexpr std::size_t kFlashImageBytes = 52;
inline constexpr std::size_t kFlashFileBytes = kFlashImageBytes + 1;
inline constexpr std::uint8_t kFlashMinimumMark = 130;
using FlashImage = std::array<std::uint8_t, kFlashImageBytes>;

// The 52 device-memory addresses of the image, in file order.
const std::array<std::uint16_t, kFlashImageBytes>& FlashTable();

// Whether the model keeps a configuration image (913, 915, 918, 919).
bool FlashModelSupported(int modelCode);
// The version mark of a program version text "major.minor".
std::uint8_t FlashVersionMark(std::string_view appVersion);
// "<serial>.bin"
std::string FlashFileName(const std::string& serialNumber);

// Reads the image; nothing when a byte did not arrive (the file must then not be written).
std::optional<FlashImage> ReadFlashImage(const CommandExchange& exchange);
std::vector<std::uint8_t> FlashFileBytes(std::uint8_t versionMark, const FlashImage& image);

enum class FlashFileCheck { Ok, OldVersion, NotCompatible };
inline constexpr char kFlashNotCompatible[] = "File is not compatible.";
// A file belongs to the instrument `serialNumber` when it has 53 bytes and its serial-number
// bytes spell that serial number; below the minimum mark it is refused silently.
FlashFileCheck CheckFlashFile(const std::vector<std::uint8_t>& file, std::string_view serialNumber);
// The 104 commands that write a checked file's image back.
std::vector<InstrumentCommand> FlashRestoreCommands(const std::vector<std::uint8_t>& file);
// Whether an image read back from the instrument is the one a checked file holds (a read that
// did not complete is not).
bool FlashImageHeld(const std::optional<FlashImage>& readBack, const std::vector<std::uint8_t>& file);

inline constexpr char kSaveFlashFinished[] = "Save Flash Finished.";
inline constexpr char kRestoreFlashFinished[] = "Restore Flash Finished.";

}  // namespace kx::dm
