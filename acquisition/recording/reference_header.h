// Another data file's header taken as the acquisition's configuration (a reference file): the
// header and its channel records read and checked against the file and the device, and the
// channels' annotations taken from a finished file's trailer.
//
// Checks, in this order, each refusal shown with the file's name where the text has one:
//   1 "Cannot read %s."      shorter than its header; headerSize not 112 + 36 x R, or bytes 4
//                            and 5 not 110 and 36; a finished file whose counts do not fit the
//                            file (checked before any seek into it)
//   93 invalid header        the end mark 0x8001 missing after the R records
//   128 packed file          fileFlags bit 14
//   84 no physical channels  no record names a channel the device has
//   143 / 144 / 148 / 149    channels / sampleInterval outside the rates the rate set-up
//                            takes for those channels on this instrument (RunnableRate)
// An unfinished file (dataBytes 1, no annotations) gives its records; its .KVU is not read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/control/rate_setup.h"
#include "acquisition/data_file/data_file.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

struct ReferenceSetup {
  DataFileImage image;                  // header and R records as in the file
  std::vector<std::string> annotations; // one per record (empty ones too)
};

// Reads and checks `path`: the set-up, or nothing after its message.
std::optional<ReferenceSetup> ReadReferenceSetup(const ProgramState& state, ui::HWND owner,
                                                 const std::string& path);

// What the rate set-up runs for `rate` samples a second over `channels` channels, when that rate
// lies within the instrument's bounds; otherwise nothing after the bound is shown as a refusal
// of the file's rate: 143 / 144 (total rate above / below), 148 / 149 (per channel).
std::optional<RateRun> RunnableRate(const ProgramState& state, ui::HWND owner, unsigned channels, double rate);

// The next file size a reference gives: its sample bytes and a header of its records, when its
// samples hold at least one second at its own rate and four blocks of `blockBytes`; else nothing.
std::optional<std::uint32_t> ReferenceFileSize(const DataFileImage& image, std::uint64_t blockBytes);

// The k-th annotation text becomes the annotation of the k-th record's channel (records without
// a channel number, and channels beyond the channel table, are passed over).
void GiveAnnotationsToChannels(DeviceBinding& state, const DataFileImage& image,
                               const std::vector<std::string>& annotations);

// The calibration part of each of the first records (display scale and offset, slope, intercept,
// unit tag) becomes that of the channel it records in the scan order, in the channel table and
// in the header records. For an appended file with the program's own channels: what another
// program saved into the file (the playback program's calibration) goes on into the recording.
void GiveCalibrationsToChannels(ChannelTable& table, const DataFileImage& image);

// An existing data file is appended to only with channels the instrument has: the refusal (83 for
// a record without a channel number among the recorded ones, 105 for a channel beyond the
// instrument's or for records not in the order the instrument scans them), or nothing when every
// recorded channel can be recorded again in the file's order.
std::optional<StringId> AppendRefusal(const ProgramState& state, const DataFileImage& image);

// Takes a checked set-up into the program: the header image and records the next
// configuration applies, and each record's annotation as its physical channel's annotation.
void TakeReferenceSetup(ProgramState& state, const ReferenceSetup& setup);

}  // namespace kx::acq
