// Importing the older header layout.
#include "playback/file/older_header_import.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "common/byte_order.h"
#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "common/input_units.h"
#include "platform/file.h"
#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/file/calibration_file_image.h"

namespace kx::pb {
namespace {

constexpr std::uint64_t kGainTextsAt = 1028;   // 16 x 6 characters, a number each
constexpr std::uint64_t kInputRangesAt = 1124; // 16 x i16 millivolts
constexpr unsigned kOlderChannels = 16;
constexpr std::size_t kCalFileBytes = 336;

// The screen-format word of entry k: byte 24 1 (even k) or 2 (odd k), bits 8-9 01, byte 26
// 1, 1, 2, 2, 4, 4, 8, 8.
void StoreScreenFormat(OpenFileState& state, unsigned k) {
  k = std::min(k, 7u);
  state.image[24] = static_cast<std::uint8_t>(k % 2 == 0 ? 1 : 2);
  state.image[25] = static_cast<std::uint8_t>((state.image[25] & ~0x03) | 0x01);
  state.image[26] = static_cast<std::uint8_t>(1u << (k / 2));
}

std::string GainText(const char* text) {
  std::string t(text, strnlen(text, 6));
  t.erase(0, t.find_first_not_of(' '));
  return t;
}

double GainTextValue(const char* text) {
  const std::string t = GainText(text);
  double value = 0;
  std::from_chars(t.data(), t.data() + t.size(), value);
  return value;
}

// The range code of an input range in millivolts: its place among the seven ranges the layout
// knows; nothing for any other range.
std::optional<unsigned> OlderRangeCode(std::int16_t millivolts) {
  for (unsigned code = 0; code < 7; ++code)
    if (kRangeMillivolts[code] == millivolts) return code;
  return std::nullopt;
}

// The gain code of a gain text read as a whole number: its place among the first twelve gains
// of the gain table (1, 2, 5, 10, 50, 100, 500, 1000, 4, 8, 20, 200); nothing for any other.
std::optional<unsigned> OlderGainCode(const char* text) {
  const std::string t = GainText(text);
  int gain = 0;
  if (std::from_chars(t.data(), t.data() + t.size(), gain).ec != std::errc{}) return std::nullopt;
  for (unsigned code = 0; code < 12; ++code)
    if (kChannelGainTable[code] == gain) return code;
  return std::nullopt;
}

std::uint8_t* RecordAt(OpenFileState& state, unsigned i) {
  return state.image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * i;
}

template <class T>
void Put(std::uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

}  // namespace

OlderChannelScale ReadOlderChannelScale(OpenFileState& state, unsigned channel) {
  char gainText[6] = {};
  std::int16_t millivolts = 0;
  if (channel >= kOlderChannels ||
      ReadAt(state.fileHandle, kGainTextsAt + 6 * channel, gainText, sizeof gainText) != sizeof gainText ||
      ReadAt(state.fileHandle, kInputRangesAt + 2 * channel, &millivolts, sizeof millivolts) != sizeof millivolts)
    return {};
  return {static_cast<double>(millivolts), GainTextValue(gainText)};
}

OlderHeaderDefaults OlderHeaderDefaults::FromParameterBlock(const std::vector<std::uint8_t>& block) {
  OlderHeaderDefaults d;
  d.boardKind = block.size() > 38 ? block[38] : 0;
  d.boardSetting = block.size() > 78 && block[78] > 0 ? block[78] - 1u : 0;
  for (unsigned i = 0; i < 8; ++i) {
    d.gainWords[i] = loadLe<std::uint16_t>(block, 81 + 2 * i).value_or(0);
    d.offsetWords[i] = loadLe<std::uint16_t>(block, 97 + 2 * i).value_or(0);
  }
  return d;
}

std::uint32_t OlderDecadeThroughput(std::uint16_t rateWord) {
  const unsigned v = std::min<unsigned>(rateWord, 34);
  std::uint32_t throughput = v % 9 + 1;
  for (unsigned k = 0; k < v / 9; ++k) throughput *= 10;
  return throughput;
}

double ComputeOldHeaderRate(std::uint16_t word0, std::uint16_t rateWord, unsigned records) {
  const unsigned channels = word0 & (records <= 29 ? 0x1Fu : 0xFFu);
  const unsigned divisor = records <= 29 ? (word0 & 0x7FE0u) >> 5 : (word0 & 0x7F00u) >> 8;
  const double denominator = rateWord + ((word0 & 0x8000u) ? 65536.0 : 0.0);
  return denominator == 0 ? 0 : channels * static_cast<double>(divisor) / denominator;
}

int ImportOlderHeader(OpenFileState& state, const OlderHeaderDefaults& d, OlderRate& rate) {
  const std::uint16_t word0 = state.field<std::uint16_t>(0);
  const std::uint16_t rateWord = state.field<std::uint16_t>(2);
  const unsigned N = state.N;

  // The sample interval first: a file without one is refused before anything changes.
  if ((word0 & ~0x1Fu) == 0) {
    const double throughput = OlderDecadeThroughput(rateWord);
    rate = {N / throughput, static_cast<std::uint32_t>(throughput), true};
  } else {
    if (rateWord == 0 && (word0 & 0x8000u) == 0) return ReportBadHeaderValue(state, 2);
    rate = {ComputeOldHeaderRate(word0, rateWord, state.R), rateWord + ((word0 & 0x8000u) ? 0x10000u : 0u), false};
    // Bit 15 alone above the channel count leaves no divisor: no time could be worked out.
    if (!(rate.interval > 0)) return ReportBadHeaderValue(state, 0);
  }

  char gainTexts[6 * kOlderChannels] = {};
  std::int16_t ranges[kOlderChannels] = {};
  if (ReadAt(state.fileHandle, kGainTextsAt, gainTexts, sizeof gainTexts) != sizeof gainTexts ||
      ReadAt(state.fileHandle, kInputRangesAt, ranges, sizeof ranges) != sizeof ranges)
    return ReportReadError(state);

  // Display scales, offsets and the screen format from the parameter block.
  const bool exponentGains = d.gainWords[0] <= 19;
  const double fullScale = d.boardKind == 1 ? 200.0 : 350.0;
  static constexpr unsigned kExponentFormats[8] = {0, 1, 1, 3, 2, 3, 3, 5};
  const unsigned v = std::min(d.boardSetting, 7u);
  StoreScreenFormat(state, exponentGains ? kExponentFormats[v] : v);
  for (unsigned i = 0; i < state.R; ++i) {
    const int gain = i < 8 ? d.gainWords[i] : 7;
    const double scale = exponentGains ? std::pow(2.0, static_cast<int>(d.boardSetting / 4) - gain + 15) / fullScale : gain;
    Put(RecordAt(state, i) + 0, static_cast<float>(scale));
    Put(RecordAt(state, i) + 4, static_cast<float>(i < 8 ? d.offsetWords[i] / 32768.0 : 0.0));
  }

  // Calibration: the ".CAL" file beside the data file, else from the input range and the gain.
  std::optional<CalibrationFileImage> cal;
  std::error_code ignored;
  if (plat::File f = plat::File::Open(state.calibrationFileName, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                      plat::FileDisposition::OpenExisting)) {
    std::uint8_t bytes[kCalFileBytes] = {};
    plat::DWORD got = 0;
    if (!f.read(bytes, sizeof bytes, &got) || got != sizeof bytes) {
      MessageByIdWithText(state.owner, PbString::cannotRead, state.calibrationFileName);
      return 2;
    }
    cal = CalibrationFileImage::FromBytes(bytes);
  }
  for (unsigned i = 0; i < std::min(N, kOlderChannels); ++i) {
    std::uint8_t* r = RecordAt(state, i);
    char tag[6] = {};
    double slope = 0, intercept = 0;
    if (cal) {
      // All five characters the file keeps, as Save Cal wrote them and a transfer takes them; a
      // blank fifth one only pads a shorter unit, which keeps its four characters.
      std::memcpy(tag, cal->tags[i].data(), 5);
      if (tag[4] == ' ') tag[4] = '\0';
      slope = cal->slopes[i];
      intercept = cal->intercepts[i];
    } else {
      slope = OlderInputSlope({static_cast<double>(ranges[i]), GainTextValue(gainTexts + 6 * i)});
      std::memcpy(tag, "Volt", 4);
    }
    Put(r + 8, slope);
    Put(r + 16, intercept);
    std::memcpy(r + 24, tag, 6);
    // The gain code the input units and Reset EU work from: the channel's number and its range
    // and gain codes, when both are ones the codes know.
    const std::optional<unsigned> range = OlderRangeCode(ranges[i]);
    const std::optional<unsigned> gain = OlderGainCode(gainTexts + 6 * i);
    if (range && gain) {
      r[32] = static_cast<std::uint8_t>(i + 1);
      r[33] = static_cast<std::uint8_t>(*range * 16 + *gain);
    }
  }

  // The header image as a current header.
  state.image[4] = kChannelTableOffset;
  state.image[5] = kChannelRecordSize;
  state.setField<std::uint16_t>(6, static_cast<std::uint16_t>(kOldHeaderDataStart));
  state.setField<std::uint32_t>(12, 0);
  state.setField<double>(28, rate.interval);
  state.setField<std::int32_t>(44, 1);
  state.view.compression = 1;
  state.view.expansion = 1;
  state.view.scrollDirection = 1;
  state.view.selectedWaveform = kNoSelectedWaveform;  // the older header keeps no selected strip
  // The time marker stands in the middle of the data (the older header stores none).
  state.view.markerSample = static_cast<std::int64_t>(state.totalScans() / 2) * N;
  // Times: the stop time is the file's modification time, the start that less the duration.
  const auto written = std::filesystem::last_write_time(state.openRecord.fullPath, ignored);
  const auto stop = ignored ? 0 : std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
  state.setField<std::uint32_t>(40, static_cast<std::uint32_t>(stop));
  state.setField<std::uint32_t>(36, static_cast<std::uint32_t>(stop - static_cast<std::int64_t>(
                                                                          std::trunc(state.totalScans() * rate.interval))));
  return 0;
}

void DateOlderFile(const std::string& path, std::int64_t stopSeconds) {
  if (stopSeconds <= 0) return;
  std::error_code ignored;
  std::filesystem::last_write_time(
      path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(stopSeconds))), ignored);
}

}  // namespace kx::pb
