// Named settings sets in the profile file: value encodings, the reader's defaults, round trips
// (also of files written under the older key spellings), the KX-918 rule and the list dialogs'
// decisions.
#include "devicemanager/logger/settings_sets.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "devicemanager/globals/number_text.h"
#include "devicemanager/logger/sample_rate.h"
#include "platform/tests/support/child_process.h"

namespace kx::dm {
namespace {

// Each test gets a new fixture, and so its own folder and a cleared flag. Within one test the flag
// carries over from read to read, which the KX-918 test relies on.
class SettingsSets : public ::testing::Test {
 protected:
  std::string file() const { return folder_ / "KX913.ini"; }
  // Binary mode keeps the line ends exactly as given. The temporary stream closes at the end of
  // the statement, so the text is in the file before the next read.
  void writeText(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }
  std::string readText() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The result tells whether this read changed the set to suit the model, while flag_ is the
  // program-wide mark that the reader may set. They can differ when the flag is left over from an
  // earlier read.
  bool read(KX_913& config, const std::string& set, int model = kModel913) {
    return ReadSettingsSection(config, set, file(), model, flag_);
  }

  kxtest::TempFolder folder_;
  bool flag_ = false;
};

// The digits are the eight bytes of the double with the lowest byte first. 10.0 is
// 0x4024000000000000, so its text ends in 2440.
TEST(DoubleHex, BytesInMemoryOrder) {
  struct Case { double value; const char* hex; };
  for (const Case& c : {Case{10.0, "0000000000002440"}, {0.0, "0000000000000000"},
                        {10.0 / 8192, "000000000000543F"}, {0.5, "000000000000E03F"},
                        {-1.0, "000000000000F0BF"}, {0.1, "9A9999999999B93F"}}) {
    EXPECT_EQ(DoubleToHex(c.value), c.hex);
    // The hex form holds every bit, so even 0.1 must come back exactly and no tolerance is
    // allowed.
    EXPECT_EQ(HexToDouble(c.hex), c.value) << c.hex;
  }
  EXPECT_EQ(HexToDouble("000000000000e03f"), 0.5);
  // Exactly 16 hex digits are needed; a shorter text or one with a space inside throws.
  for (const char* bad : {"", "0", "00000000000024", "000000000000244G", "0000000000002 40"})
    EXPECT_THROW(HexToDouble(bad), ConversionError) << bad;
}

TEST_F(SettingsSets, AMissingFileGivesTheFreshConfiguration) {
  KX_913 config;
  // These values differ from the defaults, so the checks below show that the reader overwrites
  // what the configuration held before.
  config.sampleRate = 1;
  config.channel(4).enabled = false;
  config.channel(4).units = "mm";
  EXPECT_FALSE(read(config, kLastConfiguredSet));
  EXPECT_EQ(config.baudRate, 38400);
  EXPECT_EQ(config.sampleRate, 300);
  EXPECT_EQ(config.commPort, 3);
  EXPECT_EQ(config.srDivider, 32);
  EXPECT_EQ(config.burstCounter, 0);
  EXPECT_EQ(config.serialNumber, 0x12345678);
  EXPECT_EQ(config.description, "New Device");
  EXPECT_EQ(config.filenameCounter, 0);
  EXPECT_EQ(config.digitalDirection, 0xFF);
  EXPECT_EQ(config.digitalDefault, 0x12);  // the default text cut to two digits
  EXPECT_EQ(config.startStopFlags, 0);
  EXPECT_EQ(config.channelCount, 16);
  for (const Daq_Channel& ch : config.channels) {
    EXPECT_TRUE(ch.enabled);
    EXPECT_FALSE(ch.differential);
    EXPECT_EQ(ch.gainIndex, 0);
    EXPECT_EQ(ch.offset, 0);
    // 10 V over 8192 counts, which matches calibration points of 0 and 10 V: an uncalibrated
    // channel shows plain volts.
    EXPECT_EQ(ch.slope, 10.0 / 8192);
    EXPECT_EQ(ch.units, "Volt");
    EXPECT_EQ(ch.loCalVolts, 0);
    EXPECT_EQ(ch.hiCalVolts, 10);
  }
}

// Most values differ from the reader's defaults, so a key that is not saved, or is read under
// another name, shows up as a wrong value after loading.
KX_913 distinctConfiguration() {
  KX_913 c;
  c.baudRate = 9600;
  c.sampleRate = 250.5;
  c.commPort = 12;
  c.description = "Bridge north";
  c.srDivider = 100;
  c.burstCounter = 7;
  // The value is above the largest positive 32-bit integer, so it is held as a negative number.
  // Its text must still be the eight hex digits A1B2C3D4.
  c.serialNumber = static_cast<std::int32_t>(0xA1B2C3D4);
  c.filenameCounter = 0x1F;
  c.digitalDirection = 0x0F;
  c.digitalDefault = 0xA5;
  c.startStopFlags = 0x29;
  c.storageEnabled = 1;
  c.eventEnabled = 1;
  c.storageLevel = 1;
  c.eventLevel = 0;
  for (int ch = 1; ch <= 16; ++ch) {
    Daq_Channel& d = c.channel(ch);
    // Channels 3, 6, 9, 12 and 15 are off, which leaves 11 on. Pair 6 is off itself, so its -
    // input 14 still counts as a channel of its own, unlike 10 and 16.
    d.enabled = ch % 3 != 0;
    d.differential = ch <= 8 && ch % 2 == 0;
    d.gainIndex = static_cast<std::int16_t>(ch % 4);
    d.offset = -0.25 * ch;
    d.slope = 0.001 * ch;
    // Five characters on one channel show the cut to four; the two-letter unit of the others must
    // pass unchanged.
    d.units = ch == 5 ? "Volts" : "mV";
    d.loCalVolts = -1.0 * ch;
    d.hiCalVolts = 2.5 * ch;
  }
  // 0.5 has a short, known byte pattern, which the save test looks for in the file text.
  c.channel(3).slope = 0.5;
  return c;
}

TEST_F(SettingsSets, ASavedSetLoadsBackUnchanged) {
  const KX_913 saved = distinctConfiguration();
  WriteSettingsSection(saved, "Bridge", file());
  // The raw text is checked as well as the loaded values, because a writer and reader with the
  // same encoding mistake would still agree with each other.
  const std::string text = readText();
  EXPECT_NE(text.find("Ch3 Slope=000000000000E03F"), std::string::npos);
  EXPECT_NE(text.find("Serial Number=A1B2C3D4"), std::string::npos);
  EXPECT_NE(text.find("StartStopFlags=29"), std::string::npos);

  KX_913 loaded;
  EXPECT_FALSE(read(loaded, "Bridge"));
  // Baud rate and divider come back although they were once stored under other spellings.
  EXPECT_EQ(loaded.baudRate, 9600);
  EXPECT_EQ(loaded.srDivider, 100);
  EXPECT_EQ(loaded.sampleRate, 250.5);
  EXPECT_EQ(loaded.commPort, 12);
  EXPECT_EQ(loaded.description, "Bridge north");
  EXPECT_EQ(loaded.burstCounter, 7);
  EXPECT_EQ(loaded.serialNumber, saved.serialNumber);
  EXPECT_EQ(loaded.filenameCounter, 0x1F);
  EXPECT_EQ(loaded.digitalDirection, 0x0F);
  EXPECT_EQ(loaded.digitalDefault, 0xA5);
  EXPECT_EQ(loaded.startStopFlags, 0x29);
  EXPECT_EQ(loaded.storageEnabled, 1);
  EXPECT_EQ(loaded.eventEnabled, 1);
  EXPECT_EQ(loaded.storageLevel, 1);
  EXPECT_EQ(loaded.eventLevel, 0);
  // Recounted from the channels: 11 are on, and 10 and 16 are the - inputs of pairs 2 and 8.
  EXPECT_EQ(loaded.channelCount, 9);
  for (int ch = 1; ch <= 16; ++ch) {
    SCOPED_TRACE(ch);
    const Daq_Channel& a = saved.channel(ch);
    const Daq_Channel& b = loaded.channel(ch);
    EXPECT_EQ(b.enabled, a.enabled);
    EXPECT_EQ(b.differential, a.differential);
    EXPECT_EQ(b.gainIndex, a.gainIndex);
    EXPECT_EQ(b.offset, a.offset);
    EXPECT_EQ(b.slope, a.slope);
    EXPECT_EQ(b.units, ch == 5 ? "Volt" : "mV");  // four characters reach the instrument
    EXPECT_EQ(b.loCalVolts, a.loCalVolts);
    EXPECT_EQ(b.hiCalVolts, a.hiCalVolts);
  }
}

// A set's rate is fitted again after every load: the rate saved must fit the divider and burst
// counter it was saved with, or the set configures the instrument at another rate. Slow rates
// with few channels lie a divider step apart in their seventh or eighth digit.
TEST_F(SettingsSets, ASavedRateConfiguresTheSameDividerAfterLoading) {
  struct Case { int channels; double typed; };
  for (const Case& c : {Case{1, 0.00398576}, Case{1, 0.00324867}, Case{2, 0.00373691}, Case{3, 0.0429723},
                        Case{1, 0.004}, Case{16, 300}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.typed << " Hz");
    KX_913 saved;
    // Loading counts the channels again from their switches, so the spare ones must be off in the
    // file. Setting channelCount alone would be undone by the load.
    for (int ch = c.channels + 1; ch <= 16; ++ch) saved.channel(ch).enabled = false;
    saved.channelCount = static_cast<std::int16_t>(c.channels);
    // The fit replaces the typed rate in the configuration, so the file receives the rate the
    // instrument really runs at.
    ASSERT_GT(FitSampleRate(saved, c.typed), 0);
    WriteSettingsSection(saved, "Slow", file());

    KX_913 loaded;
    read(loaded, "Slow");
    // Fitting an already fitted rate must land on the same divider and burst counter. That holds
    // only if the saved text keeps enough digits to give back the identical double, hence the
    // exact comparison of the rates below.
    FitSampleRate(loaded, loaded.sampleRate);  // as opening the dialog and loading a set do
    EXPECT_EQ(loaded.srDivider, saved.srDivider);
    EXPECT_EQ(loaded.burstCounter, saved.burstCounter);
    EXPECT_EQ(loaded.sampleRate, saved.sampleRate);
  }
}

TEST_F(SettingsSets, OlderKeySpellingsAreReadAndReplacedOnTheNextSave) {
  writeText("[Old]\r\nBaudRate=19200\r\nSR Divider=77\r\n");
  KX_913 config;
  read(config, "Old");
  EXPECT_EQ(config.baudRate, 19200);
  EXPECT_EQ(config.srDivider, 77);

  // New values tell the two spellings apart: if the old keys stayed in the section and were
  // preferred, the next read would return 19200 and 77.
  config.baudRate = 4800;
  config.srDivider = 5;
  WriteSettingsSection(config, "Old", file());
  const std::string text = readText();
  EXPECT_EQ(text.find("BaudRate="), std::string::npos);
  EXPECT_EQ(text.find("SR Divider="), std::string::npos);
  // A fresh object makes sure the values come from the file and not from the earlier read.
  KX_913 again;
  read(again, "Old");
  EXPECT_EQ(again.baudRate, 4800);
  EXPECT_EQ(again.srDivider, 5);
}

TEST_F(SettingsSets, AKx918ChangesWhatItCannotHoldAndSaysSoOnce) {
  // Each change below breaks one KX-918 limit: inputs above 8, a differential pair, a second gain
  // range and a digital direction other than 0xFF.
  KX_913 wide;  // 16 enabled inputs
  wide.channel(5).differential = true;
  wide.channel(2).gainIndex = 2;
  wide.digitalDirection = 0x0F;
  WriteSettingsSection(wide, "Wide", file());

  KX_913 config;
  // The section is adapted in memory while it is read. The file keeps the wide set, as the later
  // read for a KX-913 shows.
  EXPECT_TRUE(read(config, "Wide", kModel918));
  EXPECT_TRUE(flag_);
  for (int ch = 9; ch <= 16; ++ch) EXPECT_FALSE(config.channel(ch).enabled) << ch;
  EXPECT_FALSE(config.channel(5).differential);
  EXPECT_EQ(config.channel(2).gainIndex, 0);
  EXPECT_EQ(config.digitalDirection, 0xFF);
  // The count is taken after the upper eight inputs are switched off; 16 here would make the rate
  // fit use channels that are not there.
  EXPECT_EQ(config.channelCount, 8);

  // A set the KX-918 can hold changes nothing and asks for no message, even with the
  // program-wide flag still set from before.
  WriteSettingsSection(config, "Narrow", file());
  KX_913 narrow;
  // False although flag_ is still true: the result describes this read alone, so a caller that
  // shows a message has to look at it and not at the flag.
  EXPECT_FALSE(read(narrow, "Narrow", kModel918));
  EXPECT_TRUE(flag_);

  // Other models take the wide set as it is.
  flag_ = false;
  KX_913 other;
  EXPECT_FALSE(read(other, "Wide", kModel913));
  EXPECT_FALSE(flag_);
  EXPECT_TRUE(other.channel(5).differential);
  EXPECT_EQ(other.channelCount, 15);  // 13 is recorded as the - input of pair 5
}

TEST_F(SettingsSets, AValueOfTheWrongKindStopsTheReadWhereItStands) {
  // The keys stand in the order the reader takes them, so the bad gain of channel 2 falls between
  // a unit that is read and one that is not.
  writeText("[Bad]\r\nSerial Number=\r\nCh1 Units=mm\r\nCh2 Gain=x\r\nCh3 Units=kg\r\n");
  KX_913 config;
  // The exception is caught by hand because its text is checked too: it must name the offending
  // value.
  try {
    read(config, "Bad");
    FAIL() << "no conversion error";
  } catch (const ConversionError& e) {
    EXPECT_NE(std::string(e.what()).find("x"), std::string::npos);
  }
  // Values read before the error stay in the configuration, so after a failed read it is a mixture
  // and not the state from before the call.
  EXPECT_EQ(config.serialNumber, 0);  // an empty serial number reads as 0
  EXPECT_EQ(config.channel(1).units, "mm");
  EXPECT_EQ(config.channel(3).units, "Volt");  // not reached
}

TEST_F(SettingsSets, ListsAndTheirReservedNames) {
  // Starting with true proves that the call itself writes false when there is no file.
  bool hasSets = true;
  EXPECT_TRUE(SavableSets(file(), &hasSets).empty());
  EXPECT_FALSE(hasSets);

  writeText("[Default]\r\nComm Port=3\r\n[Last Configured]\r\n[Lab]\r\n[Field]\r\n");
  // Names come in file order and are not sorted. Last Configured is left out of both lists, while
  // Default can be loaded but is not offered for overwriting.
  EXPECT_EQ(LoadableSets(file()), (std::vector<std::string>{"Default", "Lab", "Field"}));
  EXPECT_EQ(SavableSets(file(), &hasSets), (std::vector<std::string>{"Lab", "Field"}));
  EXPECT_TRUE(hasSets);

  writeText("[Last Configured]\r\n[Default]\r\n");
  EXPECT_TRUE(SavableSets(file(), &hasSets).empty());
  EXPECT_TRUE(hasSets);  // "OK" stays: the file has sets, just none to overwrite
}

TEST_F(SettingsSets, DeletingAndSavingFollowTheReservedNames) {
  struct DeleteCase { const char* selected; const char* current; bool erase; const char* refusal; };
  // Names are compared without regard to case, so lab counts as the set in use. Last Configured is
  // kept with an empty refusal, so a caller must test erase and not take a missing text as
  // permission.
  for (const DeleteCase& c : {DeleteCase{"Lab", "Lab", false, kSettingsInUse},
                              {"lab", "Lab", false, kSettingsInUse},
                              {"Default", "Lab", false, kDefaultNotDeleted},
                              {"Last Configured", "Lab", false, ""},
                              {"Field", "Lab", true, ""}}) {
    const DeleteDecision d = DecideDelete(c.selected, c.current);
    EXPECT_EQ(d.erase, c.erase) << c.selected;
    EXPECT_EQ(d.refusal, c.refusal) << c.selected;
  }
  struct SaveCase { const char* name; const char* refusal; };
  // An empty refusal means the name may be saved. Here, unlike in deleting, Last Configured has a
  // message of its own.
  for (const SaveCase& c : {SaveCase{"Default", kDefaultNotModified}, {"DEFAULT", kDefaultNotModified},
                            {"Last Configured", kLastConfiguredReserved},
                            {"last configured", kLastConfiguredReserved}, {"Lab", ""}})
    EXPECT_EQ(SaveRefusal(c.name), c.refusal) << c.name;
  struct NameCase { const char* typed; const char* name; };
  // Outer blanks are trimmed, and brackets and line breaks are dropped, since a name becomes a
  // section header. Cleaning can create a reserved name or leave nothing, so the reserved-name
  // check belongs after it.
  for (const NameCase& c : {NameCase{"  My Set  ", "My Set"}, {"a]b", "ab"},
                            {"x\r\n[Default]", "xDefault"}, {" \t ", ""}})
    EXPECT_EQ(CleanSetName(c.typed), c.name) << c.typed;

  writeText("[Lab]\r\nComm Port=4\r\n[Field]\r\nComm Port=5\r\n");
  // The header goes together with its keys, and the section before it stays byte for byte the
  // same.
  DeleteSettingsSet("Field", file());
  EXPECT_EQ(readText(), "[Lab]\r\nComm Port=4\r\n");

  KX_913 config;
  config.commPort = 9;
  // Only the port is written, not the whole configuration. The missing Default section is added at
  // the end and the port of Lab is left alone.
  WriteDefaultCommPort(config, file());
  EXPECT_EQ(readText(), "[Lab]\r\nComm Port=4\r\n[Default]\r\nComm Port=9\r\n");
}

TEST_F(SettingsSets, TextValuesCannotStartNewLinesOfTheFile) {
  KX_913 config;
  // Written as it stands, this text would open a second section in the file. Removing the line
  // breaks is enough: the brackets stay, because in the middle of a value they do not start a
  // header.
  config.description = "evil\r\n[Default]\r\nComm Port=1";
  config.channel(1).units = "V\nX=1";
  WriteSettingsSection(config, "Lab", file());
  bool hasSets = false;
  EXPECT_EQ(SavableSets(file(), &hasSets), (std::vector<std::string>{"Lab"}));
  KX_913 loaded;
  read(loaded, "Lab");
  EXPECT_EQ(loaded.description, "evil[Default]Comm Port=1");
  // The line feed does not use up one of the four characters of a unit. Cutting before removing it
  // would leave VX= here.
  EXPECT_EQ(loaded.channel(1).units, "VX=1");
}

}  // namespace
}  // namespace kx::dm
