// The end-to-end benchmark's road: simulator, pseudo-terminal, server and ring reader.
#include "bench/acquisition_road.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "commserver/stream/calibration.h"
#include "commserver/stream/family_profile.h"
#include "common/command_byte.h"
#include "platform/ticks.h"
#include "sim/family_profile.h"
#include "sim/stream_encoder.h"

namespace kx::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kAnswerMs = 30000;
constexpr uint32_t kQuitMs = 10000;
constexpr uint8_t kStartStream = 25;
constexpr uint8_t kQuitStream = 1;
constexpr uint8_t kSampleFlagMask = 3;
constexpr uint32_t kPollMs = 5;

// Ramps over the full range with periods of about 1500 scans: consecutive scans differ by
// some 40 counts on every channel (more than the coarsest resolution step of 16), and the
// periods differ per channel, so a scan repeats only after millions of scans.
sim::Waveform RampOfChannel(uint32_t channel) {
  return sim::Waveform{sim::WaveKind::Ramp, 30000, 1499 + 2 * channel, 0};
}

// Families whose host downloads the scan list.
bool ListFamily(const sim::FamilyProfile& p) { return p.t0 || p.series91x || p.text; }
// Families started, stopped and quit with the binary families' command bytes.
bool BinaryFamily(const sim::FamilyProfile& p) { return p.layout == sim::StreamLayout::Binary; }

// The commands the instrument received, printable, for a failure message.
std::string CommandsSeen(sim::PortRunner& instrument) {
  std::string text;
  for (const std::string& command : instrument.with([](sim::Instrument& i) { return i.commands(); })) {
    text += " ";
    for (unsigned char ch : command) {
      if (ch >= 0x20 && ch < 0x7F) {
        text += static_cast<char>(ch);
      } else {
        text += '<';
        text += std::to_string(ch);
        text += '>';
      }
    }
  }
  return text;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

AcquisitionRoad::AcquisitionRoad(const FamilyRun& family, int comPort, double scansPerSecond)
    : family_(family), port_(comPort) {
  if (setUp(scansPerSecond) && !startScan() && error_.empty()) {
    const AcquisitionControlBlock& c = acquisition_->cb();
    error_ = "the scan did not start (command byte ";
    error_ += std::to_string(c.commandByte);
    error_ += ", device code ";
    error_ += std::to_string(c.deviceCode);
    error_ += "; the instrument saw";
    error_ += CommandsSeen(*instrument_);
    error_ += ")";
  }
}

AcquisitionRoad::~AcquisitionRoad() {
  quitServer();
  acquisition_.reset();
  if (instrument_) instrument_->stop();
  instrument_.reset();
  if (!instanceFolder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(instanceFolder_, ignored);
  }
}

bool AcquisitionRoad::setUp(double scansPerSecond) {
  const auto profile = sim::profileFor(family_.code);
  if (!profile) return error_ = "the simulator does not play this family", false;
  instrument_.emplace(port_, *profile);
  if (!instrument_->ok()) return error_ = "cannot create the simulated port", false;
  const bool list = ListFamily(*profile);
  sentRate_ = instrument_->with([&](sim::Instrument& i) {
    i.setScanRate(scansPerSecond);
    if (!list) i.setChannelCount(family_.channels);
    for (uint32_t c = 0; c < family_.channels; ++c) i.waves().set(c, RampOfChannel(c));
    return i.scanRate();
  });

  testing::InstanceFolder instance = testing::PrepareInstance(port_, false);
  instanceFolder_ = instance.folder;
  acquisition_.emplace(std::move(instance));
  testing::AcquisitionParams params;
  params.comPort = port_;
  params.deviceCode = family_.code;
  params.baud = family_.baud;
  params.sampleFlagMask = kSampleFlagMask;
  for (uint16_t c = 0; c < family_.channels; ++c) params.channels.push_back({c, 0});
  if (!acquisition_->open(params)) return error_ = "cannot bind and open the driver", false;
  if (!acquisition_->createDiskBuffer()) return error_ = "cannot create the disk buffer", false;
  if (acquisition_->startServer() != 0) return error_ = "ExecKXComm32 failed", false;
  server_ = acquisition_->serverProcess();
  acquisition_->releaseServer();
  if (!acquisition_->waitPortOpen(kAnswerMs) || !acquisition_->waitAnswer(kAnswerMs)) {
    return error_ = "the server did not set the instrument up", false;
  }
  if (acquisition_->cb().commandByte & CommandByte::FAILED) {
    return error_ = "the server could not set the instrument up", false;
  }
  acquisition_->releaseServer();  // the server takes the disk buffer
  if (list) {
    auto getinlst = acquisition_->driver().proc<uint16_t* (*)()>("getinlst");
    if (!getinlst) return error_ = "the driver has no getinlst", false;
    channelWords_.assign(getinlst(), getinlst() + family_.channels);
  } else {
    channelWords_.assign(family_.channels, 0);
  }
  return true;
}

bool AcquisitionRoad::startScan() {
  const auto profile = sim::profileFor(family_.code);
  const bool started = BinaryFamily(*profile) ? acquisition_->start(kAnswerMs)
                                            : acquisition_->command(kStartStream, kAnswerMs);
  if (!started || (acquisition_->cb().commandByte & CommandByte::FAILED)) return false;
  waves_ = instrument_->with([](sim::Instrument& i) { return i.waves(); });
  scanChannels_ = instrument_->with([](sim::Instrument& i) { return i.scanChannels(); });
  if (scanChannels_.size() != family_.channels) return error_ = "the instrument scans other channels", false;
  return true;
}

void AcquisitionRoad::quitServer() {
  if (!acquisition_ || server_.pid <= 0) return;
  if (plat::IsProcessAlive(server_)) {
    const auto profile = sim::profileFor(family_.code);
    const uint8_t quit = BinaryFamily(*profile) ? CommandByte::quitCommand(acquisition_->cb().commandByte)
                                              : kQuitStream;
    acquisition_->command(quit, kQuitMs);
    plat::WaitForProcess(server_, kQuitMs);
  }
  if (plat::IsProcessAlive(server_)) {
    plat::TerminateProcessChecked(server_);
    plat::WaitForProcess(server_, kQuitMs);
  }
  plat::GetExitCodeProcess(server_);  // reaps the ended child
  server_ = {};
}

std::unique_ptr<ScanSequenceCheck> AcquisitionRoad::sequenceCheck() const {
  const auto sent = *sim::profileFor(family_.code);
  const stream::FamilyProfile decoded = stream::ProfileForDeviceCode(family_.code);
  stream::CalibrationCopy calibration;
  const std::vector<uint8_t> image = sim::expectedCalibrationBuffer(sent);
  std::copy_n(image.begin(), std::min(image.size(), calibration.bytes.size()), calibration.bytes.begin());
  auto expected = [=, this](uint64_t n, std::span<int16_t> out) {
    for (size_t p = 0; p < out.size(); ++p) {
      const uint16_t word = sim::quantizeWord(sent.layout, sent.resolutionMask, waves_.value(scanChannels_[p], n));
      int32_t value = static_cast<int16_t>(word & ~3u);
      if (auto cal = calibration.forChannel(decoded, channelWords_[p])) value = stream::ApplyCalibration(*cal, value);
      out[p] = static_cast<int16_t>(value);
    }
  };
  return std::make_unique<ScanSequenceCheck>(family_.channels, kSampleFlagMask, expected);
}

uint64_t AcquisitionRoad::storedSamples() {
  const AcquisitionControlBlock& c = acquisition_->cb();
  return uint64_t{c.wrapCount} * c.ringSamples + c.writeIndex;
}

uint64_t AcquisitionRoad::scansSent() {
  return instrument_->with([](sim::Instrument& i) { return i.scansEmitted(); });
}

uint64_t AcquisitionRoad::copyNew(uint64_t from, std::vector<int16_t>& out, bool* lapped) {
  out.clear();
  acquisition_->lockRing();
  const uint64_t total = storedSamples();
  const uint32_t ring = acquisition_->cb().ringSamples;
  *lapped = total - from > ring;
  if (*lapped) from = total;  // overwritten: start again from here
  const int16_t* samples = acquisition_->ring();
  for (uint64_t k = from; k < total; ++k) out.push_back(samples[k % ring]);
  acquisition_->unlockRing();
  return total;
}

RoadMeasurement AcquisitionRoad::measure(double seconds, ScanSequenceCheck& check) {
  RoadMeasurement m;
  const size_t n = family_.channels;
  // Warm-up: the first stored scans show the road is running.
  const uint64_t warmUp = n * static_cast<uint64_t>(std::max(1.0, sentRate_ / 5));
  if (!testing::WaitUntil(kAnswerMs, [&] { return storedSamples() >= warmUp; })) return m;

  std::vector<int16_t> fresh;
  bool lapped = false;
  acquisition_->lockRing();
  uint64_t read = storedSamples();
  const uint32_t gapsBefore = acquisition_->cb().gapCount;
  acquisition_->unlockRing();
  const uint64_t first = read;
  const auto start = Clock::now();
  auto last = start;
  while (Seconds(last - start) < seconds) {
    plat::Sleep(kPollMs);
    read = copyNew(read, fresh, &lapped);
    last = Clock::now();
    if (lapped) {
      ++m.readerLapped;
      check.relock();
    }
    const uint64_t sent = scansSent();
    for (size_t at = 0; at + n <= fresh.size(); at += n) check.check({fresh.data() + at, n}, sent);
  }
  m.seconds = Seconds(last - start);
  m.samples = read - first;
  m.serverGaps = acquisition_->cb().gapCount - gapsBefore;
  return m;
}

}  // namespace kx::bench
