// The status query of the memory card and its row texts.
#include "devicemanager/card/card_status.h"

#include <cstdio>

#include "devicemanager/card/card_queries.h"
#include "devicemanager/globals/number_text.h"

namespace kx::dm {
namespace {

// Compared with the card's whole recording space, not with what is left of it.
constexpr std::int64_t kFullLimit = 2048;

// The general format of the percentage: exponents of scientific notation with four digits.
std::string generalText(double value, int digits) {
  // The exponent is rewritten with at least four digits and no plus sign: E-05 becomes E-0005 and
  // E+15 becomes E0015. Text without an E passes unchanged.
  std::string text = GeneralNumberText(value, digits);
  const std::size_t e = text.find('E');
  if (e == std::string::npos) return text;
  const int exponent = std::stoi(text.substr(e + 1));
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%s%04d", exponent < 0 ? "-" : "", exponent < 0 ? -exponent : exponent);
  return text.substr(0, e) + tail;
}

// Checks the leading fields only and does not test the size, so callers must first make sure that
// there are at least that many.
bool numeric(const std::vector<std::string>& fields, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!ParseInteger(fields[i])) return false;
  return true;
}

}  // namespace

// Formats the magnitude and puts commas in from the right, so earlier insertions never shift the
// next position: 1234567 becomes 1234,567, then 1,234,567. Stopping at three digits avoids a
// leading comma. The minus sign returns only if a nonzero digit survives rounding: -0.0004 with
// three decimals gives 0.000.
std::string NumberFormatText(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value < 0 ? -value : value);
  std::string text = buffer;
  const std::size_t point = text.find('.');
  for (std::size_t at = point == std::string::npos ? text.size() : point; at > 3;) {
    at -= 3;
    text.insert(at, ",");
  }
  return (value < 0 && text.find_first_not_of("0.,") != std::string::npos ? "-" : "") + text;
}

std::string FreeMemoryText(std::int64_t space, std::int64_t position) {
  // 4096 bytes of space at position 1024 give 3.000 KB.
  if (space > kFullLimit) return NumberFormatText(static_cast<double>(space - position) / 1024.0, 3) + " KB";
  if (space >= 1) return "Memory card full.";
  if (space == 0) return "No memory card detected.";
  return "Invalid SD Format";
}

double ThroughputRate(int burst, int divider, int channels) {
  // Both divisors must be positive, since the caller's 16-bit values can be negative. Burst 1,
  // divider 4 and 4 channels give 14400 / 2 x 4 / 8 = 3600.
  if (channels < 1 || burst + 1 <= 0 || divider + channels <= 0) return 0;
  return 14400.0 / (burst + 1) * channels / (divider + channels);
}

std::string PercentFullText(std::int64_t position, std::int64_t space) {
  const double p = space > 0 ? static_cast<double>(position * 100) / static_cast<double>(space) : 0.0;
  return generalText(p, p >= 0.01 && p <= 100.1 ? 3 : 2) + "%";
}

bool RunStatusQuery(const StatusQueryIo& io, CardStatusRows& rows) {
  const auto z0 = AskFields(
      io.exchange, "Z0", 0, [](const auto& f) { return f.size() >= 6 && numeric(f, 2); }, "0 0 0 0 0 0");
  if (!z0) {
    io.message(kErrorCommunicating);
    return false;
  }
  // The dereferences here rely on the check passed to AskFields; the later flags are compared as
  // text and need not be numbers.
  const std::int64_t space = *ParseInteger((*z0)[0]);
  const std::int64_t position = *ParseInteger((*z0)[1]);
  const bool wrapped = (*z0)[2] != "0";
  rows.freeMemory = FreeMemoryText(space, position);
  rows.recording = (*z0)[4] == "0" ? "Standby" : "Recording";
  rows.position = NumberFormatText(static_cast<double>(position), 0);
  rows.fileOpen = (*z0)[3] == "0" ? "No" : "Yes";
  rows.configuration = (*z0)[5] == "0" ? "Circular" : "Stop on Full";

  // Only the divider (field 2) and the channel count (field 3) are read: the others may be no numbers.
  const auto z3 = AskFields(io.exchange, "Z3", 0, [](const auto& f) {
    return f.size() >= 4 && ParseInteger(f[1]) && ParseInteger(f[2]);
  });
  if (!z3) {
    io.message(kErrorCommunicating);
    return false;
  }
  rows.channels = (*z3)[2];
  // Only the low 16 bits count, taken as signed: 65535 becomes -1, which makes the rate 0. The
  // channel row keeps the reply's own text.
  const int channels = static_cast<std::int16_t>(*ParseInteger((*z3)[2]));
  const int divider = static_cast<std::int16_t>(*ParseInteger((*z3)[1]));

  const auto z4 = AskFields(io.exchange, "Z4", 0, [](const auto& f) {
    return !f.empty() && numeric(f, 1) && (f.size() < 2 || ParseInteger(f[1]));
  });
  // Unlike the other queries, a failure here does not end the run: percentage and firmware are
  // still filled.
  if (!z4) {
    io.message(kErrorCommunicating);
    rows.throughput = rows.oldest = rows.full = kNotAvailable;
  } else {
    int burst = static_cast<std::int16_t>(*ParseInteger((*z4)[0]));
    // A reply of -56 stands for 200.
    if (burst < 0) burst += 256;
    const double rate = ThroughputRate(burst, divider, channels);
    rows.throughput = NumberFormatText(rate, 3) + " Hz";
    const std::int64_t oldestUtc = z4->size() >= 2 ? *ParseInteger((*z4)[1]) : 0;
    // 7,200,000 bytes at 3600 samples per second last 1000 seconds.
    const double lasts = rate > 0 ? static_cast<double>(space) / (2 * rate) : 0.0;
    // Once wrapped, the oldest data lies one card length before now, so the reported time is not
    // used.
    if (wrapped) {
      io.message("MMCSize = " + std::to_string(space));
      rows.oldest = io.dateTimeText(io.nowUtc() - lasts);
      rows.full = "Wrapped";
    } else if (oldestUtc < 1) {
      rows.oldest = rows.full = kNotAvailable;
    } else {
      rows.oldest = io.dateTimeText(static_cast<double>(oldestUtc));
      rows.full = io.dateTimeText(static_cast<double>(oldestUtc) + lasts);
    }
  }

  // Depends on the exact row text set above, so rewording Standby there must be matched here.
  rows.percent = wrapped || rows.recording == "Standby" ? "100%" : PercentFullText(position, space);

  const auto a2 =
      AskFields(io.exchange, "A2", -4, [](const auto& f) { return f.size() == 1 && ParseNumber(f[0]); });
  if (!a2) {
    io.message(kErrorCommunicating);
    // The rows filled so far keep their values; only the firmware row stays unavailable.
    return false;
  }
  char revision[32];
  std::snprintf(revision, sizeof revision, "%.2f", *ParseNumber((*a2)[0]) / 100.0);
  rows.firmware = revision;
  return true;
}

}  // namespace kx::dm
