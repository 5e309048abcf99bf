// Size and recording time of the next data file, and the room it needs.
//
// A data file holds at most 2^32 - 513 bytes with its header; when appending, the data already
// in the file counts against that. Recording time = (size - header) / (2 x total rate) seconds,
// header = 112 + 36 x enabled channels for a new file and 0 when appending. Sizes are computed
// in 64 bits: a kilobyte entry too large for the limit is refused, never wrapped into a small
// size that would pass.
//
// Example: 360 KB at 1000 samples/s in all on 4 channels of a new file:
//   (368640 - 256) / 2000 = 184.192 s, shown as "0:03:04".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::acq {

inline constexpr std::uint64_t kDataFileSizeLimit = (std::uint64_t{1} << 32) - 513;

// Header bytes of a new file with `channels` enabled channels (0 when appending).
std::uint64_t NewFileHeaderBytes(unsigned channels);

struct SizeContext {
  double totalRate = 0;           // samples per second of all channels
  std::uint64_t headerBytes = 0;  // NewFileHeaderBytes, or 0 when appending
  std::uint64_t dataInFile = 0;   // appending: bytes already in the file
};

// The largest size in KB the field may show.
std::uint64_t LargestKB(const SizeContext& ctx);
double RecordingSeconds(std::uint64_t bytes, const SizeContext& ctx);
// "%u:%02u:%02u", rounded to the nearest second, a negative time shown as 0.
std::string RecordingTimeText(std::uint64_t bytes, const SizeContext& ctx);
double BytesForSeconds(double seconds, const SizeContext& ctx);

// The size field in KB: the bytes, or nothing when not a number or beyond the limit.
enum class SizeEntry { ok, tooLarge, notANumber };
struct SizeFieldResult {
  SizeEntry status = SizeEntry::ok;
  std::uint64_t bytes = 0;
};
SizeFieldResult ReadSizeField(std::string_view text, const SizeContext& ctx);

// "[[h:]m:]s": one, two or three unsigned numbers separated by ':' (numbers behind the third are
// ignored); nothing when the text does not begin with a number.
std::optional<std::uint64_t> ParseRecordingTime(std::string_view text);

// The size of a typed time: nothing when it is beyond the limit.
std::optional<std::uint64_t> SizeForTime(std::uint64_t seconds, const SizeContext& ctx);

// Trailer room kept free for a new file: 8 + the annotation of every enabled channel
// (1 + min(32, its length)).
std::uint64_t AnnotationReserve(const std::vector<unsigned>& annotationLengths);

// The room check of an accepted size: 0, or string 22 with the smallest KB, or string 47 with the
// free KB.
struct SpaceCheck {
  unsigned message = 0;
  std::uint64_t kilobytes = 0;
};
SpaceCheck CheckFileSpace(std::uint64_t size, std::uint64_t headerBytes, unsigned channels,
                          std::uint64_t freeBytes, std::uint64_t annotationReserve);

}  // namespace kx::acq
