// Compressed exports against the stored samples: each row is one display column of K scans, and
// its value of every channel is the column's value by the view's compression method (MID, MIN,
// MAX) over the stored scans of that column, for ranges that start mid-file (inside a column),
// end on the last scan (a last column shorter than K) or hold one scan, in the sequential, DADiSP and ASYST
// layouts, with all channels and with the strips' channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "playback/export/convert_driver.h"
#include "playback/export/export_writers.h"
#include "playback/export/tests/support/export_test_support.h"
#include "playback/file/data_file_open.h"
#include "playback/file/sample_stepper.h"

namespace kx::pb::test {
namespace {

constexpr unsigned kChannels = 3, kScans = 100;

// Counts that jump about (negative ones too), flags clear.
std::vector<std::int16_t> JumpingSamples() {
  std::vector<std::int16_t> s;
  for (unsigned scan = 0; scan < kScans; ++scan)
    for (unsigned c = 0; c < kChannels; ++c)
      s.push_back(static_cast<std::int16_t>(4 * (((scan * 37 + c * 11) * 53 + scan * scan) % 4001 - 2000)));
  return s;
}

// The column's value of `channel` by `method` over the stored scans [from, from + K).
double ColumnValue(const std::vector<std::int16_t>& samples, unsigned channel, unsigned from, unsigned K,
                   unsigned method) {
  int low = 32767, high = -32768;
  for (unsigned s = from; s < std::min(from + K, kScans); ++s) {
    const int count = samples[s * kChannels + channel] >> 2;
    low = std::min(low, count);
    high = std::max(high, count);
  }
  if (method == kMethodMin) return low;
  if (method == kMethodMax) return high;
  return std::floor((low + high) / 2.0);  // the middle of the column, rounded down
}

// The output's values as rows of the output channels.
using Table = std::vector<std::vector<double>>;

Table AsciiValues(const std::string& text, std::size_t channels) {
  Table rows;
  const std::vector<std::string> cells = Cells(text, ',');
  for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
    if (i % channels == 0) rows.emplace_back();
    rows.back().push_back(std::atof(cells[i].c_str()));
  }
  return rows;
}

Table DadispValues(const std::string& bytes, std::size_t channels) {
  const std::size_t at = bytes.find("DATA\r\n") + 6;
  Table rows;
  for (std::size_t i = 0; at + 4 * (i + 1) <= bytes.size(); ++i) {
    if (i % channels == 0) rows.emplace_back();
    rows.back().push_back(At<float>(bytes, at + 4 * i));
  }
  return rows;
}

// One ASYST subfile of Real values: channel after channel from byte 256, P points each.
Table AsystValues(const std::string& bytes, std::size_t channels) {
  const unsigned P = At<std::uint16_t>(bytes, 2 * 17);
  Table rows(P, std::vector<double>(channels));
  for (std::size_t k = 0; k < channels; ++k)
    for (unsigned j = 0; j < P; ++j) rows[j][k] = At<float>(bytes, 256 + 4 * (k * P + j));
  return rows;
}

TEST_F(ExportTest, EveryCompressedRowHoldsItsColumnsValueOfEachChannel) {
  const std::vector<std::int16_t> samples = JumpingSamples();
  Fixture f;
  f.channels = kChannels;
  f.samples = samples;
  WritePatchedFixture("run.KVR", f, std::vector<RecordPatch>(kChannels, RecordPatch{1.0, 0, "Volt"}));
  const struct {
    const char* what;
    unsigned first, last;
    std::int32_t K;
    std::vector<unsigned> slots;  // visible channels only when not empty
  } ranges[] = {
      {"whole file", 0, kScans - 1, 7, {}},
      {"from mid-file to the last scan", 13, kScans - 1, 7, {}},
      {"mid-file, a whole number of columns", 10, 39, 3, {}},
      {"mid-file, the range ends inside a column", 10, 41, 4, {}},
      {"one scan", 50, 50, 5, {}},
      {"the last scan alone", kScans - 1, kScans - 1, 4, {}},
      {"strips in their order", 21, 80, 6, {2, 0}},
  };
  for (const auto& r : ranges) {
    for (const unsigned method : {kMethodMid, kMethodMin, kMethodMax}) {
      for (const char format : {kFormatAscii, kFormatDadisp, kFormatAsyst}) {
        SCOPED_TRACE(testing::Message() << r.what << ", method " << method << ", format " << format);
        OpenFileState file;
        OpenForExport(file, "run.KVR");
        ExportJob job = JobFor(format, kChannels, r.last, r.first, "out.OUT");
        job.compression = r.K;
        job.columnMethod = method;
        job.dataType = kAsystReal;
        job.visibleChannelsOnly = !r.slots.empty();
        job.slotChannels = r.slots;
        ASSERT_EQ(WriteConvertedData(file, job), 0) << LastBox();
        CloseFileLayer(file);
        std::vector<unsigned> channels = r.slots;
        if (channels.empty())
          for (unsigned c = 0; c < kChannels; ++c) channels.push_back(c);
        const std::string out = ReadAll("out.OUT");
        const Table table = format == kFormatAscii    ? AsciiValues(out, channels.size())
                            : format == kFormatDadisp ? DadispValues(out, channels.size())
                                                      : AsystValues(out, channels.size());
        // The rows are the display columns from the one that holds the earlier limit.
        const unsigned first = static_cast<unsigned>(ColumnStart(r.first, r.K));
        const unsigned rows = (r.last - first) / static_cast<unsigned>(r.K) + 1;
        ASSERT_EQ(table.size(), rows);
        for (unsigned j = 0; j < rows; ++j)
          for (std::size_t k = 0; k < channels.size(); ++k)
            ASSERT_EQ(table[j][k], ColumnValue(samples, channels[k], first + j * static_cast<unsigned>(r.K),
                                               static_cast<unsigned>(r.K), method))
                << "row " << j << ", output channel " << k;
      }
    }
  }
}

}  // namespace
}  // namespace kx::pb::test
