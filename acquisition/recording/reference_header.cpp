// A reference file's header as the configuration (see reference_header.h).
#include "acquisition/recording/reference_header.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/display/display_geometry.h"
#include "acquisition/messages/message_boxes.h"
#include "common/recording_format.h"
#include "platform/file.h"

namespace kx::acq {
namespace {

constexpr StringId kInvalidHeader = static_cast<StringId>(93);
constexpr StringId kPackedFile = static_cast<StringId>(128);
constexpr StringId kNoPhysicalChannels = static_cast<StringId>(84);
constexpr StringId kCalculatedChannels = static_cast<StringId>(83);
constexpr StringId kChannelsNotInHardware = static_cast<StringId>(105);

// The set-up's bound of a rate, told as a file's rate the instrument cannot run: 143 and 144
// for the total rate, 148 and 149 for the rate per channel.
StringId RateRefusal(RateWarningId bound) {
  // A bound that would reduce the rate means the file's rate is too high, and one that would raise
  // it means the rate is too low. A value outside the four cases falls through to 143.
  switch (bound) {
    case RateWarningId::reduced: return static_cast<StringId>(143);
    case RateWarningId::raised: return static_cast<StringId>(144);
    case RateWarningId::reducedPerChannel: return static_cast<StringId>(148);
    case RateWarningId::raisedPerChannel: return static_cast<StringId>(149);
  }
  return static_cast<StringId>(143);
}

// The mask depends on the number of records in the header, so the raw physicalChannel byte must
// not be compared directly. The result counts from 1, and 0 means the record names no physical
// channel. `record` must lie within image.records.
unsigned RecordChannel(const DataFileImage& image, unsigned record) {
  return image.records[record].physicalChannel & physicalChannelMask(image.recordCount());
}

}  // namespace

// The program state is const here: every refusal returns before anything is taken over, so the
// caller keeps its configuration until TakeReferenceSetup runs.
std::optional<ReferenceSetup> ReadReferenceSetup(const ProgramState& s, ui::HWND owner, const std::string& path) {
  plat::File file = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::Read,
                                     plat::FileDisposition::OpenExisting);
  if (!file) {
    WarnBoxS(owner, StringId::cannotOpen, path);
    return std::nullopt;
  }
  const std::int64_t size = file.size();
  DataFileHeader first{};
  // The size is compared before the read, so a file shorter than the fixed header gives no record
  // count and ends in the refusal below.
  const std::optional<unsigned> records =
      size >= static_cast<std::int64_t>(sizeof first) && ReadAt(file, 0, &first, sizeof first)
          ? recordCountFromHeaderSize(first.headerSize)
          : std::nullopt;
  // The missing count is tested first because the next test dereferences it. Computing the size
  // back from the count accepts only exact sizes: 29 records need 112 + 36 x 29 = 1156 bytes.
  if (!records || headerSizeFor(*records) != first.headerSize || first.channelTableOffset != kChannelTableOffset ||
      first.channelRecordSize != kChannelRecordSize || first.headerSize > size) {
    WarnBoxS(owner, StringId::cannotRead, path);
    return std::nullopt;
  }
  std::optional<DataFileImage> image = ReadHeaderImage(file);
  if (!image) {
    WarnBoxS(owner, kInvalidHeader, path);
    return std::nullopt;
  }
  const HeaderCheck check = CheckHeader(*image, static_cast<std::uint64_t>(size));
  if (!check.valid) {
    WarnBoxS(owner, StringId::cannotRead, path);
    return std::nullopt;
  }
  if (image->header.fileFlags & kFilePacked) {
    WarnBox(owner, kPackedFile);
    return std::nullopt;
  }
  bool anyChannel = false;
  // One supported channel is enough. Unlike AppendRefusal, records with channel 0 or an
  // unsupported channel do not refuse the file.
  for (unsigned k = 0; k < image->channels(); ++k) {
    const unsigned c = RecordChannel(*image, k);
    anyChannel = anyChannel || (c != 0 && ChannelSupported(s, c));
  }
  if (!anyChannel) {
    ErrorBox(owner, kNoPhysicalChannels);
    return std::nullopt;
  }
  // An interval that is not positive skips the rate check, which also keeps it out of the
  // division. Four channels at 0.001 s per scan are checked as 4000 samples a second.
  if (const double interval = image->header.sampleInterval; interval > 0 &&
      !RunnableRate(s, owner, image->channels(), image->channels() / interval)) {
    return std::nullopt;
  }

  ReferenceSetup setup;
  if (check.state == DataFileState::finished) {
    const DataFileHeader& h = image->header;
    // An odd dataBytes is rounded down to whole 16-bit samples, and the sum is 64 bits wide so
    // that it cannot wrap. Header 1156, marks 40 and dataBytes 2001 give 1156 + 40 + 2000 = 3196.
    const std::uint64_t at = std::uint64_t{h.headerSize} + h.eventMarkBytes + (h.dataBytes & ~1u);
    std::string block(h.annotationBytes, '\0');
    if (!ReadAt(file, at, block.data(), block.size())) {
      WarnBoxS(owner, StringId::cannotRead, path);
      return std::nullopt;
    }
    setup.annotations = AnnotationTexts(block, image->channels());
  } else {
    // The empty texts matter: GiveAnnotationsToChannels clears an entry for each, so annotations
    // from the previous configuration do not stay on these channels.
    setup.annotations.assign(image->channels(), std::string());
  }
  setup.image = std::move(*image);
  return setup;
}

std::optional<RateRun> RunnableRate(const ProgramState& s, ui::HWND owner, unsigned channels, double rate) {
  RateRun run = RateRunFor(s, channels, rate);
  if (!run.bound) return run;
  WarnBoxS(owner, RateRefusal(run.bound->id), run.bound->value);
  return std::nullopt;
}

std::optional<StringId> AppendRefusal(const ProgramState& s, const DataFileImage& image) {
  std::array<bool, kChannelTableSize> enabled{};
  std::array<ChannelRecord, kChannelTableSize> channels{};
  std::vector<unsigned> recorded;
  for (unsigned k = 0; k < image.channels() && k < image.recordCount(); ++k) {
    const unsigned c = RecordChannel(image, k);
    // Zero has to be refused before the indexing below, where c - 1 would wrap around.
    if (c == 0) return kCalculatedChannels;
    if (!ChannelSupported(s, c)) return kChannelsNotInHardware;
    enabled[c - 1] = true;
    channels[c - 1] = image.records[k];
    recorded.push_back(c - 1);
  }
  // The samples continue in the order the instrument scans the channels; a file whose records
  // stand in another order (or name a channel twice) would have its older samples read under
  // the wrong records once it is closed with the scan order.
  if (ScanOrderOf(enabled, channels) != recorded) return kChannelsNotInHardware;
  return std::nullopt;
}

std::optional<std::uint32_t> ReferenceFileSize(const DataFileImage& image, std::uint64_t blockBytes) {
  const DataFileHeader& h = image.header;
  // A dataBytes of 1 marks an unfinished file and 0 an empty one. The negated comparison also
  // turns away an interval that is not a number.
  if (h.dataBytes <= 1 || !(h.sampleInterval > 0)) return std::nullopt;
  // Samples take two bytes: four channels at 0.001 s per scan make 8000 bytes a second.
  const double secondBytes = 2.0 * image.channels() / h.sampleInterval;
  if (h.dataBytes < secondBytes || h.dataBytes < 4 * blockBytes) return std::nullopt;
  // With 1,000,000 data bytes and 29 records this gives 1,000,000 + 1044 + 112 = 1,001,156. It is
  // summed in 64 bits so that a result too large for the 32-bit file size is detected instead of
  // wrapping.
  const std::uint64_t size = std::uint64_t{h.dataBytes} + 36ull * image.recordCount() + 112;
  if (size > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(size);
}

void GiveAnnotationsToChannels(DeviceBinding& s, const DataFileImage& image, const std::vector<std::string>& annotations) {
  for (unsigned k = 0; k < annotations.size() && k < image.recordCount(); ++k) {
    const unsigned c = RecordChannel(image, k);
    if (c == 0 || c > s.parameterFile.annotations.size()) continue;
    // An entry of the table holds 32 characters without a terminator: a text of the full length
    // comes back whole.
    ChannelAnnotation& a = s.parameterFile.annotations[c - 1];
    // Clearing first keeps the tail of a longer earlier text from showing behind a shorter one.
    a.fill('\0');
    std::memcpy(a.data(), annotations[k].data(), std::min(annotations[k].size(), a.size()));
  }
}

// Records are matched by position, not by channel number: record i goes to the channel at
// scanOrder[i]. The file's records must therefore already stand in scan order, which AppendRefusal
// checks.
void GiveCalibrationsToChannels(ChannelTable& t, const DataFileImage& image) {
  for (unsigned i = 0; i < t.scanOrder.size() && i < image.recordCount() && i < image.records.size(); ++i) {
    // Only the leading calibration bytes are copied; the rest of the channel's record keeps its
    // present values.
    std::memcpy(&t.channels[t.scanOrder[i]], &image.records[i], kCalibrationBytesInRecord);
    if (i < t.headerRecords.size()) std::memcpy(&t.headerRecords[i], &image.records[i], kCalibrationBytesInRecord);
  }
}

// Nothing is checked here, so `setup` should come from ReadReferenceSetup. The device is not
// touched either: OpenReferenceFile calls ReconfigureAcquisition afterwards to apply the new
// header and records.
void TakeReferenceSetup(ProgramState& s, const ReferenceSetup& setup) {
  s.header = setup.image.header;
  // Only the program's copy is normalized; the header in `setup` stays as the file has it.
  NormalizeScreenFormat(s.header);
  s.headerRecords = setup.image.records;
  GiveAnnotationsToChannels(s, setup.image, setup.annotations);
}

}  // namespace kx::acq
