// Set-up and configuration commands of a Modbus ASCII module chain.
#include "commserver/modbus/modbus_modules.h"

#include "stream/modbus_control.h"

namespace kx::server {

using namespace kx::stream;
namespace {

// A write's echo is ':', address (2), function (2), register (4), value (4), checksum (2) and CR
// LF: 17 characters.
constexpr uint32_t kEchoChars = 17;
constexpr uint32_t kEchoMs = 1000;
constexpr uint32_t kTypesChars = 47;
constexpr uint32_t kTypesMs = 3000;
constexpr uint32_t kKindChars = 13;
constexpr uint32_t kKindMs = 1000;
// Sixteen data bytes are 32 digits; with ':', address, function, byte count, checksum and CR LF
// that makes 43.
constexpr uint32_t kWordsChars = 43;
constexpr uint32_t kWordsMs = 3000;
constexpr uint32_t kStopChars = 11;
constexpr uint32_t kStopMs = 1000;
constexpr uint32_t kStopPauseMs = 400;
constexpr uint32_t kBreakMs = 100;

constexpr uint16_t kChannelListRegister = 0x402E;
constexpr uint16_t kReferenceChannel = 8;
constexpr uint16_t kEndOfList = 9;
constexpr uint16_t kRateRegister = 0x4040;
constexpr uint16_t kMasterRegister1 = 0x4004;
constexpr uint16_t kMasterRegister2 = 0x4006;
constexpr uint16_t kFrameBytesRegister = 0x4042;
constexpr uint16_t kModeRegister = 0x4044;
constexpr uint16_t kModeFollow = 0x13;
constexpr uint16_t kModeStart = 0x33;
constexpr uint16_t kTypeRegister = 0x80;
constexpr uint16_t kChannelWordsRegister = 0x92;
constexpr uint16_t kModuleWordsRegister = 274;

// The shift is done in int and the cast drops the upper bits: 0x1234 becomes 0x123412, then
// 0x3412.
uint16_t Swap(uint16_t w) { return static_cast<uint16_t>(w << 8 | w >> 8); }

}  // namespace

ModbusModules::ModbusModules(serial::LinkIo& io, std::function<void(bool on)> setBreak)
    : link_(io), io_(io), setBreak_(std::move(setBreak)) {}

bool ModbusModules::setUp(ControlBlock& control, ModbusAsciiParser& parser) {
  const auto range = ModbusRangeFrom(control.moduleRange);
  // A refused range is replaced by one of no modules, so a later channel command finds no module
  // to address and a plan sends nothing.
  range_ = range.value_or(ModbusModuleRange{1, 0});
  parser.configure(range_, ModbusKindBytes(control));
  if (!range) return false;
  if (setBreak_) setBreak_(true);
  io_.sleep(kBreakMs);
  if (setBreak_) setBreak_(false);
  io_.sleep(kBreakMs);
  for (uint32_t m = 0; m < range_.count; ++m) {
    if (!setUpModule(control, m)) return false;
  }
  // The parser is configured a second time because the kind bytes have only now been read from the
  // modules.
  parser.configure(range_, ModbusKindBytes(control));
  control.commandByte = 0;
  return true;
}

bool ModbusModules::setUpModule(ControlBlock& control, uint32_t m) {
  if (link_.ModbusAsciiRequest(address(m), "0400800012") != 0 ||
      link_.ModbusAsciiWait(kTypesChars, kTypesMs) != 0) {
    return false;
  }
  const std::string_view types = link_.reply();
  const int32_t reported = HexValue(types, 1, 2);
  uint8_t nibbles[8];
  for (uint32_t k = 0; k < 8; ++k) {
    // Data starts at character 7 with four digits per word, so 10 + 4k is the last digit of word
    // k: 10 for the first, 38 for the eighth.
    const int32_t nibble = HexValue(types, 10 + 4 * k, 1);
    if (nibble < 0) return false;
    nibbles[k] = static_cast<uint8_t>(nibble);
  }
  if (reported < 0) return false;
  if (link_.ModbusAsciiRequest(address(m), "0400000002") != 0 ||
      link_.ModbusAsciiWait(kKindChars, kKindMs) != 0) {
    return false;
  }
  const int32_t kind = HexValue(link_.reply(), 9, 2);
  if (kind < 0) return false;
  // Nothing is stored until both replies have been read whole, so a module that fails keeps its
  // former type and kind bytes.
  reported_[m] = static_cast<uint8_t>(reported);
  std::copy(nibbles, nibbles + 8, ModbusTypeBytes(control, m));
  ModbusKindBytes(control)[m] = static_cast<uint8_t>(kind);
  return true;
}

bool ModbusModules::command(uint8_t v, ControlBlock& control, ModbusAsciiParser& parser) {
  bool done = false;
  if (v == kModbusStop) {
    done = stop(parser);
  } else if (v == kModbusPlan) {
    done = plan(control, parser);
  } else if (v > kModbusPlan && v <= kModbusLastCommand) {
    done = channelCommand(v, control);
  }
  if (done) control.commandByte = 0;
  return done;
}

bool ModbusModules::stop(const ModbusAsciiParser& parser) {
  // Only the first streaming module is addressed, since the plan made the others follow it. With
  // none streaming, the stop is just the pause and succeeds.
  const int first = parser.firstStreamingModule();
  if (first >= 0) {
    if (link_.ModbusAsciiRequest(address(first), "24") != 0 ||
        link_.ModbusAsciiWait(kStopChars, kStopMs) != 0) {
      return false;
    }
  }
  io_.sleep(kStopPauseMs);
  return true;
}

bool ModbusModules::plan(ControlBlock& control, ModbusAsciiParser& parser) {
  // Clears every possible module, not just those in range, so that one left out of this plan does
  // not keep the word count of an earlier one.
  for (uint32_t m = 0; m < kModbusMaxModules; ++m) parser.setFrameWords(m, 0);
  // The scan's channel count is a budget shared along the chain: with 10 channels and two full
  // masks, the first module gets 8 and the second 2.
  uint32_t remaining = control.scanChannels;
  int first = -1;
  for (uint32_t m = 0; m < range_.count && remaining > 0; ++m) {
    const uint8_t mask = ModbusEnableMask(control, m);
    if (mask == 0) continue;
    if (!planModule(control, m, mask, &remaining, parser, &first)) return false;
  }
  // With no channel enabled there is nothing to start, and the command counts as done.
  if (first < 0) return true;
  // Two bytes per word: four channels and the reference are five words, so 10 bytes. The first
  // module is started last, after its followers have their lists and modes.
  const auto frameBytes = static_cast<uint16_t>(2 * parser.frameWords(first));
  return write(address(first), kFrameBytesRegister, frameBytes) &&
         write(address(first), kModeRegister, kModeStart);
}

bool ModbusModules::planModule(ControlBlock& control, uint32_t m, uint8_t mask,
                               uint32_t* remaining, ModbusAsciiParser& parser, int* first) {
  const uint8_t a = address(m);
  uint16_t reg = kChannelListRegister;
  uint32_t enabled = 0;
  for (uint16_t c = 0; c < 8 && *remaining > 0; ++c) {
    if (((mask >> c) & 1) == 0) continue;
    if (!write(a, reg, c)) return false;
    // Register addresses go up by two per entry: channels 0, 2 and 5 go to 0x402E, 0x4030 and
    // 0x4032, the reference to 0x4034 and the end mark to 0x4036.
    reg = static_cast<uint16_t>(reg + 2);
    ++enabled;
    --*remaining;
  }
  if (!write(a, reg, kReferenceChannel)) return false;
  // A full list has no end mark: eight channels put the reference at 0x403E, and the next address,
  // 0x4040, is the rate register.
  if (enabled < 8 && !write(a, static_cast<uint16_t>(reg + 2), kEndOfList)) return false;
  // The reference takes a word in each frame beside the enabled channels.
  const uint32_t words = enabled + 1;
  parser.setFrameWords(m, words);
  // The first module with channels becomes the master and gets only its rate here; plan writes its
  // frame bytes and start mode once the others are set.
  if (*first < 0) {
    *first = static_cast<int>(m);
    return write(a, kRateRegister, static_cast<uint16_t>(control.moduleConfig[0] - 1));
  }
  const uint8_t master = address(static_cast<uint32_t>(*first));
  return write(a, kMasterRegister1, master) && write(a, kMasterRegister2, master) &&
         write(a, kFrameBytesRegister, static_cast<uint16_t>(2 * words)) &&
         write(a, kModeRegister, kModeFollow);
}

bool ModbusModules::channelCommand(uint8_t v, ControlBlock& control) {
  const uint8_t channel = control.modbusChannel;
  // Channel 19 is channel 3 of module 2, counted from 0.
  const uint32_t m = channel / 8u;
  const uint32_t c = channel & 7u;
  // A channel of a module outside the chain addresses no module: the command is not done.
  if (m >= range_.count) return false;
  const uint8_t a = address(m);
  switch (v) {
    case 26:
      // Each channel's type is two addresses on: channel 3 is at 0x86.
      return write(a, static_cast<uint16_t>(kTypeRegister + 2 * c),
                   ModbusChannelType(control, m, c));
    case 27:
      // Eight words of two addresses each make a step of 16: channel 3 starts at 0xC2.
      return writeWords(a, static_cast<uint16_t>(kChannelWordsRegister + 16 * c), control);
    case 28:
      return readWords(a, static_cast<uint16_t>(kChannelWordsRegister + 16 * c), control);
    case 29:
      // Here the selected channel only picks the module; its number within the module does not
      // matter.
      return writeWords(a, kModuleWordsRegister, control);
    case 30:
      return readWords(a, kModuleWordsRegister, control);
    default:
      return false;
  }
}

bool ModbusModules::writeWords(uint8_t a, uint16_t firstRegister,
                               const ControlBlock& control) {
  for (uint32_t k = 0; k < 8; ++k) {
    const auto reg = static_cast<uint16_t>(firstRegister + 2 * k);
    // The first write without an echo ends the loop, and the words before it are already in the
    // module.
    if (!write(a, reg, Swap(control.moduleConfig[k]))) return false;
  }
  return true;
}

bool ModbusModules::readWords(uint8_t a, uint16_t firstRegister, ControlBlock& control) {
  // The count "0010" is 16 bytes, the eight words.
  if (link_.ModbusAsciiRequest(a, "04" + Hex4(firstRegister) + "0010") != 0 ||
      link_.ModbusAsciiWait(kWordsChars, kWordsMs) != 0) {
    return false;
  }
  uint16_t words[8];
  for (uint32_t k = 0; k < 8; ++k) {
    const int32_t w = HexValue(link_.reply(), 7 + 4 * k, 4);
    if (w < 0) return false;
    words[k] = Swap(static_cast<uint16_t>(w));
  }
  // Copied only after all eight words parsed, so a bad reply leaves moduleConfig as it was.
  for (uint32_t k = 0; k < 8; ++k) control.moduleConfig[k] = words[k];
  return true;
}

bool ModbusModules::write(uint8_t a, uint16_t reg, uint16_t value) {
  // Waiting for each echo keeps requests from overlapping on the line. The wait matches address
  // and function, so the echoed register and value are not compared.
  return link_.ModbusAsciiRequest(a, "06" + Hex4(reg) + Hex4(value)) == 0 &&
         link_.ModbusAsciiWait(kEchoChars, kEchoMs) == 0;
}

}  // namespace kx::server
