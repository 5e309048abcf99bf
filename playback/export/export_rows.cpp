// Reading an export's rows from the viewed file.
#include "playback/export/export_rows.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "playback/export/rate_fraction.h"
#include "playback/file/recording_order_range.h"

namespace kx::pb {

double RawToEngineeringUnits(const OpenFileState& file, double count, unsigned channel) {
  if (channel >= file.R) return 0;
  const ChannelRecord r = file.record(channel);
  return r.calSlope * count + r.calIntercept;
}

std::optional<unsigned> SlotExportChannel(const OpenFileState& file, const ExportJob& job, std::size_t slot) {
  if (slot >= job.slotChannels.size()) return std::nullopt;
  const unsigned c = job.slotChannels[slot];
  if (c < EditionOf(file).displayChannels(file)) return c;  // a channel never displayed is not exported
  constexpr std::size_t kTransformSlot = 1;
  if (slot == kTransformSlot && c == file.R + 1 && job.transform.values && file.N < file.R) return file.N;
  return std::nullopt;
}

std::vector<unsigned> ExportChannels(const OpenFileState& file, const ExportJob& job) {
  std::vector<unsigned> out;
  if (!job.visibleChannelsOnly) {
    for (unsigned c = 0; c < EditionOf(file).displayChannels(file); ++c) out.push_back(c);
  } else {
    for (std::size_t k = 0; k < job.slotChannels.size(); ++k)
      if (const auto c = SlotExportChannel(file, job, k)) out.push_back(*c);
  }
  return out;
}

int SelectedExportPosition(const OpenFileState& file, const ExportJob& job) {
  if (job.selectedSlot < 0 || !SlotExportChannel(file, job, static_cast<std::size_t>(job.selectedSlot))) return -1;
  // The slots before it that are exported: empty slots write nothing.
  int position = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(job.selectedSlot); ++k)
    if (SlotExportChannel(file, job, k)) ++position;
  return position;
}

std::string FormatSampleRateText(const OpenFileState& file, const ExportJob& job, unsigned outputChannels) {
  char text[96];
  const double interval = file.sampleInterval();
  const int divisor = job.outputAllValues ? 1 : std::max(1, job.compression);
  if (!file.newHeader) {
    // An older file's rate as the exact fraction its rate words give (a scan lasting channels x
    // factor / divisor seconds, or channels / throughput with a decade code), reduced.
    const OlderRateWords words =
        ReadOlderRateWords(file.field<std::uint16_t>(0), file.field<std::uint16_t>(2), file.R);
    std::uint64_t numerator = std::uint64_t{outputChannels} * words.divisor;
    std::uint64_t denominator = static_cast<std::uint64_t>(divisor) * std::max(1u, file.N) * words.factor;
    const std::uint64_t g = std::gcd(numerator, denominator);
    if (g > 1) numerator /= g, denominator /= g;
    std::snprintf(text, sizeof text, "Samples per sec. = %llu/%llu", static_cast<unsigned long long>(numerator),
                  static_cast<unsigned long long>(denominator));
    return text;
  }
  std::snprintf(text, sizeof text, "Samples per sec. = %.9G/%d", interval > 0 ? outputChannels / interval : 0.0,
                divisor);
  return text;
}

ExportRows::ExportRows(OpenFileState& file, const ExportJob& job) : file_(file) {
  channels_ = ExportChannels(file, job);
  for (unsigned c : channels_) {
    const ChannelRecord r = file.record(c);
    slope_.push_back(r.calSlope);
    intercept_.push_back(r.calIntercept);
  }
  const std::int64_t N = std::max<std::int64_t>(1, file.N);
  K_ = job.outputAllValues ? 1 : std::max(1, job.compression);
  // The display columns from the cursor's to the marker's in recording order, as every command
  // between the two limits takes them, every scan of them when all values are output; a limit
  // beyond the data ends the range at the last scan. A range round the end of a ring's data goes
  // on from its start: the reader goes round.
  const ScanRange range = RecordingOrderScans(file, job.cursorSample, job.markerSample, job.compression);
  const auto scans = static_cast<std::int64_t>(file.totalScans());
  const bool goesRound = RingWordsBetween(file, job.cursorSample, job.markerSample) > 0;
  const std::int64_t lastScan = goesRound ? range.last : std::max<std::int64_t>(0, scans - 1);
  firstScan_ = std::min(range.first, lastScan);
  rows_ = static_cast<std::uint64_t>((std::min(range.last, lastScan) - firstScan_) / K_ + 1);
  if (goesRound) totalWords_ = scans * N;
  runs_ = {Run{firstScan_, 0}};
  endScan_ = firstScan_ + static_cast<std::int64_t>(rows_) * K_;
  progress_ = job.progress;
  if (progress_) progress_(0, rows_);  // the progress display learns the row count first
  if (std::find(channels_.begin(), channels_.end(), file.N) != channels_.end()) transform_ = job.transform;
  scan_.assign(static_cast<std::size_t>(N) + 1, 0);
  if (K_ > 1) {
    stepper_ = std::make_unique<SampleStepper>(file, buffer_);
    StepperState& s = stepper_->state();
    s.stepperMode = kStepperLongOperation;
    s.compression = K_;
    s.columnMethod = job.columnMethod;
    s.eventMarksShown = true;
    // A column of the transform is one more position after the scan's channels.
    s.visibleChannelsOnly = transform_.values != nullptr;
    s.transformInSlot1 = transform_.values != nullptr;
    s.transform = transform_;
  }
  Seek(0);
}

void ExportRows::StartRowsAt(std::vector<std::int64_t> scans) {
  if (K_ <= 1 || totalWords_ > 0) return;
  std::sort(scans.begin(), scans.end());
  for (const std::int64_t scan : scans) {
    const Run& last = runs_.back();
    if (scan <= last.scan || scan >= endScan_ || (scan - last.scan) % K_ == 0) continue;
    runs_.push_back(Run{scan, last.row + static_cast<std::uint64_t>((scan - last.scan) / K_) + 1});
  }
  const Run& last = runs_.back();
  const std::uint64_t before = rows_;
  rows_ = last.row + static_cast<std::uint64_t>((endScan_ - last.scan + K_ - 1) / K_);
  // Each split adds a row: the progress display learns the count the rows are written in.
  if (progress_ && rows_ != before) progress_(0, rows_);
  Seek(0);
}

std::size_t ExportRows::RunOfRow(std::uint64_t row) const {
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), row, [](std::uint64_t r, const Run& run) { return r < run.row; });
  return static_cast<std::size_t>(after - runs_.begin()) - 1;
}

std::int64_t ExportRows::rowStart(std::uint64_t row) const {
  const Run& run = runs_[RunOfRow(row)];
  return run.scan + static_cast<std::int64_t>(row - run.row) * K_;
}

std::int32_t ExportRows::rowLength(std::uint64_t row) const {
  const std::size_t k = RunOfRow(row);
  const std::int64_t start = rowStart(row);
  // The columns of a run end where the next run starts; the last run's at the range's end, which
  // the last column of a run that starts inside a column reaches before its K scans.
  const std::int64_t end = k + 1 < runs_.size() ? runs_[k + 1].scan : endScan_;
  return static_cast<std::int32_t>(std::min<std::int64_t>(K_, end - start));
}

std::uint64_t ExportRows::rowOf(std::int64_t scansAfterFirst) const {
  const std::int64_t scan = firstScan_ + scansAfterFirst;
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), scan, [](std::int64_t s, const Run& run) { return s < run.scan; });
  const Run& run = after == runs_.begin() ? runs_.front() : *(after - 1);
  return run.row + static_cast<std::uint64_t>(std::max<std::int64_t>(0, scan - run.scan) / K_);
}

void ExportRows::Seek(std::uint64_t row) {
  row_ = row;
  if (stepper_) {
    StepperState& s = stepper_->state();
    s.compression = row < rows_ ? rowLength(row) : K_;
    s.readerSample = Round(rowStart(row) * file_.N);
    s.readerChannel = stepper_->positions() - 1;
    s.scrollDirection = 1;
  }
}

bool ExportRows::Next() {
  if (row_ >= rows_) return false;
  const unsigned N = file_.N;
  // A short column, and the first whole one after it, start where the row starts.
  if (stepper_ && runs_.size() > 1 && stepper_->state().compression != rowLength(row_)) Seek(row_);
  if (stepper_) {
    for (int c = 0; c < stepper_->positions(); ++c) scan_[static_cast<std::size_t>(c)] = stepper_->NextSample();
  } else {
    const std::int64_t first = Round((firstScan_ + static_cast<std::int64_t>(row_)) * N);
    const std::int64_t total = static_cast<std::int64_t>(file_.totalScans() * N);
    for (unsigned c = 0; c < N; ++c)
      scan_[c] = first + c < total ? SampleWordAt(file_, buffer_, first + c) : std::int16_t{0};
    // The transform is read at the scan's last word, as the display reads it.
    if (transform_.values) scan_[N] = TransformWordAt(transform_, first + N - 1).value_or(kNoDataSample);
  }
  ++row_;
  return true;
}

double ExportRows::rowSeconds() const { return K_ * file_.sampleInterval(); }

}  // namespace kx::pb
