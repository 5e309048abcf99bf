// Size and recording time of a data file (see file_size_rules.h).
#include "acquisition/dialogs/file_size_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kx::acq {
namespace {

// Converts between the size of a data file and its recording time, and checks sizes against the
// file limit and the free disk space. The functions keep no state: the rate, the header and the
// bytes already present come in through SizeContext or as arguments. Sizes include the header, and
// a sample takes two bytes. Refusals are returned as a status, an empty optional or a message
// number, and the caller does the reporting.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Reads an unsigned decimal number at `pos`, saturating far beyond any useful size.
bool ReadUnsigned(std::string_view text, std::size_t& pos, std::uint64_t& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // The cap at 2^40 applies after each digit, so the next multiplication by 10 cannot overflow
    // 64 bits however long the text is.
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[pos] - '0'), std::uint64_t{1} << 40);
    ++pos;
  }
  return pos > start;
}

}  // namespace

std::uint64_t NewFileHeaderBytes(unsigned channels) { return 112 + 36 * std::uint64_t{channels}; }

std::uint64_t LargestKB(const SizeContext& ctx) {
  const std::uint64_t used = ctx.dataInFile + ctx.headerBytes;
  // The comparison comes first because the unsigned subtraction would wrap around once the limit
  // is used up.
  return used >= kDataFileSizeLimit ? 0 : (kDataFileSizeLimit - used) / 1024;
}

double RecordingSeconds(std::uint64_t bytes, const SizeContext& ctx) {
  if (ctx.totalRate <= 0) return 0;
  return (static_cast<double>(bytes) - static_cast<double>(ctx.headerBytes)) / (2 * ctx.totalRate);
}

std::string RecordingTimeText(std::uint64_t bytes, const SizeContext& ctx) {
  // A size smaller than the header gives negative seconds, which are shown as 0:00:00.
  const double seconds = std::max(0.0, std::floor(RecordingSeconds(bytes, ctx) + 0.5));
  const auto total = static_cast<std::uint64_t>(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(total / 3600),
                static_cast<unsigned>(total / 60 % 60), static_cast<unsigned>(total % 60));
  return text;
}

double BytesForSeconds(double seconds, const SizeContext& ctx) {
  return static_cast<double>(ctx.headerBytes) + 2 * ctx.totalRate * seconds;
}

SizeFieldResult ReadSizeField(std::string_view text, const SizeContext& ctx) {
  text = Trimmed(text);
  std::size_t pos = 0;
  std::uint64_t kilobytes = 0;
  // Leftover characters make the whole text invalid, so 12x is refused and not read as 12.
  if (!ReadUnsigned(text, pos, kilobytes) || pos != text.size()) return {SizeEntry::notANumber, 0};
  if (kilobytes > LargestKB(ctx)) return {SizeEntry::tooLarge, 0};
  return {SizeEntry::ok, kilobytes * 1024};
}

std::optional<std::uint64_t> ParseRecordingTime(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::uint64_t parts[3] = {0, 0, 0};
  int count = 0;
  while (count < 3) {
    if (!ReadUnsigned(text, pos, parts[count])) break;
    ++count;
    if (pos >= text.size() || text[pos] != ':') break;
    ++pos;
  }
  if (count == 0) return std::nullopt;
  if (count == 1) return parts[0];
  // Minutes and seconds may exceed 59: 1:30 and 0:90 both give 90 seconds.
  if (count == 2) return parts[0] * 60 + parts[1];
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::optional<std::uint64_t> SizeForTime(std::uint64_t seconds, const SizeContext& ctx) {
  // Computed in floating point, so that a huge time exceeds the limit below instead of wrapping to
  // a small size.
  const double bytes = BytesForSeconds(static_cast<double>(seconds), ctx);
  const double limit = static_cast<double>(kDataFileSizeLimit - std::min(kDataFileSizeLimit, ctx.dataInFile));
  if (bytes > limit) return std::nullopt;
  return static_cast<std::uint64_t>(bytes);
}

std::uint64_t AnnotationReserve(const std::vector<unsigned>& annotationLengths) {
  std::uint64_t reserve = 8;
  // Lengths of 10 and 40 reserve 8 + 11 + 33 = 52 bytes.
  for (unsigned length : annotationLengths) reserve += 1 + std::min(32u, length);
  return reserve;
}

SpaceCheck CheckFileSpace(std::uint64_t size, std::uint64_t headerBytes, unsigned channels,
                          std::uint64_t freeBytes, std::uint64_t annotationReserve) {
  const std::uint64_t smallest = headerBytes + 2 * std::uint64_t{channels};
  // Rounded up, so that the reported size is large enough: 8 channels with a 400-byte header need
  // 416 bytes, reported as 1 KB.
  if (size < smallest) return {22, (smallest + 1023) / 1024};
  const std::uint64_t room = freeBytes > annotationReserve ? freeBytes - annotationReserve : 0;
  if (size > room) return {47, freeBytes / 1024};
  return {};
}

}  // namespace kx::acq
