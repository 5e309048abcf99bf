// Stop, start, scan-list, identification, version and calibration sequences.
#include "driver/serial/device_sequences.h"

#include <cstdio>

#include "driver/link/family_flags.h"

namespace kx::serial {
namespace {

constexpr uint8_t kNul = 0;
constexpr uint64_t kStopReplyBytes = 2;
// After a stop, listens for a quiet line (each listen a read time-out of 200 ms, or until a byte
// arrives, then a pause): a stream left behind drains within about a second.
constexpr int kDrainListens = 100;
constexpr uint32_t kDrainPauseMs = 10;

// Channel word as the text family's "chn" line carries it.
uint32_t textChannelWord(uint16_t w) {
  switch (w & 0xF) {
    case 8: return 8;
    case 9: return (w & 0xF00) | 9;
    case 10: return 10;
    default: return w;
  }
}

// "A8": the calibration mode byte; a value with bit 7 set, or a failed read, becomes 'A'.
int readModeByte(CommandExchange& x, drv::SharedDriverBlock& b) {
  uint8_t d[2];
  if (link::HexReply(x, 'A', '8', d, 2) != kExchangeOk) {
    b.calibrationModeByte = 'A';
    return kExchangeFailed;
  }
  uint8_t value = static_cast<uint8_t>((d[0] << 4) | d[1]);
  b.calibrationModeByte = (value & 0x80) ? 'A' : value;
  return kExchangeOk;
}

}  // namespace

void ConfigureExchange(CommandExchange& x, const drv::SharedDriverBlock& b) {
  x.options().t0Family = family::Has(b, family::kT0);
}

bool LineQuiet(CommandExchange& x) {
  x.io().purgeReceive();
  uint8_t byte = 0;
  uint32_t got = 0;
  return !x.io().readTimed(&byte, 1, &got) || got == 0;
}

int StopUntilQuiet(CommandExchange& x, const std::function<int()>& stop) {
  for (int attempt = 0; attempt < kStopAttempts; ++attempt) {
    const uint64_t before = x.bytesRead();
    const int result = stop();
    // A stop taken by an idle instrument reads its two reply bytes and nothing else.
    if (result == kExchangeOk && x.bytesRead() - before <= kStopReplyBytes) return kExchangeOk;
    bool quiet = LineQuiet(x);
    for (int listen = 1; listen < kDrainListens && !quiet; ++listen) {
      x.io().sleep(kDrainPauseMs);  // lets what is on its way arrive, to be purged
      quiet = LineQuiet(x);
    }
    if (quiet && result == kExchangeOk) return kExchangeOk;
  }
  return kExchangeFailed;
}

int StopScanSequence(CommandExchange& x, drv::SharedDriverBlock& b) {
  ConfigureExchange(x, b);
  return StopUntilQuiet(x, [&] {
    x.writeLogged(kNul);
    if (family::StopsWithT0(b)) {
      x.io().purgeReceive();
      return x.sendDeviceCommand('T', '0', 3);
    }
    if (family::Has(b, family::kText))
      x.io().purgeReceive();
    else
      x.io().sleep(100);
    return x.sendDeviceCommand('S', '0', 0);
  });
}

int ScanListDownload(CommandExchange& x, drv::SharedDriverBlock& b) {
  const uint32_t n = link::ScanListLength(b);
  const uint32_t d = b.burstDivisor < 1 ? 1u : static_cast<uint32_t>(b.burstDivisor);
  if (family::Has(b, family::kText)) {
    char line[48];
    std::snprintf(line, sizeof line, "sr %u\r", d);
    if (x.sendTextCommand(line) != kExchangeOk) return kExchangeFailed;
    for (uint32_t i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "chn %u %u\r", i, textChannelWord(b.channelList[i]));
      if (x.sendTextCommand(line) != kExchangeOk) return kExchangeFailed;
    }
    return kExchangeOk;
  }
  return link::DownloadScanList(x, b);
}

int Identify(CommandExchange& x, drv::SharedDriverBlock& b) {
  ConfigureExchange(x, b);
  return link::Identify(x, b);
}

int ReadCalibration(CommandExchange& x, drv::SharedDriverBlock& b) {
  if (family::Has(b, family::kText)) {
    uint8_t d[8];
    if (link::HexReply(x, 'A', '7', d, 8) != kExchangeOk) return kExchangeFailed;
    // The eight digits are a big-endian number, stored little-endian.
    for (int i = 0; i < 4; ++i) b.calibrationBuffer[i] = static_cast<uint8_t>((d[6 - 2 * i] << 4) | d[7 - 2 * i]);
    return readModeByte(x, b);
  }
  if (link::ReadListFamilyCalibration(x, b) != kExchangeOk) return kExchangeFailed;
  if (b.codeLetter == '-') readModeByte(x, b);  // not required: a failure stores 'A'
  return kExchangeOk;
}

int StartScanSequence(CommandExchange& x, drv::SharedDriverBlock& b, uint8_t startChar) {
  if (StopScanSequence(x, b) != kExchangeOk) return -1;
  x.writeLogged(kNul);
  x.io().sleep(100);
  const uint32_t n = link::ScanListLength(b);
  int g = 0;
  for (uint32_t i = 0; i < n; ++i) g |= 1 << (b.channelList[i] & 3);
  if (family::Has(b, family::kBase)) {
    if (Identify(x, b) != kExchangeOk) return kExchangeFailed;
    ConfigureExchange(x, b);  // identification may have moved the instance into the T0 family
    if (family::ListFamily(b)) {
      if (ScanListDownload(x, b) != kExchangeOk) return kExchangeFailed;
    } else if (x.sendDeviceCommand('C', static_cast<uint8_t>('0' + g), 1) != kExchangeOk) {
      return kExchangeFailed;
    }
  } else if (x.sendDeviceCommand('C', static_cast<uint8_t>('0' + g - 1), 0) != kExchangeOk) {
    return kExchangeFailed;
  }
  if (!family::ListFamily(b) && x.sendDeviceCommand('D', '1', 1) != kExchangeOk) {
    return kExchangeFailed;
  }
  if (family::Has(b, family::kGainGroups)) {
    auto gain = [&](uint32_t entry) { return static_cast<uint8_t>('0' + ((b.channelList[entry % drv::kChannelListWords] >> 4) & 3)); };
    if ((g & 1) && x.sendDeviceCommand('G', gain(0), 1) != kExchangeOk) return kExchangeFailed;
    if (g > 1 && x.sendDeviceCommand('H', gain(static_cast<uint32_t>(g - 2)), 1) != kExchangeOk) return kExchangeFailed;
  }
  if (!family::StopsWithT0(b)) {
    return x.sendDeviceCommand('S', '1', family::Has(b, family::kText) ? 1 : 2);
  }
  if (x.sendDeviceCommand('S', startChar, 2) != kExchangeOk) return kExchangeFailed;
  for (int i = 0; i < 10; ++i) {
    x.io().sleep(10);
    b.modemStatus = x.io().modemStatus();
    if (b.modemStatus & kModemDsrOn) return kExchangeOk;
  }
  return kExchangeFailed;
}

}  // namespace kx::serial
