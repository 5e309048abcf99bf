// The frequency file: the spectrum as a text file of header lines and one line per bin in one
// of four column layouts (dB and magnitude, cosine and sine, magnitude and radians, magnitude
// and degrees). The text goes to a writer the caller opens; a failed write stops it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "playback/spectrum/spectrum_state.h"

namespace kx::pb {

enum FrequencyFileType : int { kDbMag = 0, kCosineSine = 1, kMagRadians = 2, kMagDegrees = 3 };

// List texts of the type dialog and the files' column headings, by type.
inline constexpr std::array<std::string_view, 4> kFrequencyTypeListTexts{
    "FRQ     DB      MAG", "FRQ     COSINE  SINE", "FRQ     MAG     RADIANS",
    "FRQ     MAG     DEGREES"};
inline constexpr std::array<std::string_view, 4> kFrequencyFileHeadings{
    "FRQ     DB       MAG\n", "FRQ     COSINE       SINE\n", "FRQ       MAG     RADIANS\n",
    "FRQ       MAG     DEGREES\n"};
inline constexpr std::array<std::string_view, 5> kWindowNames{"rectangular", "Bartlett", "hanning",
                                                              "Hamming", "Blackman"};

struct FrequencyFileSettings {
  int type = kDbMag;
  std::string fileName;  // as the window caption shows it
  int channels = 1;      // interleaved channels of the file
  double sampleInterval = 1.0;
  bool milliseconds = false;  // playback time unit
  int timeDecimals = 3;
  char delimiter = ',';         // the export delimiter (0 comma, 1 blank, else the character)
  bool quarterNyquist = false;  // count the last bin of an even N once
  bool lowerCaseExponent = false;
  double calibrationSlope = 1.0;
  double calibrationIntercept = 0.0;
  // The recording time, in scans from the start time's scan, of the point so many scans into the
  // file; none: the point itself.
  std::function<double(double)> scansFromStart;
};

// The delimiter the parameter byte stands for.
char ExportDelimiter(unsigned char parameterByte);

// Writes the file through `write` (false = the write failed). Result 0, or 1 after a failed
// write (nothing more is written).
int WriteFrequencyFile(const SpectrumState& state, const FrequencyFileSettings& settings,
                       const std::function<bool(std::string_view)>& write);

}  // namespace kx::pb
