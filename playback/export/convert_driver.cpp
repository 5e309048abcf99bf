// The conversion driver and the binary copies it writes itself.
#include "playback/export/convert_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/filenames.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "playback/export/export_output.h"
#include "playback/export/export_rows.h"
#include "playback/export/export_writers.h"
#include "playback/export/rate_fraction.h"
#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/file/older_header_import.h"
#include "playback/file/recording_order_range.h"
#include "playback/file/side_files.h"
#include "playback/save/calibration_file.h"
#include "playback/save/range_file.h"

namespace kx::pb {
namespace {

// The words of one output scan as a copy holds them: every channel the display shows, or the strips' channels in strip order (a word
// whose flags are 01 loses bit 0; the scan's first word gets bit 0 unless its bit 1 is set).
void AppendScanWords(const OpenFileState& file, const ExportRows& rows, const ExportJob& job,
                     std::vector<std::int16_t>& words) {
  const FileEdition& edition = EditionOf(file);
  if (!job.visibleChannelsOnly) {
    for (unsigned c : rows.channels()) words.push_back(edition.CopyWord(file, c, rows.word(c)));
    return;
  }
  const std::size_t first = words.size();
  for (unsigned c : rows.channels()) {
    std::int16_t w = edition.CopyWord(file, c, rows.word(c));
    if ((w & 3) == 1) w = static_cast<std::int16_t>(w & ~1);
    words.push_back(w);
  }
  if (words.size() > first && !(words[first] & 2)) words[first] = static_cast<std::int16_t>(words[first] | 1);
}

// The rows as stored: whole scans at compression 1 of every channel of an unpacked file are the
// file's bytes of the range, copied in large pieces.
bool CopyStoredScans(OpenFileState& file, const ExportRows& rows, ExportOutput& out) {
  if (!out.Flush()) return false;
  HeldForAccess held(file);
  std::vector<std::uint8_t> piece(1 << 20);
  std::uint64_t at = file.dataStart + static_cast<std::uint64_t>(rows.firstScan()) * file.scanBytes;
  std::uint64_t left = rows.rows() * file.scanBytes;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    const std::int64_t got = ReadAt(file.fileHandle, at, piece.data(), want);
    if (got != static_cast<std::int64_t>(want)) {
      ReportDataBlockError(file, static_cast<std::int64_t>(at));
      return false;
    }
    out.Write(piece.data(), want);
    if (out.failed()) return false;
    at += want;
    left -= want;
  }
  return out.Flush();
}

// Writes the rows' scans from the output's current position in 32 KB pieces.
bool WriteSamples(OpenFileState& file, ExportRows& rows, ExportOutput& out, const ExportJob& job) {
  const unsigned N = file.N;
  if (rows.scansPerRow() == 1 && !job.visibleChannelsOnly && !file.isPacked() && file.scanBytes == 2u * N &&
      rows.channels().size() == N && EditionOf(file).storedInReadingOrder(file))
    return CopyStoredScans(file, rows, out);
  std::vector<std::int16_t> words;
  words.reserve(16384 + N);
  while (rows.Next()) {
    AppendScanWords(file, rows, job, words);
    if (words.size() >= 16384) {
      out.Write(words.data(), 2 * words.size());
      words.clear();
      if (out.failed()) return false;
      if (job.progress) job.progress(rows.rowIndex(), rows.rows());
    }
  }
  out.Write(words.data(), 2 * words.size());
  return out.Flush();
}

// Rate words of a copy of a current-layout file: the output channel count with a rate factor of
// 1, and the divisor times the compression (at most 65535).
void WriteRateWords(const OpenFileState& file, ExportOutput& out, unsigned channels, std::int32_t K) {
  const std::uint16_t word0 = static_cast<std::uint16_t>(channels | (file.R <= 29 ? 1u << 5 : 1u << 8));
  const std::uint32_t divisor = file.field<std::uint16_t>(2) * static_cast<std::uint32_t>(K);
  out.WriteLe(word0);
  out.WriteLe(static_cast<std::uint16_t>(std::min<std::uint32_t>(divisor, 65535)));
}

bool WriteDataFileCopy(OpenFileState& file, ExportRows& rows, ExportOutput& out, const ExportJob& job) {
  if (LoadEventMarks(file) < 0) return false;
  const unsigned channels = static_cast<unsigned>(rows.channels().size());
  WriteRateWords(file, out, channels, rows.scansPerRow());
  if (!out.Flush()) return false;
  // Every row is timed by its first scan: a column that a stamped mark's scan lies inside ends
  // there, and the next row starts on the stamped scan (its time the stamp's).
  rows.StartRowsAt(StampedMarkScans(file));
  TimePositions positions(file);
  RangeWriter writer(file, positions, out.file());
  RangeChoice choice;
  choice.firstSample = rows.firstScan() * file.N;
  choice.lastSample = rows.rowStart(rows.rows() - 1) * file.N;
  choice.compression = rows.scansPerRow();
  choice.lastRowScans = rows.rowLength(rows.rows() - 1);
  choice.rowOf = [&rows](std::int64_t scans) { return static_cast<std::int64_t>(rows.rowOf(scans)); };
  choice.visibleChannelsOnly = job.visibleChannelsOnly;
  // The records are those of the channels whose samples are written: empty slots have none.
  choice.slotChannels = rows.channels();
  choice.selectedSlot = SelectedExportPosition(file, job);
  choice.spectrumShown = job.spectrumShown;
  choice.markerBeforeCursor = job.markerSample < job.cursorSample;
  if (rows.goesRound()) {
    // Round the end of the data: the range starts at the older limit and ends past scan 0.
    choice.markerBeforeCursor = InOlderRingPart(file, job.markerSample);
    const std::int64_t total = static_cast<std::int64_t>(file.totalScans() * file.N);
    if (total > 0) choice.lastSample %= total;
  }
  choice.view = job.view;
  if (writer.WriteRangeHeader(channels, rows.rows() * file.N, choice) != 0) return false;
  if (out.file().seek(static_cast<std::int64_t>(writer.dataStart())) < 0) return false;
  if (!WriteSamples(file, rows, out, job)) return false;
  return writer.WriteRangeTrailer() == 0;
}

// The deferred hard copy of a current-layout file: the comment and the viewed file's name in 80
// bytes each, then the header image (its display fields brought up to date) with its records,
// which describe the range to print later.
bool WriteHardCopy(OpenFileState& file, ExportOutput& out, const ExportJob& job) {
  CloseViewedFile(file, job.view, true);
  std::string comment = job.hardCopyComment.substr(0, 80), name = file.currentName().substr(0, 80);
  comment.resize(80, '\0');
  name.resize(80, '\0');
  out.Write(comment);
  out.Write(name);
  // The records of the channels the display shows, as a copy holds them (the others zero).
  std::vector<std::uint8_t> image(file.image.begin(),
                                  file.image.begin() + DATA_FILE_HEADER_BYTES + std::size_t(CHANNEL_RECORD_BYTES) * file.R);
  const FileEdition& edition = EditionOf(file);
  const unsigned shown = edition.displayChannels(file);
  for (unsigned c = 0; c < file.R; ++c) {
    const ChannelRecord record = c < shown ? edition.CopyRecord(file, c) : c < file.N ? ChannelRecord{} : file.record(c);
    std::memcpy(image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * c, &record, CHANNEL_RECORD_BYTES);
  }
  out.Write(image.data(), image.size());
  return out.Flush();
}

// The rate words of a copy of an older-layout file: the source's own at compression 1 of every
// channel, else its rate reduced to the fields (messages 9 and 8 when it had to be approximated).
void WriteOlderRateWords(const OpenFileState& file, ExportOutput& out, const ExportJob& job, unsigned channels,
                         std::int32_t K) {
  const std::uint16_t w0 = file.field<std::uint16_t>(0), w1 = file.field<std::uint16_t>(2);
  if (K == 1 && !job.visibleChannelsOnly) {
    out.WriteLe(w0);
    out.WriteLe(w1);
    return;
  }
  const unsigned shift = file.R <= 29 ? 5 : 8;
  // A source without a rate factor keeps a decade code in its rate word: factor 1 over its
  // throughput.
  const OlderRateWords source = ReadOlderRateWords(w0, w1, file.R);
  std::uint32_t divisor = source.divisor;
  std::uint32_t factor = source.factor * static_cast<std::uint32_t>(K);
  if (job.visibleChannelsOnly) {
    divisor *= channels;
    factor *= file.N;
  }
  const std::int32_t g = ReduceRateFraction(divisor, factor, file.R);
  if (g < 0 && divisor == 0) {
    MessageById(job.owner, kTextRateTooLow);
    divisor = 1;
  } else if (g < 0) {
    MessageById(job.owner, kTextRateApproximated);
  }
  const std::uint32_t factorBits = static_cast<std::uint32_t>(std::abs(g)) << shift;
  out.WriteLe(static_cast<std::uint16_t>(channels | factorBits | (divisor > 0xFFFF ? 0x8000u : 0u)));
  out.WriteLe(static_cast<std::uint16_t>(divisor & 0xFFFF));
}

// The older header's per-channel blocks at 1028: 6 characters of gain text and (from 1124) a
// 16-bit input range in millivolts, for 16 channels.
constexpr std::uint64_t kOlderGainTextsAt = 1028, kOlderRangesAt = 1124;
constexpr std::size_t kOlderGainText = 6, kOlderChannels = 16;

// The copy's gain texts and input ranges: the source's, entry k taken from the k-th written
// channel, so that the copy opens as an older file again with the same calibration. A source that
// cannot be read gives blank gains on the 5 V range.
std::vector<std::uint8_t> OlderChannelBlocks(OpenFileState& file, const std::vector<unsigned>& channels) {
  const std::size_t rangesAt = kOlderRangesAt - kOlderGainTextsAt;
  std::vector<std::uint8_t> source(kOldHeaderDataStart - kOlderGainTextsAt, 0);
  if (ReadAt(file.fileHandle, kOlderGainTextsAt, source.data(), source.size()) != static_cast<std::int64_t>(source.size())) {
    std::fill(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(rangesAt), ' ');
    for (std::size_t i = 0; i < kOlderChannels; ++i) {
      source[rangesAt + 2 * i] = 5000 & 0xFF;
      source[rangesAt + 2 * i + 1] = 5000 >> 8;
    }
  }
  std::vector<std::uint8_t> blocks = source;
  for (std::size_t k = 0; k < channels.size() && k < kOlderChannels; ++k) {
    const std::size_t from = std::min<std::size_t>(channels[k], kOlderChannels - 1);
    std::memcpy(&blocks[kOlderGainText * k], &source[kOlderGainText * from], kOlderGainText);
    std::memcpy(&blocks[rangesAt + 2 * k], &source[rangesAt + 2 * from], 2);
  }
  return blocks;
}

// A copy of a range of an older-layout file: the rate words, a header of 1156 bytes whose mark
// table is left zero (no mark offsets) and whose gain texts and input ranges are the written
// channels', the samples; the calibration, when it was changed or came from the calibration
// file, goes into a calibration file beside the copy.
bool WriteOlderDataFileCopy(OpenFileState& file, ExportRows& rows, ExportOutput& out, const ExportJob& job) {
  const unsigned channels = static_cast<unsigned>(rows.channels().size());
  WriteOlderRateWords(file, out, job, channels, rows.scansPerRow());
  std::vector<std::uint8_t> header(kOlderGainTextsAt - 4, 0);
  const std::vector<std::uint8_t> blocks = OlderChannelBlocks(file, rows.channels());
  header.insert(header.end(), blocks.begin(), blocks.end());
  out.Write(header.data(), header.size());
  if (!WriteSamples(file, rows, out, job)) return false;
  if (job.format == kFormatBinaryWithHeader && job.calibration &&
      (job.calibration->calibrationChanged || job.calibrationFromFile)) {
    CalibrationView view{job.visibleChannelsOnly, job.slotChannels};
    // Written from a copy of the state: the viewed file's own calibration is still unsaved after
    // the copy's calibration file is written.
    CalibrationState copy = *job.calibration;
    if (SaveCalibration(file, copy, plat::ReplaceExtension(job.outputPath, ".CAL"), view) == 0) return false;
  }
  return true;
}

// A copy in the older layout holds no times: the playback program counts its stop time from the
// file's modification time and its start back from that. The finished copy is dated with the
// time its last scan ends at in the source, so that every copied scan keeps the time it had
// there instead of the moment of the save.
void DateOlderCopy(OpenFileState& file, const ExportRows& rows, const std::string& path) {
  TimePositions positions(file);
  const std::int64_t end = (rows.firstScan() + static_cast<std::int64_t>(rows.rows()) * rows.scansPerRow()) * file.N;
  DateOlderFile(path, static_cast<std::int64_t>(positions.SampleToTime(end) >> 32));
}

// The deferred hard copy of an older-layout file: the range and how the display shows it, for a
// later print without the viewed file's header.
//   0    u16 x 2   the source's rate words (channel count, rate factor, divisor)
//   4    i16       the compression of the range
//   6    u32       the first data byte of the source
//   10   u32       byte offset of the range's first scan
//   14   u32       byte offset one row past the range's last scan
//   18   i16       the screen format index + 1
//   20   i16       the strip area's height - 1
//   22   i16 x 16  per channel: that height x the display scale, rounded (within the word)
//   54   i16 x 16  per channel: the strip's baseline offset (less the half-division correction
//                  with Units/Division)
//   86   32 bytes  the source's input ranges
//   118  336 bytes the channels' calibration, as a calibration file holds it
//   454  81 bytes  the hard-copy comment; 535  80 bytes  the viewed file's name
bool WriteOlderHardCopy(OpenFileState& file, const ExportRows& rows, ExportOutput& out, const ExportJob& job) {
  // A source with a rate factor keeps it above the channel count; one without holds a decade code
  // in its rate word: either way the copy carries the source's own words.
  out.WriteLe(file.field<std::uint16_t>(0));
  out.WriteLe(file.field<std::uint16_t>(2));
  const std::int32_t K = rows.scansPerRow();
  out.WriteLe(static_cast<std::int16_t>(K));
  const std::uint64_t scanBytes = 2ull * file.N;
  const std::uint64_t start = file.dataStart + scanBytes * static_cast<std::uint64_t>(rows.firstScan());
  out.WriteLe(static_cast<std::uint32_t>(file.dataStart));
  out.WriteLe(static_cast<std::uint32_t>(start));
  out.WriteLe(static_cast<std::uint32_t>(start + scanBytes * rows.rows() * static_cast<std::uint64_t>(K)));
  out.WriteLe(static_cast<std::int16_t>(job.screenFormat + 1));
  const int height = job.statusTop - 1;
  out.WriteLe(static_cast<std::int16_t>(height));
  // A scale taller than the word holds keeps its sign: the print is not turned over.
  for (unsigned c = 0; c < kOlderChannels; ++c)
    out.WriteLe(static_cast<std::int16_t>(std::clamp<long>(std::lround(height * double{file.record(c).displayScale}), -32768, 32767)));
  for (unsigned c = 0; c < kOlderChannels; ++c) {
    const int divisions = job.stripDivisions[c];
    int offset = job.stripBaselines[c];
    if (job.unitsPerDivision && divisions != 0) offset -= 16384 / divisions + 1;
    out.WriteLe(static_cast<std::int16_t>(offset));
  }
  const std::vector<std::uint8_t> blocks = OlderChannelBlocks(file, {});
  out.Write(blocks.data() + (kOlderRangesAt - kOlderGainTextsAt), 2 * kOlderChannels);
  CalibrationFileImage calibration;
  for (unsigned c = 0; c < std::min<unsigned>(file.N, kCalibrationFileEntries); ++c)
    FillCalFileEntry(calibration, c, file.record(c));
  const std::vector<std::uint8_t> image = calibration.bytes();
  out.Write(image.data(), image.size());
  std::string comment = job.hardCopyComment.substr(0, 80), name = file.currentName().substr(0, 80);
  comment.resize(81, '\0');
  name.resize(80, '\0');
  out.Write(comment);
  out.Write(name);
  return out.Flush();
}

// Sums of the raw counts of one channel and where its extremes lie.
struct ChannelStats {
  double sum = 0, squares = 0;
  std::uint64_t n = 0;
  int minimum = 32767, maximum = -32768;
  std::uint64_t minAt = 0, maxAt = 0;
  void Add(int v) {
    sum += v;
    squares += static_cast<double>(v) * v;
    if (v < minimum) minimum = v, minAt = n;
    if (v > maximum) maximum = v, maxAt = n;
    ++n;
  }
};

template <class T>
void Store(std::vector<std::uint8_t>& header, std::size_t at, T value) {
  std::memcpy(header.data() + at, &value, sizeof value);
}

void StoreText(std::vector<std::uint8_t>& header, std::size_t at, const std::string& text, std::size_t most) {
  std::memcpy(header.data() + at, text.data(), std::min(text.size(), most));
}

bool WritePerChannel(OpenFileState& file, const ExportJob& job) {
  const ExportRows probe(file, job);
  const std::vector<unsigned> channels = probe.channels();
  const bool ms = job.milliseconds();
  const double unit = ms ? 1000.0 : 1.0;
  const double pointTime = probe.rowSeconds() * unit;
  // The first point's time after the recording's start time (before it in a ring's older part).
  const double startTime =
      static_cast<double>(EditionOf(file).ScansAfterStart(file, probe.firstScan())) * file.sampleInterval() * unit;
  // The channel files are put in place together once each is written whole and synced: a failure
  // leaves every file of the set as the user had it.
  std::vector<std::pair<std::unique_ptr<ExportOutput>, ExportJob>> written;
  for (std::size_t k = channels.size(); k-- > 0;) {
    const unsigned c = channels[k];
    ExportJob channelJob = job;
    channelJob.outputPath = ChannelOutputFileName(file, job.outputPath, channels, k);
    // A channel shown in two strips has one file: the one written last is kept.
    std::erase_if(written, [&](const auto& w) { return w.second.outputPath == channelJob.outputPath; });
    auto output = std::make_unique<ExportOutput>();
    ExportOutput& out = *output;
    if (!CreateExportOutput(out, channelJob)) return false;
    std::vector<std::uint8_t> header(512, 0);
    Store(header, 0, static_cast<float>(probe.rows()));
    Store(header, 4, static_cast<float>(pointTime > 0 ? 1.0 / pointTime : 0.0));
    Store(header, 8, static_cast<float>(startTime));
    Store(header, 12, static_cast<float>(pointTime));
    Store(header, 128, std::uint16_t{1});
    Store(header, 130, std::uint16_t{3});
    Store(header, 134, std::int16_t{-2});
    Store(header, 148, std::int16_t{-2});
    StoreText(header, 260, plat::FileNamePart(file.currentName()), 95);
    std::string annotation = ChannelAnnotation(file, c);
    StoreText(header, 356, annotation.substr(0, annotation.find('\0')), 23);
    const ChannelRecord r = file.record(c);
    StoreText(header, 432, std::string(r.unitTag, strnlen(r.unitTag, sizeof r.unitTag)), 6);
    StoreText(header, 448, ms ? "ms" : "Secs", 4);
    out.Write(header.data(), header.size());

    ExportRows rows(file, job);
    ChannelStats stats;
    while (rows.Next()) {
      const int v = rows.word(c) >> 2;
      stats.Add(v);
      out.WriteLe(static_cast<float>(r.calSlope * v + r.calIntercept));
      if (out.failed()) break;
    }
    const std::uint64_t padded = (out.written() + 511) / 512 * 512;
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(padded - out.written()), 0);
    out.Write(zeros.data(), zeros.size());
    const double s = r.calSlope, b = r.calIntercept, n = static_cast<double>(stats.n);
    if (stats.n > 0) {
      Store(header, 16, static_cast<float>(stats.sum / n * s + b));
      Store(header, 20, static_cast<float>(stats.n < 2 ? 0.0
                                            : std::sqrt(s * s * (stats.squares - stats.sum * stats.sum / n) / (n - 1))));
      const double atMin = s * stats.minimum + b, atMax = s * stats.maximum + b;
      const bool maxIsLarger = atMax >= atMin;
      Store(header, 32, static_cast<float>(maxIsLarger ? atMax : atMin));
      Store(header, 36, static_cast<float>(maxIsLarger ? atMin : atMax));
      Store(header, 68, static_cast<float>(std::sqrt((s * s * stats.squares + 2 * s * b * stats.sum + n * b * b) / n)));
      const double at32 = static_cast<double>(maxIsLarger ? stats.maxAt : stats.minAt);
      const double at36 = static_cast<double>(maxIsLarger ? stats.minAt : stats.maxAt);
      Store(header, 500, static_cast<float>(at32));
      Store(header, 504, static_cast<float>(at36));
      Store(header, 508, static_cast<float>(std::fabs(maxIsLarger ? atMax : atMin) >= std::fabs(maxIsLarger ? atMin : atMax) ? at32 : at36));
    }
    Store(header, 180, std::uint16_t{1});
    const bool ok = out.WriteAt(0, header.data(), header.size());
    if (!FinishExportWriting(out, ok, channelJob)) return false;
    if (!out.Seal()) {
      MessageByIdWithText(job.owner, PbString::cannotClose, out.path());
      return false;
    }
    written.emplace_back(std::move(output), channelJob);
  }
  for (auto& [out, channelJob] : written)
    if (FinishExportOutput(*out, true, channelJob) != 0) return false;
  return true;
}

// Whether the copy reads the viewed file while no one may write it: a data-file copy ("2", "8")
// or the hard copy of a current header ("6") of a file whose length is final (the edition says
// when a file is still being written).
bool HoldsViewedFile(const OpenFileState& file, char format) {
  const bool reads = format == kFormatBinaryWithHeader || format == kFormatCalc ||
                     (format == kFormatHardCopy && file.newHeader);
  return reads && !EditionOf(file).stillBeingWritten(file);
}

}  // namespace

std::string ChannelOutputFileName(const OpenFileState& file, const std::string& path,
                                  const std::vector<unsigned>& channels, std::size_t k) {
  if (auto own = EditionOf(file).ChannelOutputName(file, path, static_cast<unsigned>(k))) return *own;
  return ChannelOutputName(path, channels[k]);
}

std::string ChannelOutputName(const std::string& path, unsigned channel) {
  const unsigned n = channel + 1, k = n / 10;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string base = hasExtension ? path.substr(0, dot) : path;
  const char letter = hasExtension && dot + 1 < path.size() ? path[dot + 1] : 'C';
  std::string ext(3, ' ');
  ext[0] = k < 10 ? letter : k < 20 ? '1' : '2';
  ext[1] = static_cast<char>('0' + k % 10);
  ext[2] = static_cast<char>('0' + n % 10);
  return base + "." + ext;
}

std::vector<std::string> ToolCommand(const std::string& programFolder, const std::string& iniPath, unsigned n,
                                     const std::string& defaultProgram, const std::string& dataPath) {
  const std::string number = std::to_string(n);
  char value[512] = {0};
  char tools[64] = {0};
  plat::GetPrivateProfileString("BTools", ("F" + number).c_str(), "", value, sizeof value, iniPath.c_str());
  // The default "\x01" tells a missing key from an empty one.
  const plat::DWORD length =
      plat::GetPrivateProfileString("Tools", ("TEXT" + number).c_str(), "\x01", tools, sizeof tools, iniPath.c_str());
  const bool toolPresent = !(length == 1 && tools[0] == '\x01') && !plat::EqualsNoCase(tools, "REMOVED");
  const std::string program = value[0] != '\0' && toolPresent ? std::string(value) : plat::JoinPath(programFolder, defaultProgram);
  return {program, dataPath};
}

std::vector<std::string> CalcCommand(const std::string& programFolder, const std::string& iniPath,
                                     const std::string& outputPath) {
  return ToolCommand(programFolder, iniPath, 1, "RECKON.EXE", outputPath);
}

int RunAndWait(const std::vector<std::string>& argv, const std::function<void()>& beforeWait,
               const std::function<void()>& afterWait, const std::function<bool()>& keepWaiting,
               plat::DWORD* error) {
  plat::SpawnOptions options;
  options.detached = false;
  const auto process = plat::SpawnProcess(argv, options, error);
  if (!process) return 1;
  if (beforeWait) beforeWait();
  if (keepWaiting) {
    while (plat::IsProcessAlive(*process) && keepWaiting()) {
    }
  } else {
    plat::WaitForProcess(*process, plat::INFINITE);
  }
  plat::GetExitCodeProcess(*process);  // collects its status once it has ended
  if (afterWait) afterWait();
  return 0;
}

int ConvertDataFile(OpenFileState& file, const ExportJob& job) {
  switch (job.format) {
    case kFormatAscii: case kFormatAsyst: case kFormatSpreadsheet: case kFormatDadisp: case kFormatEasyest:
      return WriteConvertedData(file, job);
    case kFormatPerChannel:
      return WritePerChannel(file, job) ? 0 : 1;
    case kFormatBinary: case kFormatBinaryWithHeader: case kFormatCalc: case kFormatHardCopy:
      break;
    default:
      return 1;
  }
  const bool hold = HoldsViewedFile(file, job.format);
  if (hold) {
    ReopenDataFile(file, kModeDenyWriteRead);  // message 388 when another open still writes it
    if (file.accessMode != kModeDenyWriteRead) return 1;
  }
  ExportOutput out;
  int result = 1;
  if (CreateExportOutput(out, job)) {
    ExportRows rows(file, job);
    const bool ok = job.format == kFormatBinary     ? WriteSamples(file, rows, out, job)
                    : job.format == kFormatHardCopy ? (file.newHeader ? WriteHardCopy(file, out, job)
                                                                       : WriteOlderHardCopy(file, rows, out, job))
                    : file.newHeader                ? WriteDataFileCopy(file, rows, out, job)
                                                    : WriteOlderDataFileCopy(file, rows, out, job);
    result = FinishExportOutput(out, ok, job);
    if (result == 0 && !file.newHeader && job.format != kFormatBinary && job.format != kFormatHardCopy)
      DateOlderCopy(file, rows, job.outputPath);
  }
  if (hold) ReopenDataFileReadOnly(file);
  return result;
}

}  // namespace kx::pb
