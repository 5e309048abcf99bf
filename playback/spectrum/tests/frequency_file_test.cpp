// The frequency file of a sinusoid at an exact bin, its column layouts and delimiters, and the
// dB column of values at and below -100 dB.
#include "playback/spectrum/frequency_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "playback/text/number_text.h"
#include "playback/spectrum/spectrum_power.h"
#include "playback/spectrum/spectrum_transform.h"
#include "playback/spectrum/tests/support/reference_dft.h"

namespace kx::pb {
namespace {

constexpr double kPi = std::numbers::pi;

// The lines of the frequency file of a state.
std::vector<std::string> FileLines(const SpectrumState& state, const FrequencyFileSettings& f) {
  std::string text;
  EXPECT_EQ(WriteFrequencyFile(state, f,
                               [&](std::string_view s) {
                                 text += s;
                                 return true;
                               }),
            0);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The spectrum state of a DFT over the N samples of one channel, as the transform leaves it.
SpectrumState StateOf(SpectrumWork& storage, const std::vector<std::int16_t>& samples, int N) {
  const SpectrumResult r = TransformPoints(storage, PointsFromSamples(samples, 1, N), false, kHanning);
  SpectrumState state;
  state.points = N;
  state.averaging = 1;
  state.startPosition = 0;
  state.endPosition = N;
  state.exponent = r.exponent;
  state.mean = r.mean;
  state.halfSpectrum = r.halfSpectrum;
  state.power = SmoothSpectrum(r.halfSpectrum, N, 1, false);
  state.view.frequencyDecimals = 3;
  return state;
}

// A recording of one channel: a cosine of A counts (16-bit words are 4 x counts) at bin k.
struct SineFixture {
  int N, k;
  double A, phase;
  std::vector<std::int16_t> samples;
  SpectrumState state;
  SpectrumWork storage;

  SineFixture(int N, int k, double A, double phase) : N(N), k(k), A(A), phase(phase) {
    for (int n = 0; n < N; ++n)
      samples.push_back(
          std::int16_t(4 * std::lround(A * std::cos(2 * kPi * k * n / N + phase) + 200)));
    state = StateOf(storage, samples, N);
  }

  std::vector<std::string> File(const FrequencyFileSettings& f) { return FileLines(state, f); }
};

std::vector<std::string> Split(const std::string& line, char delimiter) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, delimiter);) out.push_back(field);
  return out;
}

TEST(FrequencyFile, SineAtAnExactBinReadsItsAmplitudeFrequencyAndPhase) {
  for (int N : {1024, 1000}) {
    SineFixture s(N, 37, 1500, 0.6);
    const double dt = 0.002, slope = -0.01;
    FrequencyFileSettings f;
    f.sampleInterval = dt;
    f.calibrationSlope = slope;
    f.fileName = "TEST.KVR";
    const auto db = s.File(f);
    ASSERT_EQ(db.size(), std::size_t(11 + N / 2 + 1)) << N;
    EXPECT_EQ(db[0], "FILE = TEST.KVR");
    EXPECT_EQ(db[9], "POINTS = " + std::to_string(N));
    EXPECT_EQ(db[7], "WINDOW TYPE = rectangular");
    const auto row = Split(db[11 + s.k], ',');
    ASSERT_EQ(row.size(), 3u) << db[11 + s.k];
    EXPECT_NEAR(std::stod(row[0]), s.k / (N * dt), 1e-3);
    EXPECT_NEAR(std::stod(row[1]), 20 * std::log10(4 * s.A), 0.01) << N;
    EXPECT_NEAR(std::stod(row[2]), s.A * std::abs(slope), s.A * std::abs(slope) * 1e-3) << N;

    f.type = kMagRadians;
    const auto radians = s.File(f);
    // The phase of the engineering values: the falling line turns the cosine over.
    std::vector<test::Cd> input;
    for (auto v : s.samples) input.emplace_back(slope * v, 0);
    const double expectedPhase = std::arg(test::ReferenceDft(input)[s.k]);
    const auto mag = Split(radians[11 + s.k], ',');
    EXPECT_NEAR(std::stod(mag[1]), s.A * std::abs(slope), s.A * std::abs(slope) * 1e-3) << N;
    EXPECT_NEAR(std::stod(mag[2]), expectedPhase, 2e-3) << N;
    EXPECT_NEAR(expectedPhase, 0.6 - kPi, 1e-4);
  }
}

// The cosine and sine (or magnitude and phase) columns are the Fourier series of the channel's
// engineering values: summed back with the DC line they give slope x count + intercept at every
// point, on a rising or a falling calibration line, through the power-of-two and the chirp road.
TEST(FrequencyFile, ItsSeriesSumsBackToTheChannelsEngineeringValues) {
  struct Line {
    double slope, intercept;
  };
  for (const int N : {64, 60}) {
    std::vector<std::int16_t> samples;
    std::vector<double> counts;
    for (int n = 0; n < N; ++n) {
      const double c = std::lround(900 * std::cos(2 * kPi * 3 * n / N + 0.4) +
                                   500 * std::sin(2 * kPi * 7 * n / N) + 200);
      counts.push_back(c);
      samples.push_back(std::int16_t(4 * c));
    }
    SpectrumWork storage;
    const SpectrumState state = StateOf(storage, samples, N);
    for (const Line cal : {Line{0.01, 0}, Line{-0.01, 0}, Line{-0.25, 1.5}, Line{0.5, -40}}) {
      for (const int type : {int(kCosineSine), int(kMagRadians), int(kMagDegrees)}) {
        FrequencyFileSettings f;
        f.type = type;
        f.sampleInterval = 0.001;
        f.calibrationSlope = cal.slope;
        f.calibrationIntercept = cal.intercept;
        const auto lines = FileLines(state, f);
        ASSERT_EQ(lines.size(), std::size_t(11 + N / 2 + 1));
        std::vector<double> sum(std::size_t(N), 0.0);
        for (int k = 0; k < N / 2; ++k) {  // the signal has nothing at N/2
          const auto row = Split(lines[std::size_t(11 + k)], ',');
          ASSERT_EQ(row.size(), 3u) << lines[std::size_t(11 + k)];
          const double u = std::stod(row[1]), v = std::stod(row[2]);
          for (int n = 0; n < N; ++n) {
            const double w = 2 * kPi * k * n / N;
            double term = u;  // the DC line: the mean in engineering units
            if (k > 0 && type == kCosineSine) term = u * std::cos(w) + v * std::sin(w);
            if (k > 0 && type != kCosineSine) term = u * std::cos(w + (type == kMagDegrees ? v / 57.29577951308232 : v));
            sum[std::size_t(n)] += term;
          }
        }
        for (int n = 0; n < N; ++n)
          ASSERT_NEAR(sum[std::size_t(n)], cal.slope * counts[std::size_t(n)] + cal.intercept,
                      3 * std::abs(cal.slope))
              << "N " << N << " slope " << cal.slope << " type " << type << " point " << n;
      }
    }
  }
}

TEST(FrequencyFile, LayoutsDelimitersAndTheDcLine) {
  SineFixture s(64, 4, 1000, 0);
  FrequencyFileSettings f;
  f.sampleInterval = 0.001;
  f.delimiter = ExportDelimiter(1);
  f.type = kCosineSine;
  f.calibrationSlope = 2.0;
  f.calibrationIntercept = 5.0;
  const auto lines = s.File(f);
  EXPECT_EQ(lines[10], "  FRQ     COSINE       SINE");  // "   500.000": 5 - 3 blanks
  // frequency, blank, cosine, blank, sine; the cosine of a cosine at its bin is A x slope.
  const auto bin = Split(lines[11 + 4], ' ');
  std::vector<std::string> fields;
  for (const auto& x : bin)
    if (!x.empty()) fields.push_back(x);
  ASSERT_EQ(fields.size(), 3u) << lines[11 + 4];
  EXPECT_NEAR(std::stod(fields[0]), 62.5, 1e-9);
  EXPECT_NEAR(std::stod(fields[1]), 1000 * 2.0, 2.0);
  EXPECT_NEAR(std::stod(fields[2]), 0, 2.0);
  // Bin 0 carries the mean (200 counts) in engineering units: 200 x 2 + 5.
  std::istringstream dc(lines[11]);
  double frequency = -1, cosine = 0, sine = -1;
  dc >> frequency >> cosine >> sine;
  EXPECT_EQ(frequency, 0);
  EXPECT_NEAR(cosine, 405, 0.5);
  EXPECT_EQ(sine, 0);
  EXPECT_EQ(ExportDelimiter(0), ',');
  EXPECT_EQ(ExportDelimiter('\t'), '\t');
}

TEST(FrequencyFile, DbColumnKeepsSignAndDigitsAtAndBelowMinusOneHundred) {
  // A quiet spectrum: exponent -14 and N = 16 make one unit of power 2^-34 (16-bit units).
  SpectrumState state;
  state.points = 16;
  state.endPosition = 16;
  state.exponent = -14;
  state.halfSpectrum.assign(9, Complex16{});
  state.power = {0, 0, 4, 1024, 0, 0, 0, 0, 0};
  FrequencyFileSettings f;
  f.sampleInterval = 0.001;
  const auto lines = FileLines(state, f);
  const std::string expected[] = {"-108.37", "-108.37", "-96.33", "-72.25"};
  for (int bin = 0; bin < 4; ++bin) EXPECT_EQ(Split(lines[11 + bin], ',')[1], expected[bin]) << bin;
}

TEST(FrequencyFile, AFailedWriteStopsTheFile) {
  SineFixture s(16, 2, 100, 0);
  int calls = 0;
  EXPECT_EQ(WriteFrequencyFile(s.state, {}, [&](std::string_view) { return ++calls < 5; }), 1);
  EXPECT_EQ(calls, 5);
}

TEST(NumberText, FieldsAndExponents) {
  EXPECT_EQ(FormatValue(2, -6.02), "     -6.02 ");
  EXPECT_EQ(FormatValue(2, -100.0), "   -100.00 ");
  EXPECT_EQ(FormatValue(2, 1e12), " 1.000E+12 ");
  EXPECT_EQ(FormatTrimmedNumber(3, 1.5), "1.500");
  EXPECT_EQ(FormatExponential(1234.5, false), " 1.2345E+03");
  EXPECT_EQ(FormatExponential(-0.5, true), "-5.0000e-01");
  EXPECT_EQ(FormatExponential(1e-120, false), " 0.0000E+00");
}

}  // namespace
}  // namespace kx::pb
