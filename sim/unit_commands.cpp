// What the configuration instruments do for each complete command and what they answer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sim/unit_instrument.h"

namespace kx::sim {
namespace {

using namespace std::chrono;

// The value of a text made only of digits of the base; -1 otherwise.
int64_t numberOf(const std::string& text, int base) {
  // strtoll reports 0 for an empty text, which would look like a valid number.
  if (text.empty()) return -1;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, base);
  // strtoll takes a sign or a leading space by itself, hence the look at the first character. A
  // text such as "12G4" stops at the G and gives -1.
  if (*end != '\0' || text[0] == '-' || text[0] == '+' || text[0] == ' ') return -1;
  return value;
}

// Pads three-digit models with a zero: 913 gives "0913", 4180 stays "4180".
std::string fourDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", value);
  return text;
}

std::string hex2(uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

}  // namespace

// Runs one complete command and returns only its answer, since handleByte has already echoed the
// characters. Fixed commands are compared first; what remains is taken as a letter with a number.
// Commands without an answer, and unknown ones, return an empty text.
std::string UnitInstrument::execute(const std::string& command) {
  const std::string argument = command.substr(1);
  const bool fourDigit = IsFourDigitModel(config_.modelCode);
  const std::string code = fourDigits(config_.modelCode);
  // The card's fields and image are brought up to date only when a command needs them. "s" belongs
  // here because a recording that ended on a full card must be closed, and its space taken off,
  // before another starts.
  if (command[0] == 'Z' || command == "m0" || command == "FX" || command[0] == 's') syncCard();
  if (command == "A0") return "VORNA " + code;
  if (command == "A1") return code;
  if (command == "A2") return config_.firmware;
  // The error state hides the recording state: "X" is answered even while recording.
  if (command == "A5") return fourDigit ? "" : errorState_ ? "X" : recording_ ? "1" : "0";
  if (command == "A7") {
    if (fourDigit || std::atoi(config_.firmware.c_str()) < 205) return "";
    // Read from the memory map, so a description the host wrote with "W" is what comes back.
    return std::string(memory_.begin() + 0x06B0, memory_.begin() + 0x06C0);
  }
  if (command == "N0") {
    std::string serial = config_.serialNumber;
    // Pads or cuts to eight characters, which keeps the answer at ten: "A1B2C3D4" with the high
    // rate gives "A1B2C3D401".
    serial.resize(8, ' ');
    return serial + "0" + (config_.highRate ? "1" : "0");
  }
  if (command == "V0") return code + " " + config_.firmware;
  if (command == "GG" || command == "G0") {
    ++commits_;
    return "";
  }
  if (command == "Z0") return cardStatus();
  if (command == "Z3") return "0 " + std::to_string(card_.rateDivider) + " " + std::to_string(card_.channels) + " 0";
  if (command == "Z4") return std::to_string(card_.burstCounter) + " " + std::to_string(card_.oldestData);
  if (command == "Z5") return card_.present ? "1" : "0";
  if (command == "s3") {
    startCardRecording();
    return "";
  }
  if (command == "s0") {
    stopCardRecording();
    return "";
  }
  if (command == "FX") {
    if (!card_.present || card_.locked || recording_) return "X";  // a card being recorded on is not formatted
    card_.position = 0;
    card_.wrapped = false;
    // Gives back what closed recordings took: 1047038 + 1538 is 1048576 again.
    card_.freeSpace += recordedBytes_;
    recordedBytes_ = 0;
    // Without a volume there is nothing to rebuild from, and an image set directly stays as it is.
    if (card_.volume) {
      card_.volume->files.clear();
      card_.image = BuildCardImage(*card_.volume);
    }
    return "V";
  }
  if (command == "m0") return cardBlock();
  if (command == "Q0") return clockText();
  if (command == "bL") {
    // From the next byte on, handleByte passes everything to loaderByte until the end record.
    loader_ = true;
    return "";
  }
  // Kept as text and taken before the number check, so an entry cut short by CR is stored too.
  if (command[0] == 'L') {
    scanList_.push_back(command);
    return "";
  }
  // Clock commands carry decimal digits, the rest hexadecimal: "I2403" is 2403, while "E06B0" is
  // address 0x06B0.
  const int64_t value = numberOf(argument, command[0] == 'I' || command[0] == 'J' || command[0] == 'K' ? 10 : 16);
  if (value < 0) return "";
  switch (command[0]) {
    case 'E': address_ = static_cast<uint16_t>(value); return "";
    case 'W':
      // Only the low byte of the four digits is stored: "W00AB" writes 0xAB. The address then
      // moves on, so successive writes fill successive bytes.
      memory_[address_] = static_cast<uint8_t>(value & 0xFF);
      ++address_;
      return "";
    case 'Y': return memoryRead(static_cast<uint32_t>(value), true);
    case 'y': return memoryRead(static_cast<uint32_t>(value), false);
    case 'd':
      // Three-digit models take the command and ignore its value.
      if (fourDigit) digitalDirection_ = static_cast<uint8_t>(value);
      return "";
    case 'e': cardAddress_ = static_cast<uint64_t>(value); return "";
    case 'I': case 'J': case 'K': setClockFields(command[0], argument); return "";
    default: return "";
  }
}

// Moves the shared address past what it read, so the next read or write continues there. As text,
// a byte becomes three characters, 207 giving "0CF"; otherwise it is sent raw.
std::string UnitInstrument::memoryRead(uint32_t count, bool text) {
  std::string reply;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t byte = memory_[address_++];
    if (text) reply += "0" + hex2(byte);
    else reply.push_back(static_cast<char>(byte));
  }
  return reply;
}

std::string UnitInstrument::cardStatus() const {
  // Free space 0 is how the host recognizes a missing card.
  if (!card_.present) return "0 0 0 0 0 0";
  return std::to_string(card_.freeSpace) + " " + std::to_string(card_.position) + " " + (card_.wrapped ? "1" : "0") +
         " " + (card_.fileOpen ? "1" : "0") + " " + (recording_ ? "1" : "0") + " " + (card_.stopOnFull ? "1" : "0");
}

std::string UnitInstrument::cardBlock() {
  // A leading '0' and 512 data bytes. What lies past the image stays zero: with 1040 bytes and
  // address 1024, 16 bytes are copied.
  std::string block(513, '\0');
  block[0] = '0';
  for (size_t i = 0; i < 512; ++i) {
    const uint64_t at = cardAddress_ + i;
    if (at < card_.image.size()) block[1 + i] = static_cast<char>(card_.image[at]);
  }
  // Advances even past the end of the image, so repeated "m0" commands read block after block.
  cardAddress_ += 512;
  return block;
}

// Whatever can refuse the start is checked before anything changes. The "s3" command drops the
// result, so the host learns of a refusal only through "A5".
bool UnitInstrument::startCardRecording() {
  // 2048 bytes or less count as a full card.
  if (!config_.standAlone || !card_.present || card_.freeSpace <= 2048 || recording_) return false;
  auto file = CardRecording::Start(memory_.data(), clockMs_, static_cast<uint64_t>(card_.freeSpace));
  if (!file) return false;
  // From here on the image is built from the volume, so an image set directly is replaced at the
  // next sync.
  if (!card_.volume) card_.volume = CardImageSpec{};
  char name[16];
  // Numbered by the files present: the first is LOG00001, and a format starts the count again.
  std::snprintf(name, sizeof name, "LOG%05zu", card_.volume->files.size() + 1);
  // Its bytes are still empty. syncCard fills the last entry, so this one must stay last until the
  // recording is closed.
  card_.volume->files.push_back({name, "KVD", clockMs_ / 1000, {}});
  const LoggerSetup& setup = file->setup();
  card_.rateDivider = static_cast<int>(setup.divider);
  card_.channels = static_cast<int>(setup.listLength);
  card_.burstCounter = static_cast<int>(setup.burst);
  card_.oldestData = file->startTime();
  card_.stopOnFull = setup.stopOnFull;
  cardFile_ = std::move(file);
  imageStale_ = true;
  recording_ = true;
  card_.fileOpen = true;
  return true;
}

// The file is stopped and marked stale before the sync; otherwise syncCard would return early or
// treat it as still growing, and its space would not be taken off.
void UnitInstrument::stopCardRecording() {
  recording_ = false;
  card_.fileOpen = false;
  if (cardFile_) cardFile_->stop(clockMs_);
  imageStale_ = true;
  syncCard();
}

// Copies the recording into the volume and rebuilds the image, but only if something changed since
// the last call. An open file only moves the position; a finished one is charged to the free space
// and released.
void UnitInstrument::syncCard() {
  if (!cardFile_ || !imageStale_) return;
  imageStale_ = false;
  CardFile& entry = card_.volume->files.back();
  entry.bytes = cardFile_->file();
  card_.image = BuildCardImage(*card_.volume);
  card_.wrapped = cardFile_->wrapped();
  scansRecorded_ = cardFile_->scansTaken();
  if (cardFile_->recording()) {
    card_.position = static_cast<uint32_t>(entry.bytes.size());
    return;
  }
  // Closed: the card's free space is less the file; a card the file filled says it is full (a
  // free space of 0 would say there is no card).
  const int64_t left = std::max<int64_t>(card_.freeSpace - static_cast<int64_t>(entry.bytes.size()), 1);
  // Adds what was really taken off, not the file size, so a format restores the exact free space
  // even when the value was held at 1.
  recordedBytes_ += card_.freeSpace - left;
  card_.freeSpace = left;
  card_.position = 0;
  // With the file released, later calls return at once and its space is not charged twice.
  cardFile_.reset();
}

std::string UnitInstrument::clockText() const {
  const sys_seconds now{seconds{clockMs_ / 1000}};
  const sys_days day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[48];
  // Fields have no leading zeros: 1709802302 seconds gives "3/7/2024 9:5:2".
  std::snprintf(text, sizeof text, "%u/%u/%d %d:%d:%d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return text;
}

// "I" yymm, "J" ddhh, "K" mmss: each replaces two fields of the clock; a value out of range
// leaves the clock as it was.
void UnitInstrument::setClockFields(char which, const std::string& digits) {
  const int high = std::atoi(digits.substr(0, 2).c_str());
  const int low = std::atoi(digits.substr(2, 2).c_str());
  const sys_seconds now{seconds{clockMs_ / 1000}};
  const sys_days day = floor<days>(now);
  year_month_day date{day};
  hh_mm_ss time{now - day};
  int y = static_cast<int>(date.year()), mo = static_cast<int>(static_cast<unsigned>(date.month()));
  int d = static_cast<int>(static_cast<unsigned>(date.day()));
  int h = static_cast<int>(time.hours().count()), mi = static_cast<int>(time.minutes().count());
  int s = static_cast<int>(time.seconds().count());
  // Two-digit years mean 2000 to 2099.
  if (which == 'I') y = 2000 + high, mo = low;
  if (which == 'J') d = high, h = low;
  if (which == 'K') mi = high, s = low;
  // New fields are checked together with the old ones, so order matters: with day 31 set, "I2404"
  // is refused, and the day has to be changed first.
  const year_month_day next{year{y}, month{static_cast<unsigned>(mo)}, std::chrono::day{static_cast<unsigned>(d)}};
  if (!next.ok() || h > 23 || mi > 59 || s > 59) return;
  const sys_seconds set = sys_days{next} + hours{h} + minutes{mi} + seconds{s};
  // The milliseconds restart at zero, so the clock runs on from the start of the set second.
  clockMs_ = set.time_since_epoch().count() * 1000;
}

}  // namespace kx::sim
