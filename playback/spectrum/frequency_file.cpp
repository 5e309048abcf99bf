// Header lines and per-bin lines of the frequency file.
#include "playback/spectrum/frequency_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "playback/text/number_text.h"
#include "playback/spectrum/spectrum_power.h"

namespace kx::pb {

namespace {

std::string Line(const char* format, const std::string& text) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, text.c_str());
  return buffer;
}

std::string LineNumber(const char* format, long value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// A position counts the samples of all channels, so dividing by the channel count gives scans.
// With 2 channels, an interval of 0.001 and no scansFromStart, position 3000 is scan 1500 and
// reads 1.500, or 1500.000 in milliseconds.
std::string TimeText(const FrequencyFileSettings& f, double position) {
  const double scans = position / std::max(f.channels, 1);
  double t = (f.scansFromStart ? f.scansFromStart(scans) : scans) * f.sampleInterval;
  if (f.milliseconds) t *= 1000;
  std::string text = FormatValue(f.timeDecimals, t);
  text.pop_back();  // the field's blank
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The dB text: the last six characters of its 10-character field, or, for a value that needs
// more (-100.00 and below), the whole number, so that sign and digits stay.
std::string DbText(double db) {
  std::string field = FormatValue(2, db);
  field.pop_back();
  const auto first = field.find_first_not_of(' ');
  // With two decimals, -23.46 needs exactly 6 characters and 5.00 keeps two blanks in front, so
  // both stay aligned; -100.00 needs 7 and is written whole.
  const std::size_t needed = field.size() - first;
  return needed <= 6 ? field.substr(field.size() - 6) : field.substr(first);
}

}  // namespace

// WriteFrequencyFile puts settings.delimiter between the columns as it stands, so the parameter
// byte has to pass through here first.
char ExportDelimiter(unsigned char parameterByte) {
  if (parameterByte == 0) return ',';
  if (parameterByte == 1) return ' ';
  return char(parameterByte);
}

int WriteFrequencyFile(const SpectrumState& s, const FrequencyFileSettings& f,
                       const std::function<bool(std::string_view)>& write) {
  const int N = std::max(s.points, 1);
  // File samples taken up by one transform point: every channel of each averaged scan.
  const std::int64_t perPoint = std::int64_t(std::max(f.channels, 1)) * std::max(s.averaging, 1);
  // Half the points of the span. For positions 0 to 4096, 2 channels and averaging 2, a point
  // takes 4 samples, k is 512, the center point lies at 2048 and the right one at 4092, since
  // endPosition is exclusive.
  const std::int64_t k = ((s.endPosition - s.startPosition) / perPoint) / 2;
  const std::string windowName = s.windowed
                                     ? std::string(kWindowNames[std::clamp(s.windowType, 1, 4)])
                                     : std::string(kWindowNames[0]);
  // Only the dB layout reads the smoothed power table; the others work from the half spectrum, so
  // their factor is 1.
  const int smoothing =
      f.type == kDbMag ? kSmoothingWidths[std::clamp(s.view.smoothingIndex, 1, 15)] : 1;
  const std::string header[] = {
      Line("FILE = %s\n", f.fileName),
      LineNumber("CHANNEL = %d\n", s.channel + 1),
      Line("TBF OF LEFT POINT = %s\n", TimeText(f, double(s.startPosition))),
      Line("TBF OF CENTER POINT = %s\n", TimeText(f, double(s.startPosition + k * perPoint))),
      Line("TBF OF RIGHT POINT = %s\n", TimeText(f, double(s.endPosition - perPoint))),
      LineNumber("SCREEN COMPRESSION = %ld\n", s.screenCompression),
      LineNumber("INPUT AVERAGING = %ld\n", s.averaging),
      Line("WINDOW TYPE = %s\n", windowName),
      LineNumber("FRQ SMOOTHING FACTOR = %d\n", smoothing),
      LineNumber("POINTS = %d\n", N),
  };
  for (const std::string& line : header)
    if (!write(line)) return 1;

  // Averaging lengthens the step between points and so narrows the bins: 1024 points, averaging 2
  // and an interval of 0.001 give about 0.488 Hz.
  const double binHz = 1.0 / (double(N) * std::max(s.averaging, 1) * f.sampleInterval);
  const int decimals = s.view.frequencyDecimals;
  // In fixed form no lower bin needs more characters than the top one, so its leading blanks can
  // be dropped from each line. A top of 500.00 leaves 4 blanks, a frequency column 6 wide and a
  // heading moved right by one.
  const std::string top = FormatValue(decimals, (N / 2) * binHz);
  const std::size_t blanks = top.find_first_not_of(' ');
  const std::string heading =
      std::string(blanks < 5 ? 5 - blanks : 0, ' ') + std::string(kFrequencyFileHeadings[f.type]);
  if (!write(heading)) return 1;

  const std::string delimiter(1, f.delimiter);
  // The factor 2^e takes back the block exponent, and 2 / N makes a one-sided bin an amplitude.
  // Bin 0 has no mirror bin and therefore takes half of it below.
  const double unit = std::ldexp(1.0, s.exponent + 1) / N;  // 2^(e+1) / N
  // Magnitudes are sizes; the cosine, sine and phase are those of the engineering values, so a
  // falling calibration line turns them over as it turns the signal over (the DC line likewise).
  const double slope = f.calibrationSlope, size = std::abs(slope);
  // Only an even N has a bin at exactly N / 2 that is its own mirror; the last bin of an odd N
  // keeps the full factor.
  const bool halveLast = N % 2 == 0 && f.quarterNyquist;
  for (int bin = 0; bin <= N / 2 && bin < int(s.halfSpectrum.size()); ++bin) {
    std::string line = FormatValue(decimals, bin * binHz).substr(std::min(blanks, std::size_t(10)));
    line.pop_back();
    line += delimiter;
    const Complex16 x = s.halfSpectrum[bin];
    // The intercept is an offset of the signal, so it enters bin 0 alone.
    const double dc =
        (x.re * unit * 0.5 + s.mean) * 0.25 * f.calibrationSlope + f.calibrationIntercept;
    switch (f.type) {
      case kDbMag: {
        const double P = bin < int(s.power.size()) ? double(s.power[bin]) : 0;
        // The floor keeps log10 away from zero, while the magnitude of such a bin is still written
        // as 0. With unit 1 and slope 1, P = 100 gives 20.00 dB and magnitude 2.5.
        const double L = unit * unit * (P > 0 ? P : kBottomLevel);
        line += DbText(10 * std::log10(L)) + delimiter;
        line += FormatExponential(P > 0 ? std::sqrt(L) * 0.25 * size : 0, f.lowerCaseExponent);
        break;
      }
      case kCosineSine: {
        double cosine = dc, sine = 0;
        if (bin > 0) {
          const double factor = unit * 0.25 * slope * (halveLast && bin == N / 2 ? 0.5 : 1);
          cosine = x.re * factor;
          // The forward transform uses e^-j, which gives a positive sine a negative imaginary
          // part; the minus turns it back.
          sine = -x.im * factor;
        }
        line += FormatExponential(cosine, f.lowerCaseExponent) + delimiter +
                FormatExponential(sine, f.lowerCaseExponent);
        break;
      }
      default: {
        // Bin 0 shows the signed DC value with phase 0, so this magnitude can be negative.
        double mag = dc, phase = 0;
        if (bin > 0) {
          double power = (double(x.re) * x.re + double(x.im) * x.im) * unit * unit;
          // A quarter of the power is half the amplitude, matching the 0.5 in the cosine and sine
          // layout.
          if (halveLast && bin == N / 2) power /= 4;
          mag = std::sqrt(power) * 0.25 * size;
          phase = mag != 0 ? std::atan2(slope * x.im, slope * x.re) : 0;
        }
        const bool degrees = f.type == kMagDegrees;
        std::string angle =
            FormatValue(degrees ? 2 : 4, degrees ? phase * 57.29577951308232 : phase);
        angle.pop_back();
        // Seven characters hold the widest angles, -180.00 and -3.1416.
        line += FormatExponential(mag, f.lowerCaseExponent) + delimiter +
                angle.substr(angle.size() - 7);
        break;
      }
    }
    line += "\n";
    if (!write(line)) return 1;
  }
  return 0;
}

}  // namespace kx::pb
