// Firmware files and upload: record checks, the whole-file check, the file-name rule per
// connection, and the upload loop that stops only at the first unacknowledged record.
#include <gtest/gtest.h>

#include "devicemanager/firmware/firmware_file.h"
#include "devicemanager/firmware/firmware_upload.h"
#include "devicemanager/firmware/tests/support/generated_hex.h"

namespace kx::dm {
namespace {

using test::GeneratedHexLines;
using test::HexRecord;
using test::JoinedLines;

// Checks firmware files from single records up to the whole upload, without an instrument.
// Generated HEX lines are changed in one respect, joined to a text and read by ReadFirmwareText,
// whose result is compared or handed to UploadFirmware. Loader stands in for the instrument and
// keeps what it receives.
TEST(HexRecord, EachFieldIsChecked) {
  struct Case { std::string line; const char* problem; };
  // The wrong lengths fail at different tests: two lines hold fewer bytes than their length byte
  // promises, while ":0100000" is shorter than any record. At the segment limit, 16 bytes from
  // 0xFFF0 end exactly at 0x10000 and pass, but from 0xFFF8 they end at 0x10008.
  const std::vector<Case> cases = {
      {":10010000214601360121470136007EFE09D2190140", ""},
      {":10010000214601360121470136007efe09d2190140", ""},
      {":00000001FF", ""},
      {":020000040800F2", ""},
      {":0400000300003800C1", ""},
      {":10010000214601360121470136007EFE09D2190141", "checksum error"},
      {":10010000214601360121470136007EFE09D21901", "wrong length"},
      {":1001000021460136012147013600", "wrong length"},
      {":0100000", "wrong length"},
      {"10010000214601360121470136007EFE09D2190140", "no record mark"},
      {":1001000021460136012147013600ZEFE09D2190140", "not hexadecimal"},
      {HexRecord(6, 0, {}), "unknown record type"},
      {HexRecord(1, 0, {0}), "wrong length for its type"},
      {HexRecord(4, 0, {0}), "wrong length for its type"},
      {HexRecord(4, 0x10, {0, 0}), "address not 0 for its type"},
      {HexRecord(1, 0x0100, {}), "address not 0 for its type"},
      {HexRecord(0, 0xFFF8, std::vector<int>(16, 0)), "data past the end of the segment"},
      {HexRecord(0, 0xFFF0, std::vector<int>(16, 0)), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(HexRecordProblem(c.line), c.problem);
  }
}

TEST(FirmwareFileCheck, RecordsToSendAndTheFirstBadLine) {
  struct Case {
    const char* what; std::function<void(std::vector<std::string>&)> change; bool marker; int badLine;
    const char* problem; std::size_t records;  // records read before the first bad line
  };
  const std::vector<Case> cases = {
      {"generated", [](auto&) {}, true, 0, "", 6},
      {"marker in the middle", [](auto& l) { std::swap(l[0], l[3]); }, true, 0, "", 6},
      {"empty lines", [](auto& l) { l.insert(l.begin() + 2, ""); }, true, 0, "", 6},
      {"no marker", [](auto& l) { l.erase(l.begin()); }, false, 0, "", 6},
      {"marker with a trailing blank", [](auto& l) { l[0] += " "; }, false, 1, "no record mark", 0},
      {"corrupted checksum", [](auto& l) { l[4].back() = l[4].back() == '0' ? '1' : '0'; }, true, 5,
       "checksum error", 3},
      {"record after end of file", [](auto& l) { l.push_back(HexRecord(0, 0, {1})); }, true, 8,
       "record after the end-of-file record", 6},
      {"no end-of-file record", [](auto& l) { l.pop_back(); }, true, 0, "no end-of-file record", 5},
      {"no data records", [](auto& l) { l.erase(l.begin() + 2, l.end() - 1); }, true, 0, "no data records", 2},
      {"data records without bytes",
       [](auto& l) {
         // Starts at the first data record and stops before the end record, so only the data
         // records lose their bytes.
         for (std::size_t i = 2; i + 1 < l.size(); ++i) l[i] = HexRecord(0, 0, {});
       },
       true, 0, "no data records", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Generated anew for each case, because the change works on the lines in place.
    std::vector<std::string> lines = GeneratedHexLines(4);
    c.change(lines);
    const FirmwareFile file = ReadFirmwareText(JoinedLines(lines));
    EXPECT_EQ(file.hasMarker, c.marker);
    EXPECT_EQ(file.badLine, c.badLine);
    EXPECT_EQ(file.problem, c.problem);
    EXPECT_EQ(file.records.size(), c.records);
    EXPECT_EQ(file.valid(), c.marker && std::string(c.problem).empty());
  }
}

TEST(FirmwareFileCheck, LineEndsAndOffsets) {
  const std::vector<std::string> lines = GeneratedHexLines(2);
  for (const char* end : {"\n", "\r\n"}) {
    const std::string text = JoinedLines(lines, end);
    const FirmwareFile file = ReadFirmwareText(text);
    ASSERT_TRUE(file.valid());
    // The marker is left out of the records, so the comparison starts at the second line.
    EXPECT_EQ(file.records, std::vector<std::string>(lines.begin() + 1, lines.end()));
    // The last offset equals the file size, which lets the progress text reach 100%.
    EXPECT_EQ(file.lineEnds.back(), text.size());
    EXPECT_EQ(file.size, text.size());
  }
  // A last line without a line end is still a record.
  std::string text = JoinedLines(lines);
  // Cuts off the final line end, so the last record runs to the end of the text with no LF to
  // find.
  text.resize(text.size() - 2);
  EXPECT_TRUE(ReadFirmwareText(text).valid());
}

TEST(FirmwareFileName, RuleByConnection) {
  struct Case { const char* path; bool serial, tcp; };
  // The last path is accepted for serial because its folder name holds "U.HEX", although the file
  // itself is a text file.
  for (const Case& c : {Case{"/fw/LOGGERU.hex", true, false}, Case{"/fw/loggeru.HEX", true, false},
                        Case{"/fw/LOGGERUS.hex", true, false}, Case{"/fw/LOGGERE.hex", false, true},
                        Case{"/fw/LoggerEs.Hex", false, true}, Case{"/fw/LOGGER.hex", false, false},
                        Case{"/fw/u.hex.d/LOGGER.txt", true, false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FirmwareNameFitsPort(c.path, 1), c.serial);
    EXPECT_EQ(FirmwareNameFitsPort(c.path, 2), c.tcp);
  }
  // Four characters are one too few; the box check looks at the length and not at the extension.
  EXPECT_FALSE(FileNameBoxValid("a.he"));
  EXPECT_TRUE(FileNameBoxValid("a.hex"));
  EXPECT_TRUE(HasHexExtension("/x/A.HEX"));
  EXPECT_FALSE(HasHexExtension("/x/a.hexx"));
  EXPECT_EQ(NotForThisDeviceText("/x/a.hex"), "/x/a.hex is not a valid HEX file for this device.");
  EXPECT_EQ(NotValidHexText("/x/a.hex"), "/x/a.hex is not a valid HEX file.");
}

// A loader that acknowledges every record except the one at refuseAt. The default of -1 matches no
// index, so nothing is refused. The callbacks from io() hold a pointer to this object, which must
// outlive them.
struct Loader {
  std::vector<std::string> received;
  int refuseAt = -1;  // 0-based index of the record not acknowledged
  std::vector<std::string> progress, log;
  FirmwareUploadIo io() {
    FirmwareUploadIo io;
    io.send = [this](const std::string& line) {
      // Stored before the decision, so the refused record is in received as well, and size - 1 is
      // its index.
      received.push_back(line);
      return static_cast<int>(received.size()) - 1 != refuseAt;
    };
    io.progress = [this](int, const std::string& text) { progress.push_back(text); };
    io.log = [this](const std::string& line) { log.push_back(line); };
    return io;
  }
};

TEST(FirmwareUpload, EveryRecordOnceInOrder) {
  const FirmwareFile file = ReadFirmwareText(JoinedLines(GeneratedHexLines(40)));
  Loader loader;
  const FirmwareOutcome outcome = UploadFirmware(loader.io(), file);
  EXPECT_EQ(outcome.result, FirmwareResult::Done);
  // 40 data records plus the two other records that GeneratedHexLines adds.
  EXPECT_EQ(outcome.linesSent, 42);
  EXPECT_EQ(loader.received, file.records);
  // The number in the log counts the records acknowledged so far, so it begins at 0, while the
  // progress text begins at 1.
  EXPECT_EQ(loader.log.front(), "Line:0 Data: " + file.records[0]);
  EXPECT_EQ(loader.progress.front().substr(0, 3), "1  ");
  EXPECT_EQ(loader.progress.back(), "42  100.0% complete");
}

TEST(FirmwareUpload, StopsAtTheFirstUnacknowledgedRecord) {
  const FirmwareFile file = ReadFirmwareText(JoinedLines(GeneratedHexLines(10)));
  Loader refusing;
  refusing.refuseAt = 3;
  const FirmwareOutcome refused = UploadFirmware(refusing.io(), file);
  EXPECT_EQ(refused.result, FirmwareResult::NotAcknowledged);
  EXPECT_EQ(refused.linesSent, 3);
  EXPECT_EQ(refusing.received.size(), 4u);
  EXPECT_EQ(NotAcknowledgedText(4),
            "The instrument did not acknowledge line 4 of the firmware file.  The upload was stopped.");
}

TEST(FirmwareUpload, ProgressAndElapsedTexts) {
  EXPECT_EQ(FirmwareProgressText(1, 100, 300), "1  33.3% complete");
  EXPECT_EQ(FirmwareProgressText(7, 129, 1280), "7  20.0% complete");
  EXPECT_EQ(FirmwareProgressText(1, 0, 0), "1  100.0% complete");
  EXPECT_EQ(ElapsedMinutesText(65'000), "1:05");
  // 4999 ms are cut to 4 seconds, not rounded to 5.
  EXPECT_EQ(ElapsedMinutesText(4'999), "0:04");
  EXPECT_EQ(FirmwareLoadedText(600'000), "New firmware loaded successfully in 10:00");
}

}  // namespace
}  // namespace kx::dm
