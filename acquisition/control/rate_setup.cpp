// The program's sample rate (see rate_setup.h).
#include "acquisition/control/rate_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/calibration_state.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/display/sample_rate.h"
#include "acquisition/messages/message_boxes.h"
#include "common/parameter_block.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

constexpr double kDefaultThroughput = 600.0;

// The smallest burst divisor whose samples a serial line carries (two ten-bit characters a
// sample). The 91x family's minimum divisor is this already; the T0 family's own minimum lies
// above it but is held to 32768, which below 9600 baud asks for more than the line carries: an
// instrument so asked loses samples and the file's time axis no longer holds, so the burst
// divisor starts here instead. 1 where no serial line limits the stream (Ethernet, USB).
std::uint32_t LineCarriedDivisor(const DeviceBinding& s) {
  const DeviceGroups& g = s.device.groups();
  if (s.device.isEthernet || g.usbTextList || !(g.t0Protocol || g.series91x) || s.device.baudRate <= 0) return 1;
  return static_cast<std::uint32_t>(std::ceil(BurstClockFor(g) * LinkBitsPerSample(s.configuredLetter) / s.device.baudRate));
}

// Letter '1': all channels together stay within the maximum USB burst rate (750000 /
// maxUsbBurstDivisor samples a second, 1.1 times that with 11 channels), the limit the rate
// dialogs hold the rate to: the rate divisor is at least N' x maxUsbBurstDivisor, N' = 10 with 11
// channels, else N. 1 for the other devices.
std::uint32_t UsbBurstDivisorFloor(const DeviceBinding& s, unsigned channels) {
  const DeviceGroups& g = s.device.groups();
  if (!g.usbTextList || g.usb7) return 1;
  const unsigned counted = channels == 11 ? 10 : std::max(1u, channels);
  return std::min<std::uint32_t>(counted * std::uint32_t{MaxUsbBurstDivisor(s)}, 0xFFFF);
}

// The largest burst divisor a burst family takes: the T0 family's travels as 16 bits, the 91x
// family's is at most 128.
std::uint32_t LargestBurstDivisor(const DeviceGroups& g) { return g.series91x ? 128 : 0xFFFF; }

// A chain of modules makes five frame rounds a second at burst divisor 1.
constexpr double kModuleChainRoundsPerSecond = 5.0;

std::uint32_t ModuleChainBurstDivisor(const DeviceBinding& s) { return std::max<std::uint16_t>(1, s.settings.sampleRateDivisor); }

}  // namespace

double ModuleChainMaximumRate(const DeviceBinding& s, unsigned channels) {
  return std::max(1u, channels) * kModuleChainRoundsPerSecond / ModuleChainBurstDivisor(s);
}

std::uint16_t ModuleChainFramePeriodMs(const DeviceBinding& s) {
  const double ms = 1000.0 / kModuleChainRoundsPerSecond * ModuleChainBurstDivisor(s);
  return static_cast<std::uint16_t>(std::min(ms, 65535.0));
}

bool LineTooSlowForInstrument(const DeviceBinding& s) {
  const DeviceGroups& g = s.device.groups();
  return LineCarriedDivisor(s) > LargestBurstDivisor(g);
}

double AggregateRate(const ChannelTable& s) {
  const double interval = s.header.sampleInterval;
  return interval > 0 ? s.enabledCount() / interval : 0;
}

double RunningThroughput(const ProgramState& s) {
  const double rate = AggregateRate(s);
  if (rate <= 0) return s.settings.maximumAggregateRate;
  return rate * std::max<std::uint16_t>(1, s.header.rateDivisor);
}

UnitContext UnitContextOf(const ProgramState& s) {
  return UnitContext{s.device.groups().usbTextList, AggregateRate(s), s.enabledCount()};
}

std::uint16_t MaxUsbBurstDivisor(const DeviceBinding& s) {
  const std::uint16_t d = s.parameterFile.block.maxUsbBurstDivisor;
  return d ? d : 150;
}

RateContext RateContextOf(const ProgramState& s) {
  RateContext ctx;
  ctx.letter = s.configuredLetter;
  ctx.groups = s.device.groups();
  ctx.sampleClock = BurstClockFor(ctx.groups);
  ctx.baudRate = s.device.baudRate;
  ctx.sampleRateDivisor = std::max<std::uint16_t>(1, s.settings.sampleRateDivisor);
  ctx.maxUsbBurstDivisor = MaxUsbBurstDivisor(s);
  ctx.maxAggregateRate = s.settings.maximumAggregateRate > 0 ? s.settings.maximumAggregateRate : kDefaultThroughput;
  ctx.channels = std::max(1u, s.enabledCount());
  ctx.autoMaximumRate = (s.settings.acquisitionFlags & AcquisitionFlag::autoMaximumRate) != 0;
  bool rmsOrFrequency = false;
  for (unsigned c : s.scanOrder) {
    const unsigned method = (s.channels[c].channelMode >> 8) & 0x0F;
    rmsOrFrequency = rmsOrFrequency || method == 3 || method == 4;
  }
  ctx.slowRateAllowed = SlowRateAllowed(ctx, s.header.sampleInterval, rmsOrFrequency);
  return ctx;
}

namespace {

// The rate set-up's inputs for `aggregateRate` over `n` channels. The maximum rate follows the
// USB burst limit of those channels, as the burst-rate dialog sets it (`minDivisor` at least the
// floor of the settings' divisor).
struct RateInputs {
  RateState rate;
  RateDevice device;
};
RateInputs RateInputsOf(const ProgramState& s, unsigned n, double aggregateRate) {
  const AcquisitionControlBlock* cb = s.controlBlock();
  RateInputs in;
  RateState& rate = in.rate;
  rate.requestedRate = aggregateRate;
  rate.maxThroughput = s.settings.maximumAggregateRate > 0 ? s.settings.maximumAggregateRate : kDefaultThroughput;
  const std::uint32_t divisor = std::max(std::uint32_t{s.settings.sampleRateDivisor}, UsbBurstDivisorFloor(s, n));
  rate.minDivisor = std::max({1u, divisor, LineCarriedDivisor(s)});
  rate.rateDivisor = std::max<std::uint32_t>(1, s.header.rateDivisor);
  if (cb != nullptr && cb->listDivisor != 0) rate.burstValue = cb->listDivisor;
  RateDevice& device = in.device;
  device.code = s.configuredLetter;
  device.groups = s.device.groups();
  device.channels = n;
  device.baudBitsPerSecond = s.device.baudRate > 0 ? s.device.baudRate : 9600;
  device.ethernet = s.device.isEthernet;
  device.skipFactor = std::max<std::uint32_t>(1, s.settings.skipFactor);
  device.compressionSetting = static_cast<std::uint32_t>(std::max(1, static_cast<int>(s.header.compressionSetting)));
  device.scanStarted = s.scanStarted;
  device.frequencySignBit = (s.settings.f2vTrigger & 0x80000000u) != 0;
  return in;
}

}  // namespace

RateRun RateRunFor(const ProgramState& s, unsigned channels, double aggregateRate) {
  RateInputs in = RateInputsOf(s, std::max(1u, channels), aggregateRate);
  // Letter 'd': its maximum follows the channels asked about, as the channel set-up makes it.
  if (IsModuleChain(s.configuredLetter)) in.rate.maxThroughput = ModuleChainMaximumRate(s, in.device.channels);
  const RateResult result = ApplySampleRate(in.rate, in.device, false);
  RateRun run;
  if (!result.warnings.empty()) run.bound = result.warnings.front();
  // The rate the set-up leaves the header with (as SetUpSampleRate takes it).
  run.rate = result.throughput / std::max<std::uint32_t>(1, in.rate.rateDivisor);
  return run;
}

double NeighbourRunRate(const ProgramState& s, unsigned channels, double aggregateRate, bool above) {
  // The rate run grows with the rate asked for: the first request whose rate passes
  // `aggregateRate` on that side, found by halving the span of requests.
  const auto passes = [&](double run) { return above ? run > aggregateRate : run < aggregateRate; };
  double near = aggregateRate, far = aggregateRate;
  RateRun farRun;
  for (int k = 0; k < 64; ++k) {
    far = above ? far * 2 : far / 2;
    farRun = RateRunFor(s, channels, far);
    if (passes(farRun.rate) || farRun.bound) break;
  }
  if (!passes(farRun.rate)) return farRun.rate;  // the bound: no rate on that side
  for (int k = 0; k < 64; ++k) {
    const double mid = (near + far) / 2;
    const RateRun run = RateRunFor(s, channels, mid);
    if (passes(run.rate)) {
      far = mid;
      farRun = run;
    } else {
      near = mid;
    }
  }
  return farRun.rate;
}

void SetUpSampleRate(ProgramState& s, ui::HWND owner, double aggregateRate, bool quiet) {
  const unsigned n = std::max(1u, s.enabledCount());
  AcquisitionControlBlock* cb = s.controlBlock();
  // Every road to a rate (start-up, a file's header, the channels, the dialogs) passes here: the
  // settings keep the burst floor of the channels scanned.
  const std::uint32_t burstFloor = UsbBurstDivisorFloor(s, n);
  if (s.settings.sampleRateDivisor < burstFloor) s.settings.sampleRateDivisor = static_cast<std::uint16_t>(burstFloor);
  RateInputs in = RateInputsOf(s, n, aggregateRate);
  RateState& rate = in.rate;
  const RateResult result = ApplySampleRate(rate, in.device, quiet);
  for (const RateWarning& w : result.warnings) WarnBoxS(owner, static_cast<StringId>(static_cast<int>(w.id)), w.value);

  s.header.rateDivisor = static_cast<std::uint16_t>(std::min<std::uint32_t>(rate.rateDivisor, 0xFFFF));
  if (result.burst) {
    s.settings.maximumAggregateRate = rate.maxThroughput;
    if (cb != nullptr) cb->listDivisor = static_cast<std::uint16_t>(std::min<std::uint32_t>(result.listDivisor, 0xFFFF));
    if (s.device.isEthernet && s.driver.kx_burst_rate) s.driver.kx_burst_rate(result.listDivisor);
    ApplyScanSettings(s);
  }
  const double achieved = result.throughput / std::max<std::uint32_t>(1, rate.rateDivisor);
  if (achieved > 0) s.header.sampleInterval = n / achieved;
}

void ApplyNewSampleRate(ProgramState& s, ui::HWND owner, double aggregateRate) {
  const bool running = ScanRunning(s);
  // The F family's server takes the rate command while it still holds the disk buffer: once it
  // has let the buffer go, nobody reads the command and the instrument is started again at no
  // rate at all.
  const bool burstCommand = IsFFamily(s.configuredLetter);
  if (running) StopForReconfigure(s, !burstCommand);
  if (burstCommand) SendBurstCommand(s);
  if (running && burstCommand) ReleaseStreamingServer(s);
  SetUpSampleRate(s, owner, aggregateRate, false);
  RescaleFrequencyChannels(s, s.calibration, UnitContextOf(s));
  if (owner) ui::InvalidateRect(owner, nullptr, true);
  if (running) {
    ReopenAcquisition(s);
  } else {
    PublishFileHeader(s);
  }
}

}  // namespace kx::acq
