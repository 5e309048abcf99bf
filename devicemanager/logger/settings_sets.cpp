// Reading and writing named settings sets in the profile file, key by key.
#include "devicemanager/logger/settings_sets.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "devicemanager/globals/number_text.h"
#include "platform/ini_file.h"

namespace kx::dm {
namespace {

// Keys whose spelling changed: sets are written under the first, and read from it or, in files
// written before, from the second.
constexpr char kBaudRateKey[] = "Baud Rate";
// Only a fallback for reading; each WriteSettingsSection removes it from the set.
constexpr char kOldBaudRateKey[] = "BaudRate";
constexpr char kDividerKey[] = "SR_Divider";
constexpr char kOldDividerKey[] = "SR Divider";

// Room for the rate's text as written: 15 significant digits, the point, leading zeros, a sign.
constexpr unsigned kRateTextBuffer = 32;

// bufferSize includes the closing NUL, so at most bufferSize - 1 characters come back and a longer
// value is cut. The reader's sizes below are therefore each one more than the characters wanted.
std::string profileValue(const std::string& set, const std::string& key, const std::string& fallback,
                         unsigned bufferSize, const std::string& file) {
  std::vector<char> buffer(bufferSize);
  const plat::DWORD n = plat::GetPrivateProfileString(set.c_str(), key.c_str(), fallback.c_str(),
                                                buffer.data(), bufferSize, file.c_str());
  return std::string(buffer.data(), n);
}

// A key read under its spelling or, when missing, the older one; the default after both.
std::string profileValue2(const std::string& set, const std::string& key, const std::string& oldKey,
                          const std::string& fallback, unsigned bufferSize, const std::string& file) {
  // The older key is looked up first, and its result serves as the default for the current key.
  // When both are present the current spelling wins.
  return profileValue(set, key, profileValue(set, oldKey, fallback, bufferSize, file), bufferSize, file);
}

// A text value without line breaks or other control characters, which would start new lines of
// the file.
std::string plainText(const std::string& text) {
  // The cast keeps bytes above 0x7F, which would be negative and dropped where char is signed.
  // Tabs are removed along with line breaks.
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= ' ') out += c;
  return out;
}

std::string boolText(bool value) { return value ? "True" : "False"; }

std::string channelKey(int c, const char* what) { return "Ch" + std::to_string(c) + " " + what; }

std::vector<std::string> sectionNames(const std::string& fileName) {
  std::vector<char> buffer(65536);
  // A null section name asks for the names of all sections, returned one after another, each
  // closed by a NUL.
  const plat::DWORD n = plat::GetPrivateProfileString(nullptr, nullptr, "", buffer.data(),
                                                static_cast<plat::DWORD>(buffer.size()), fileName.c_str());
  std::vector<std::string> names;
  for (plat::DWORD pos = 0; pos < n;) {
    // The string ends at the name's NUL and the step below skips it. "Default" and "Last
    // Configured" take 8 and 16 characters, so pos goes 0, 8, 24 and the loop ends.
    const std::string name(buffer.data() + pos);
    names.push_back(name);
    pos += static_cast<plat::DWORD>(name.size()) + 1;
  }
  return names;
}

}  // namespace

// Copying the raw bytes keeps the value exact, which decimal text might not. The digits follow the
// machine's byte order, so a file is only readable where that order is the same.
std::string DoubleToHex(double value) {
  unsigned char bytes[8];
  std::memcpy(bytes, &value, 8);
  std::string text;
  for (unsigned char b : bytes) text += HexText(b, 2);
  return text;
}

double HexToDouble(const std::string& text) {
  unsigned char bytes[8];
  for (std::size_t i = 0; i < 8; ++i) {
    // A text that ends early gives an empty pair and so throws, instead of leaving bytes unset.
    // The digits are checked here so that the error names the whole text and not just the pair.
    const std::string pair = 2 * i + 2 <= text.size() ? text.substr(2 * i, 2) : std::string();
    if (pair.size() != 2 || pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      throw ConversionError("\"" + text + "\" is not a valid stored number.");
    bytes[i] = static_cast<unsigned char>(HexOrThrow(pair));
  }
  double value;
  std::memcpy(&value, bytes, 8);
  return value;
}

// Values go straight into config as they are read, so a caller that must keep the old
// configuration after a ConversionError has to read into a copy. incompatibleFlag is only ever set
// here, never cleared, while the return value speaks for this read alone.
bool ReadSettingsSection(KX_913& config, const std::string& name, const std::string& fileName,
                         int modelCode, bool& incompatibleFlag) {
  const bool kx918 = modelCode == kModel918;
  bool changed = false;
  auto value = [&](const std::string& key, const char* fallback, unsigned size) {
    return profileValue(name, key, fallback, size, fileName);
  };
  auto changeFor918 = [&] {
    changed = true;
    incompatibleFlag = true;
  };

  config.baudRate = IntegerOrThrow(profileValue2(name, kBaudRateKey, kOldBaudRateKey, "38400", 7, fileName));
  // Every digit the writer stores: a rate cut to fewer can fit another divider (low rates with
  // few channels), and the set would configure another rate than the one saved.
  config.sampleRate = LeadingNumber(value("Sample Rate", "300", kRateTextBuffer));
  config.commPort = static_cast<std::int16_t>(IntegerOrThrow(value("Comm Port", "3", 3)));
  config.srDivider = static_cast<std::int16_t>(
      IntegerOrThrow(profileValue2(name, kDividerKey, kOldDividerKey, "32", 5, fileName)));
  config.burstCounter = static_cast<std::int16_t>(IntegerOrThrow(value("Burst Counter", "0", 5)));
  // A key that is present but has no value gives an empty text, not the default, and is taken as
  // serial number 0.
  const std::string serial = value("Serial Number", "12345678", 9);
  config.serialNumber = serial.empty() ? 0 : HexOrThrow(serial);
  config.description = value("Description", "New Device", 255);
  config.filenameCounter = HexOrThrow(value("Filename Counter", "00000000", 9));
  // This count is replaced at the end by the one taken from the channels, but text that is not a
  // number still throws here.
  config.channelCount = static_cast<std::int16_t>(IntegerOrThrow(value("Channels Enabled", "16", 3)));
  config.digitalDirection = static_cast<std::uint16_t>(HexOrThrow(value("Digital Direction", "FF", 3)));
  // Only a differing value is reported, so a set that already fits a KX-918 loads without a
  // notice.
  if (kx918 && config.digitalDirection != 0xFF) {
    changeFor918();
    config.digitalDirection = 0xFF;
  }
  // The buffer holds two characters, so a missing key gives the default cut to "12", which is
  // 0x12.
  config.digitalDefault = static_cast<std::uint16_t>(HexOrThrow(value("Digital Default", "12345678", 3)));
  config.startStopFlags = static_cast<std::uint16_t>(HexOrThrow(value("StartStopFlags", "00", 3)));
  config.storageEnabled = static_cast<std::int16_t>(HexOrThrow(value("StorageEnabled", "0", 3)));
  config.eventEnabled = static_cast<std::int16_t>(HexOrThrow(value("EventEnabled", "0", 3)));
  config.storageLevel = static_cast<std::int16_t>(HexOrThrow(value("StorageLevel", "0", 3)));
  config.eventLevel = static_cast<std::int16_t>(HexOrThrow(value("EventLevel", "0", 3)));

  for (int c = 1; c <= kLoggerChannels; ++c) {
    Daq_Channel& ch = config.channel(c);
    ch.enabled = BooleanOrThrow(value(channelKey(c, "Enabled"), "True", 6));
    // A missing key counts as enabled, so a set without keys for the channels above kPairs also
    // reports a change on a KX-918.
    if (kx918 && c > kPairs && ch.enabled) {
      changeFor918();
      ch.enabled = false;
    }
    ch.differential = BooleanOrThrow(value(channelKey(c, "Differential"), "False", 6));
    if (kx918 && ch.differential) {
      changeFor918();
      ch.differential = false;
    }
    ch.gainIndex = static_cast<std::int16_t>(IntegerOrThrow(value(channelKey(c, "Gain"), "0", 2)));
    if (kx918 && ch.gainIndex > 0) {
      changeFor918();
      ch.gainIndex = 0;
    }
    // 17 is the 16 digits of a stored double plus the NUL. On a little-endian machine the default
    // slope below reads as 1.25 / 1024, about 0.00122, and the default HiCal as 10.0.
    ch.offset = HexToDouble(value(channelKey(c, "Offset"), "0000000000000000", 17));
    ch.slope = HexToDouble(value(channelKey(c, "Slope"), "000000000000543F", 17));
    ch.units = value(channelKey(c, "Units"), "Volts", kUnitChars + 1);
    ch.hiCalVolts = HexToDouble(value(channelKey(c, "HiCal"), "0000000000002440", 17));
    ch.loCalVolts = HexToDouble(value(channelKey(c, "LoCal"), "0000000000000000", 17));
  }

  // The channels the set records (a differential pair's - input not on its own), which the rate
  // fit after a load counts.
  config.channelCount = static_cast<std::int16_t>(CountRecordedChannels(config));
  return changed;
}

// The keys are gathered first and handed over in a single call, where an entry without a value
// stands for a key to remove. The keys and number formats must match what ReadSettingsSection
// parses, hexadecimal fields included.
bool WriteSettingsSection(const KX_913& config, const std::string& name, const std::string& fileName) {
  std::vector<std::pair<std::string, std::optional<std::string>>> values;
  auto w = [&](const std::string& key, const std::string& value) { values.emplace_back(key, value); };
  auto hex = [](unsigned value) { return HexText(value, 1); };
  w(kBaudRateKey, std::to_string(config.baudRate));
  // Fifteen digits fit the reader's kRateTextBuffer, so the rate is not cut on the way back.
  w("Sample Rate", GeneralNumberText(config.sampleRate, 15));
  w("Comm Port", std::to_string(config.commPort));
  w("Description", plainText(config.description));
  w(kDividerKey, std::to_string(config.srDivider));
  w("Burst Counter", std::to_string(config.burstCounter));
  // The cast turns a negative number into its 32-bit pattern, so -1 is written as "FFFFFFFF" and
  // the text stays at eight digits.
  w("Serial Number", HexText(static_cast<std::uint32_t>(config.serialNumber), 8));
  w("Filename Counter", HexText(static_cast<std::uint32_t>(config.filenameCounter), 8));
  w("Channels Enabled", std::to_string(config.channelCount));
  w("Digital Channel Enabled", boolText(config.digitalChannelEnabled));
  // The mask limits the text to two digits, which is all the reader's buffer takes.
  w("Digital Direction", HexText(config.digitalDirection & 0xFF, 2));
  w("Digital Default", HexText(config.digitalDefault & 0xFF, 2));
  w("StartStopFlags", hex(config.startStopFlags));
  // Going through 16 bits first stops a negative field from being widened to eight digits.
  w("StorageEnabled", hex(static_cast<std::uint16_t>(config.storageEnabled)));
  w("EventEnabled", hex(static_cast<std::uint16_t>(config.eventEnabled)));
  w("StorageLevel", hex(static_cast<std::uint16_t>(config.storageLevel)));
  w("EventLevel", hex(static_cast<std::uint16_t>(config.eventLevel)));
  for (int c = 1; c <= kLoggerChannels; ++c) {
    const Daq_Channel& ch = config.channel(c);
    w(channelKey(c, "Enabled"), boolText(ch.enabled));
    w(channelKey(c, "Differential"), boolText(ch.differential));
    w(channelKey(c, "Gain"), std::to_string(ch.gainIndex));
    w(channelKey(c, "Offset"), DoubleToHex(ch.offset));
    w(channelKey(c, "Slope"), DoubleToHex(ch.slope));
    w(channelKey(c, "Units"), plainText(ch.units));
    w(channelKey(c, "HiCal"), DoubleToHex(ch.hiCalVolts));
    w(channelKey(c, "LoCal"), DoubleToHex(ch.loCalVolts));
  }
  // A set first written under the older spellings would otherwise keep two differing values.
  values.emplace_back(kOldBaudRateKey, std::nullopt);
  values.emplace_back(kOldDividerKey, std::nullopt);
  // One rewrite of the file for the whole set.
  return plat::WritePrivateProfileValues(name.c_str(), values, fileName.c_str()) != 0;
}

bool WriteDefaultCommPort(const KX_913& config, const std::string& fileName) {
  return plat::WritePrivateProfileString(kDefaultSet, "Comm Port", std::to_string(config.commPort).c_str(),
                                         fileName.c_str()) != 0;
}

bool SameSetName(const std::string& a, const std::string& b) {
  // Equal lengths are needed before the loop indexes b by a's positions.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only a to z are folded, 'a' (97) to 'A' (65) for instance; other bytes, accented letters
    // among them, must match exactly.
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string> LoadableSets(const std::string& fileName) {
  std::vector<std::string> sets;
  for (const std::string& s : sectionNames(fileName))
    if (!SameSetName(s, kLastConfiguredSet)) sets.push_back(s);
  return sets;
}

std::vector<std::string> SavableSets(const std::string& fileName, bool* fileHasSets) {
  const std::vector<std::string> all = sectionNames(fileName);
  // Taken before the filtering, so a file holding just "Default" reports true although the
  // returned list is empty. The pointer may be null when the caller does not need this.
  if (fileHasSets) *fileHasSets = !all.empty();
  std::vector<std::string> sets;
  for (const std::string& s : all)
    if (!SameSetName(s, kLastConfiguredSet) && !SameSetName(s, kDefaultSet)) sets.push_back(s);
  return sets;
}

DeleteDecision DecideDelete(const std::string& selected, const std::string& current) {
  // This test comes first, so choosing "Default" while it is in use gives the in-use message and
  // not the one about defaults.
  if (SameSetName(selected, current)) return {false, kSettingsInUse};
  if (SameSetName(selected, kDefaultSet)) return {false, kDefaultNotDeleted};
  if (SameSetName(selected, kLastConfiguredSet)) return {false, {}};
  return {true, {}};
}

// A null key removes the whole section. Nothing is refused here, so DecideDelete has to be asked
// first.
bool DeleteSettingsSet(const std::string& name, const std::string& fileName) {
  return plat::WritePrivateProfileString(name.c_str(), nullptr, nullptr, fileName.c_str()) != 0;
}

std::string CannotWriteText(const std::string& fileName) { return "Cannot write " + plat::ProfilePath(fileName) + "."; }

std::string CleanSetName(const std::string& typed) {
  std::string name;
  for (char c : typed)
    if (static_cast<unsigned char>(c) >= ' ' && c != '[' && c != ']') name += c;
  // Trimming follows the removal because dropped brackets can expose blanks: "[ A ]" becomes " A "
  // and then "A". A name with nothing left comes back empty.
  const std::size_t b = name.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return name.substr(b, name.find_last_not_of(' ') - b + 1);
}

// Expects a name already passed through CleanSetName, since "[Default]" matches the reserved name
// only once its brackets are gone. An empty name is not refused here, so the caller must deal with
// it.
std::string SaveRefusal(const std::string& name) {
  if (SameSetName(name, kDefaultSet)) return kDefaultNotModified;
  if (SameSetName(name, kLastConfiguredSet)) return kLastConfiguredReserved;
  return {};
}

}  // namespace kx::dm
