// Surroundings of the export tests: the file layer's test folder with the export texts, fixtures
// with chosen calibrations and unit tags (patched into the records by byte offset), opening them
// into the file layer, a job over a range, and plain readers of the output's bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "acquisition/tests/support/data_file_reader.h"
#include "playback/export/export_job.h"
#include "playback/file/open_file_state.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {

class ExportTest : public PlaybackFileTest {
 protected:
  void SetUp() override;
};

struct RecordPatch {
  double slope = 20.0 / 32768.0;
  double intercept = 0;
  std::string tag = "Volt";
};
// Writes the fixture at `path` with the records patched (record i from patches[i]).
void WritePatchedFixture(const std::string& path, const Fixture& f, const std::vector<RecordPatch>& patches);

// Opens `path` with the file layer; the test fails when it is refused.
void OpenForExport(OpenFileState& state, const std::string& path);

// Writes a file of `channels` ramp channels and `scans` scans at `path` and opens it.
void OpenRamp(OpenFileState& state, unsigned channels, unsigned scans, const std::string& path = "run.KVR");

// A job for `format` from scan `first` to scan `last` (of N channels), output "out.<ext>".
ExportJob JobFor(char format, unsigned N, std::int64_t first, std::int64_t last, const std::string& out);

// The first and the last scan of the display column (K scans counted from scan 0) that holds
// `scan`: a range runs from the column of its earlier limit through the column of its later one.
inline std::int64_t ColumnStart(std::int64_t scan, std::int64_t K) { return scan / K * K; }
inline std::int64_t ColumnEnd(std::int64_t scan, std::int64_t K) { return scan / K * K + K - 1; }

// A mark of a copy's source: its scan, its stamp in seconds after the source's start time (-1:
// none) and its comment (none: nullptr).
struct ExpectedMark {
  unsigned scan;
  int stamp;
  const char* comment;
};
// A copy's time of scan j (seconds) from what the independent reader found: the last stamped
// mark at or before j, else the start time, plus the scans since at the copy's interval.
double CopyTime(const acq::test::ReadDataFile& copy, std::uint32_t j);
// The first source scan of every row of a copy of the display columns [first, first + columns x
// K): every row is timed by its first scan, so a column that a stamped mark's scan lies inside
// ends there and the rows after it count their K scans from that scan.
std::vector<unsigned> CopyRowStarts(unsigned first, unsigned columns, unsigned K, const std::vector<ExpectedMark>& marks);
// The copy of the source's columns [first, first + columns x K) holds the marks of `source` in
// that range and no other: each on the row that holds its scan (a stamped one on the row it
// starts), a stamped one at its second (the source starting at `sourceStart`), with its comment.
void ExpectRangeMarks(const acq::test::ReadDataFile& copy, const std::vector<ExpectedMark>& source, unsigned first,
                      unsigned columns, unsigned K, std::uint32_t sourceStart);

std::string ReadAll(const std::string& path);
// The files of the working folder other than the source "run.KVR", with their bytes.
std::map<std::string, std::string> Outputs();
template <class T>
T At(const std::string& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}
// Splits at CR LF; a bare LF or CR makes the test fail.
std::vector<std::string> CrLfLines(const std::string& text);
std::vector<std::string> Cells(const std::string& line, char delimiter);

}  // namespace kx::pb::test
