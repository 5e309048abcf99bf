// The DADiSP file: a text header (signals, interval, units, series names, the comment) and the
// rows as interlaced little-endian 32-bit floats.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "playback/export/export_writers.h"
#include "playback/file/side_files.h"
#include "ui/base/codepage.h"

namespace kx::pb {
namespace {

constexpr std::uint8_t kWindowsTextKind = 3;  // header byte 27: annotations kept in the Windows set

// The row interval in seconds as a fixed-point number: six decimals, or as many more as a fast
// recording's interval needs to be read back to a millionth of itself (six decimals write a scan
// of 1/750000 s as 0.000001, a quarter off, and the reader's time axis with it).
std::string IntervalText(double seconds) {
  char text[64];
  for (int decimals = 6; decimals <= 20; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
    if (std::fabs(std::strtod(text, nullptr) - seconds) <= 1e-7 * std::fabs(seconds)) break;
  }
  return text;
}

std::string UnitTag(const OpenFileState& file, unsigned channel) {
  const ChannelRecord r = file.record(channel);
  std::string tag(r.unitTag, sizeof r.unitTag);
  return tag.substr(0, tag.find('\0'));
}

// The 1-based position of output channel k: its channel number, or its strip number with
// "Visible channels only".
std::vector<unsigned> SeriesPositions(const OpenFileState& file, const ExportJob& job) {
  std::vector<unsigned> out;
  if (!job.visibleChannelsOnly) {
    for (unsigned c = 0; c < EditionOf(file).displayChannels(file); ++c) out.push_back(c + 1);
  } else {
    for (std::size_t k = 0; k < job.slotChannels.size(); ++k)
      if (SlotExportChannel(file, job, k)) out.push_back(static_cast<unsigned>(k + 1));
  }
  return out;
}

}  // namespace

bool WriteDadisp(OpenFileState& file, ExportRows& rows, ExportOutput& out, const ExportJob& job) {
  const std::vector<unsigned>& channels = rows.channels();
  const bool named = (job.sheetOptions & kSheetAnnotation) != 0;
  char line[128];
  std::snprintf(line, sizeof line, "NUM_SIGS %zu\n", channels.size());
  std::string header = line;
  header += "INTERVAL " + IntervalText(rows.rowSeconds()) + "\n";
  header += "HORZ_UNITS SEC\nVERT_UNITS ";
  for (std::size_t k = 0; k < channels.size(); ++k) {
    std::string tag = UnitTag(file, channels[k]);
    if (named) tag = tag.substr(0, tag.find(' '));
    if (k > 0) header += named ? "," : " ";
    header += tag;
  }
  if (named && !file.annotationText.empty()) {
    const std::vector<unsigned> positions = SeriesPositions(file, job);
    for (std::size_t k = 0; k < channels.size(); ++k) {
      std::string name = ChannelAnnotation(file, channels[k]).substr(0, 40);
      name = name.substr(0, name.find('\0'));
      if (file.field<std::uint8_t>(27) == kWindowsTextKind) name = ui::ansiToOem(name);  // OEM like the rest
      name = name.substr(0, std::min(name.size(), std::size_t(15)));
      std::replace(name.begin(), name.end(), ' ', '_');
      if (name.empty()) name = "SERIES_" + std::to_string(positions[k]);
      header += "\nSERIES_NAME: " + name;
    }
  }
  header += "\n" + (job.dadispComment.empty() ? std::string("COMMENT ") : job.dadispComment) + "\n";
  header += "STORAGE_MODE INTERLACED\nFILE_TYPE FLOAT\nDATA\n";
  WriteTextLines(out, header);

  const std::size_t n = channels.size();
  while (rows.Next()) {
    if (job.progress && (rows.rowIndex() & 0xFFF) == 0) job.progress(rows.rowIndex(), rows.rows());
    for (std::size_t k = 0; k < n; ++k) out.WriteLe(static_cast<float>(rows.value(k)));
    if (out.failed()) return false;
  }
  return out.Flush();
}

}  // namespace kx::pb
