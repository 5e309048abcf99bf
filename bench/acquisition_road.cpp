// The end-to-end benchmark's road: simulator, pseudo-terminal, server and ring reader.
#include "bench/acquisition_road.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "bench/bare_reader.h"
#include "stream/calibration.h"
#include "stream/family_profile.h"
#include "common/command_byte.h"
#include "platform/ticks.h"
#include "sim/family_profile.h"
#include "sim/stream_encoder.h"

namespace kx::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kAnswerMs = 30000;
constexpr uint8_t kStartStream = 25;
constexpr uint8_t kSampleFlagMask = 3;
constexpr uint32_t kPollMs = 5;
constexpr double kByteRateSeconds = 1;  // the look at the server's byte rate before the window

// Ramps over the full range with periods of about 1500 scans: consecutive scans differ by
// some 40 counts on every channel (more than the coarsest resolution step of 16), and the
// periods differ per channel, so a scan repeats only after millions of scans.
sim::Waveform RampOfChannel(uint32_t channel) {
  // Channels 0 and 1 get periods 1499 and 1501, which share no factor, so the two together repeat
  // only after 1499 x 1501 = 2,249,999 scans.
  return sim::Waveform{sim::WaveKind::Ramp, 30000, 1499 + 2 * channel, 0};
}

// Families whose host downloads the scan list.
bool ListFamily(const sim::FamilyProfile& p) { return p.t0 || p.series91x || p.text; }

// The commands the instrument received, printable, for a failure message.
std::string CommandsSeen(sim::PortRunner& instrument) {
  std::string text;
  for (const std::string& command : instrument.with([](sim::Instrument& i) { return i.commands(); })) {
    text += " ";
    // Unsigned, so that a byte above 127 prints as its own value: 200 gives "<200>", not a
    // negative number.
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

// A process's nice value (0 when it cannot be read).
int NiceOf(int pid) {
  // -1 is a valid nice value as well as the error return, so only errno, cleared beforehand, tells
  // the two apart.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
  return errno == 0 ? nice : 0;
}

}  // namespace

AcquisitionRoad::AcquisitionRoad(const FamilyRun& family, int comPort, double scansPerSecond)
    : family_(family), session_(comPort) {
  // startScan runs only after a good set-up. If it left a message of its own, that one is kept;
  // the general one is built only when error_ is still empty.
  if (setUp(scansPerSecond) && !startScan() && error_.empty()) {
    const AcquisitionControlBlock& c = session_.cb();
    error_ = "the scan did not start (command byte ";
    error_ += std::to_string(c.commandByte);
    error_ += ", device code ";
    error_ += std::to_string(c.deviceCode);
    error_ += "; the instrument saw";
    error_ += CommandsSeen(session_.instrument());
    error_ += ")";
  }
}

AcquisitionRoad::~AcquisitionRoad() {
  // Copied before the session ends, so that the pid is still at hand for the reaping.
  const plat::ProcessRef server = session_.server();
  session_.end();
  if (server.pid > 0) plat::GetExitCodeProcess(server);  // reaps the ended child
}

bool AcquisitionRoad::setUp(double scansPerSecond) {
  const auto profile = sim::profileFor(family_.code);
  // The comma operator stores the message and then returns false; the other failures in this class
  // use the same form.
  if (!profile) return error_ = "the simulator does not play this family", false;
  listFamily_ = ListFamily(*profile);
  streamFamily_ = stream::ProfileForDeviceCode(family_.code).streamFamily();
  testing::SessionSetup setup;
  setup.code = family_.code;
  setup.baud = family_.baud;
  setup.sampleFlagMask = kSampleFlagMask;
  setup.scanRate = scansPerSecond;
  setup.channels.clear();
  for (uint16_t c = 0; c < family_.channels; ++c) setup.channels.push_back({c, 0});
  setup.instrument = [&](sim::Instrument& i) {
    // The list families get their channels from the scan list the host downloads; the others must
    // be told the count here.
    if (!listFamily_) i.setChannelCount(family_.channels);
    for (uint32_t c = 0; c < family_.channels; ++c) i.waves().set(c, RampOfChannel(c));
    // Read back from the instrument, which may run slower than asked; measure() sizes its warm-up
    // by this rate.
    sentRate_ = i.scanRate();
  };
  const std::string failed = session_.begin(setup);
  if (!failed.empty()) return error_ = "set-up: " + failed, false;
  if (session_.setUpAnswer() & CommandByte::FAILED) {
    return error_ = "the server could not set the instrument up", false;
  }
  if (listFamily_) {
    auto getinlst = session_.acq().driver().proc<uint16_t* (*)()>("getinlst");
    if (!getinlst) return error_ = "the driver has no getinlst", false;
    // Copies the first family_.channels words of the driver's list. sequenceCheck() looks up each
    // channel's calibration by them; the families without a list use 0 for every channel.
    channelWords_.assign(getinlst(), getinlst() + family_.channels);
  } else {
    channelWords_.assign(family_.channels, 0);
  }
  return true;
}

bool AcquisitionRoad::startScan() {
  testing::AcquisitionDouble& acq = session_.acq();
  const bool started = streamFamily_ ? acq.command(kStartStream, kAnswerMs) : acq.start(kAnswerMs);
  if (!started || (acq.cb().commandByte & CommandByte::FAILED)) return false;
  // Copies taken once the scan runs, so the expected values can later be computed without asking
  // the instrument.
  waves_ = session_.sim([](sim::Instrument& i) { return i.waves(); });
  scanChannels_ = session_.sim([](sim::Instrument& i) { return i.scanChannels(); });
  // sequenceCheck() reads scanChannels_ by position up to family_.channels, so the sizes must
  // agree.
  if (scanChannels_.size() != family_.channels) return error_ = "the instrument scans other channels", false;
  return true;
}

std::unique_ptr<ScanSequenceCheck> AcquisitionRoad::sequenceCheck() const {
  // Dereferenced without a test because setUp() already refused a family without a profile; call
  // this only when error() is empty.
  const auto sent = *sim::profileFor(family_.code);
  const stream::FamilyProfile decoded = stream::ProfileForDeviceCode(family_.code);
  stream::CalibrationCopy calibration;
  const std::vector<uint8_t> image = sim::expectedCalibrationBuffer(sent);
  std::copy_n(image.begin(), std::min(image.size(), calibration.bytes.size()), calibration.bytes.begin());
  // The profiles and the calibration are captured by value, but waves_, scanChannels_ and
  // channelWords_ are reached through this, so the check must not be used after the road is gone.
  auto expected = [=, this](uint64_t n, std::span<int16_t> out) {
    for (size_t p = 0; p < out.size(); ++p) {
      const uint16_t word = sim::quantizeWord(sent.layout, sent.resolutionMask, waves_.value(scanChannels_[p], n));
      // Clears the two flag bits before the sign is taken: 0x1237 becomes 0x1234, and 0xFFFF
      // becomes 0xFFFC, that is -4. A channel without calibration keeps this value.
      int32_t value = static_cast<int16_t>(word & ~3u);
      if (auto cal = calibration.forChannel(decoded, channelWords_[p])) value = stream::ApplyCalibration(*cal, value);
      out[p] = static_cast<int16_t>(value);
    }
  };
  return std::make_unique<ScanSequenceCheck>(family_.channels, kSampleFlagMask, expected);
}

uint64_t AcquisitionRoad::storedSamples() {
  if (!storedCount_) storedCount_.emplace(session_.instanceFolder().code);
  return (*storedCount_)(session_.cb());
}

uint64_t AcquisitionRoad::scansSent() { return session_.scansEmitted(); }

uint64_t AcquisitionRoad::copyNew(uint64_t from, std::vector<int16_t>& out, bool* lapped) {
  out.clear();
  // The count and the samples are read under one lock, so that they belong together.
  session_.acq().lockRing();
  const uint64_t total = storedSamples();
  const uint32_t ring = session_.acq().cb().ringSamples;
  *lapped = total - from > ring;
  if (*lapped) from = total;  // overwritten: start again from here
  const int16_t* samples = session_.acq().ring();
  // Sample k lies at k modulo the ring size: sample 1234 of a ring of 1000 is at index 234.
  for (uint64_t k = from; k < total; ++k) out.push_back(samples[k % ring]);
  session_.acq().unlockRing();
  return total;
}

RoadMeasurement AcquisitionRoad::measure(double seconds, ScanSequenceCheck& check) {
  RoadMeasurement m;
  const size_t n = family_.channels;
  // Warm-up: the first stored scans show the road is running.
  const uint64_t warmUp = n * static_cast<uint64_t>(std::max(1.0, sentRate_ / 5));
  if (!testing::WaitUntil(kAnswerMs, [&] { return storedSamples() >= warmUp; })) return m;

  // The bare reader reads what the server reads, measured once the road runs steadily.
  const int serverPid = session_.server().pid;
  const Usage serverBeforeRate = UsageOfProcess(serverPid);
  const auto rateStart = Clock::now();
  plat::Sleep(static_cast<uint32_t>(kByteRateSeconds * 1000));
  const UsageRate serverRate =
      RateBetween(serverBeforeRate, UsageOfProcess(serverPid), Seconds(Clock::now() - rateStart));
  // Lives until this method returns, so it runs beside the server through the whole window.
  BareReader bare(serverRate.bytesReadPerS, NiceOf(serverPid));

  std::vector<int16_t> fresh;
  bool lapped = false;
  // The position and the gap count are taken under one lock, so both describe the same moment of
  // the ring.
  session_.acq().lockRing();
  uint64_t read = storedSamples();
  const uint32_t gapsBefore = session_.acq().cb().gapCount;
  session_.acq().unlockRing();
  const uint64_t first = read;
  const uint64_t sentAtStart = scansSent();
  const Usage serverAtStart = UsageOfProcess(serverPid);
  // On Linux a process's main thread has the process's pid as its thread id.
  const Usage serverMainAtStart = UsageOfThread(serverPid, serverPid);
  const Usage bareAtStart = bare.usage();
  const auto start = Clock::now();
  auto last = start;
  while (Seconds(last - start) < seconds) {
    plat::Sleep(kPollMs);
    read = copyNew(read, fresh, &lapped);
    last = Clock::now();
    if (lapped) {
      ++m.readerLapped;
      // copyNew skipped samples, so the next scan does not follow the last one checked.
      check.relock();
    }
    // Read after the copy, so each copied scan was sent before this count was taken.
    const uint64_t sent = scansSent();
    // Cuts the copy into scans of n samples, which counts on the copy beginning with a scan's
    // first channel.
    for (size_t at = 0; at + n <= fresh.size(); at += n) check.check({fresh.data() + at, n}, sent);
  }
  // The loop overshoots by up to a poll or so; the rates are divided by the time really passed.
  m.seconds = Seconds(last - start);
  m.server = RateBetween(serverAtStart, UsageOfProcess(serverPid), m.seconds);
  m.bare = RateBetween(bareAtStart, bare.usage(), m.seconds);
  const UsageRate serverMain = RateBetween(serverMainAtStart, UsageOfThread(serverPid, serverPid), m.seconds);
  m.serverOtherThreadWakeUpsPerS = m.server.wakeUpsPerS - serverMain.wakeUpsPerS;
  m.scansSent = scansSent() - sentAtStart;
  m.samples = read - first;
  m.serverGaps = session_.acq().cb().gapCount - gapsBefore;
  return m;
}

}  // namespace kx::bench
