// The flash table, the flash file and its check, and the save and restore command sequences.
#include "devicemanager/flash/flash_image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "common/byte_order.h"
#include "devicemanager/devices/device_commands.h"

namespace kx::dm {
namespace {

constexpr int kAddressMode = 0;
constexpr int kByteReadMode = -1;
constexpr int kByteWriteMode = 50;

}  // namespace

// Built on the first call. The inclusive runs hold 4 + 3 + 12 + 1 + 32 = 52 addresses; this sum
// must stay equal to kFlashImageBytes, as the fill has no bounds check. The order is also the
// file's, so changing it would send the bytes of saved files to other addresses.
const std::array<std::uint16_t, kFlashImageBytes>& FlashTable() {
  static const std::array<std::uint16_t, kFlashImageBytes> table = [] {
    std::array<std::uint16_t, kFlashImageBytes> t{};
    std::size_t i = 0;
    const auto run = [&](std::uint16_t from, std::uint16_t to) {
      // The counter is wider than the addresses, so a run ending at 0xFFFF would still stop.
      for (unsigned a = from; a <= to; ++a) t[i++] = static_cast<std::uint16_t>(a);
    };
    run(0x0604, 0x0607);
    run(0x060D, 0x060F);
    run(0x06A0, 0x06AB);
    run(0x06C0, 0x06C0);
    run(0x0718, 0x0737);
    return t;
  }();
  return table;
}

bool FlashModelSupported(int modelCode) {
  return modelCode == 913 || modelCode == 915 || modelCode == 918 || modelCode == 919;
}

std::uint8_t FlashVersionMark(std::string_view appVersion) {
  const double version = std::strtod(std::string(appVersion).c_str(), nullptr);
  // Rounding matters because a product such as 1.15 * 100 falls just below 115 in floating point
  // and would be cut to 114.
  return static_cast<std::uint8_t>(std::llround(version * 100) & 0xFF);
}

std::string FlashFileName(const std::string& serialNumber) { return serialNumber + ".bin"; }

std::optional<FlashImage> ReadFlashImage(const CommandExchange& exchange) {
  FlashImage image{};
  for (std::size_t i = 0; i < kFlashImageBytes; ++i) {
    exchange(SetAddressCommand(FlashTable()[i]), kAddressMode);
    const std::string reply = exchange(ReadBytesCommand(1), kByteReadMode);
    // One missing or longer reply abandons the whole read, so a partial image is never returned.
    if (reply.size() != 1) return std::nullopt;
    image[i] = static_cast<std::uint8_t>(reply[0]);
  }
  return image;
}

std::vector<std::uint8_t> FlashFileBytes(std::uint8_t versionMark, const FlashImage& image) {
  std::vector<std::uint8_t> file(kFlashFileBytes);
  file[0] = versionMark;
  std::copy(image.begin(), image.end(), file.begin() + 1);
  return file;
}

FlashFileCheck CheckFlashFile(const std::vector<std::uint8_t>& file, std::string_view serialNumber) {
  // Tested before the size, so an old file is reported as such whatever its length. An empty file
  // falls through to NotCompatible.
  if (!file.empty() && file[0] < kFlashMinimumMark) return FlashFileCheck::OldVersion;
  if (file.size() != kFlashFileBytes || serialNumber.size() != 8) return FlashFileCheck::NotCompatible;
  // The size check above guarantees the four bytes read here. Bytes 45 23 01 00 give 0x00012345,
  // compared as "00012345".
  const std::string stored = Hex(*loadLe<std::uint32_t>(file, 1), 8);
  for (std::size_t i = 0; i < 8; ++i)
    if (std::toupper(static_cast<unsigned char>(serialNumber[i])) != stored[i]) return FlashFileCheck::NotCompatible;
  return FlashFileCheck::Ok;
}

// Each write must directly follow the command that sets its address. The index i + 1 skips the
// version mark; a byte 0x45 is sent as "W0045".
std::vector<InstrumentCommand> FlashRestoreCommands(const std::vector<std::uint8_t>& file) {
  std::vector<InstrumentCommand> commands;
  for (std::size_t i = 0; i < kFlashImageBytes && i + 1 < file.size(); ++i) {
    commands.push_back({SetAddressCommand(FlashTable()[i]), kAddressMode});
    commands.push_back({"W" + Hex(file[i + 1], 4), kByteWriteMode});
  }
  return commands;
}

bool FlashImageHeld(const std::optional<FlashImage>& readBack, const std::vector<std::uint8_t>& file) {
  // The size is compared first because std::equal takes its length from the image alone and would
  // read past a shorter file.
  return readBack && file.size() == kFlashFileBytes && std::equal(readBack->begin(), readBack->end(), file.begin() + 1);
}

}  // namespace kx::dm
