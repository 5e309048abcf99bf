// Surroundings of the export tests.
#include "playback/export/tests/support/export_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "playback/export/output_checks.h"
#include "playback/file/data_file_open.h"

namespace kx::pb::test {

// Builds small recordings on disk, opens them through the file layer and takes the exported files
// apart again as raw bytes, lines and cells. A fixture is turned into bytes, optionally patched,
// written and opened; the job from JobFor then drives the export under test. The expected rows and
// times are worked out here from the marks alone, so they do not lean on the exporter. Outputs
// lists the current folder, so tests share state through it.
void ExportTest::SetUp() {
  PlaybackFileTest::SetUp();
  RegisterExportStrings();
}

void WritePatchedFixture(const std::string& path, const Fixture& f, const std::vector<RecordPatch>& patches) {
  WriteFixture(path, f);  // the side files of an unfinished recording
  std::string bytes = FixtureBytes(f);
  for (std::size_t i = 0; i < patches.size(); ++i) {
    // Record i starts at 110 + 36 * i: record 1 is at 146, so its slope goes to 154, its intercept
    // to 162 and its tag to 170.
    const std::size_t at = 110 + 36 * i;
    PutLe<double>(bytes, at + 8, patches[i].slope);
    PutLe<double>(bytes, at + 16, patches[i].intercept);
    std::string tag = patches[i].tag;
    // Cuts or zero-pads to exactly the six bytes copied below; a six-character tag fills the field
    // and has no terminator.
    tag.resize(6, '\0');
    Put(bytes, at + 24, tag.data(), 6);
  }
  // Must follow WriteFixture, which would otherwise put the unpatched file back.
  WriteBytes(path, bytes);
}

void OpenForExport(OpenFileState& state, const std::string& path) {
  ASSERT_EQ(OpenFileLayer(state, path), 0);
}

void OpenRamp(OpenFileState& state, unsigned channels, unsigned scans, const std::string& path) {
  Fixture f;
  f.channels = channels;
  f.samples = RampSamples(channels, scans);
  WriteFixture(path, f);
  OpenForExport(state, path);
}

ExportJob JobFor(char format, unsigned N, std::int64_t first, std::int64_t last, const std::string& out) {
  ExportJob job;
  job.format = format;
  // Limits are sample indexes, and their order is kept: with N = 3, scans 1 to 0 give cursor 3 and
  // marker 0.
  job.cursorSample = first * N;
  job.markerSample = last * N;
  job.outputPath = out;
  return job;
}

double CopyTime(const acq::test::ReadDataFile& copy, std::uint32_t j) {
  double base = copy.startTime, from = 0;
  // The last match wins, so marks must be in scan order. Start 100, interval 0.5 and a stamp of 10
  // at scan 4 put scan 6 at 110 + 2 * 0.5 = 111.
  for (const acq::test::ReadMark& m : copy.marks)
    if (m.stamp && m.scan <= j) base = copy.startTime + static_cast<double>(*m.stamp), from = m.scan;
  return base + (j - from) * copy.sampleInterval;
}

std::vector<unsigned> CopyRowStarts(unsigned first, unsigned columns, unsigned K, const std::vector<ExpectedMark>& marks) {
  const unsigned end = first + columns * K;
  std::vector<unsigned> starts;
  // From first 0, two columns of K = 4 and a stamped mark at scan 6 give starts 0, 4, 6. A mark
  // exactly on a start must not cut the row, or `at` would stop advancing.
  for (unsigned at = first; at < end;) {
    starts.push_back(at);
    unsigned next = at + K;
    for (const ExpectedMark& m : marks)
      if (m.stamp >= 0 && m.scan > at && m.scan < next) next = m.scan;
    at = next;
  }
  return starts;
}

void ExpectRangeMarks(const acq::test::ReadDataFile& copy, const std::vector<ExpectedMark>& source, unsigned first,
                      unsigned columns, unsigned K, std::uint32_t sourceStart) {
  const std::vector<unsigned> starts = CopyRowStarts(first, columns, K, source);
  std::size_t found = 0;
  for (const ExpectedMark& m : source) {
    if (m.scan < first || m.scan >= first + columns * K) continue;
    ASSERT_LT(found, copy.marks.size()) << m.scan;
    const acq::test::ReadMark& got = copy.marks[found++];
    // The last start not after the scan: with starts 0, 4, 6, scan 5 is on row 1. The range check
    // above keeps this from going below 0.
    const auto row = std::upper_bound(starts.begin(), starts.end(), m.scan) - starts.begin() - 1;
    EXPECT_EQ(got.scan, static_cast<std::uint32_t>(row)) << m.scan;
    if (m.stamp >= 0) {
      ASSERT_TRUE(got.stamp.has_value()) << m.scan;
      // Compares absolute seconds, because the copy may start later than the source and its stamps
      // count from its own start.
      EXPECT_EQ(copy.startTime + *got.stamp, sourceStart + static_cast<std::uint32_t>(m.stamp)) << m.scan;
    }
    EXPECT_EQ(got.comment.value_or(""), m.comment ? m.comment : "") << m.scan;
  }
  EXPECT_EQ(found, copy.marks.size());
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps line ends and control bytes as written; a file that cannot be opened reads
  // as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> Outputs() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename() != "run.KVR") files[entry.path().filename().string()] = ReadAll(entry.path().string());
  return files;
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // A final CR LF adds no empty last line, unlike Cells, where "1,2," gives three cells, the last
  // one empty.
  while (from < text.size()) {
    const std::size_t end = text.find("\r\n", from);
    const std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone line end in: " << line;
    lines.push_back(line);
    if (end == std::string::npos) break;
    from = end + 2;
  }
  return lines;
}

std::vector<std::string> Cells(const std::string& line, char delimiter) {
  std::vector<std::string> cells;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = line.find(delimiter, from);
    cells.push_back(line.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) return cells;
    from = end + 1;
  }
}

}  // namespace kx::pb::test
