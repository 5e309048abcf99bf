// Number texts of the live display, its status lines and the rate warnings: fixed-point values
// in a field, exponent form, sample rates, time per division, and the waveform label texts.
#pragma once

#include <string>

namespace kx::acq {

// -floor(log10 |x|), at least 0 and at most 255; 0 for 0 (or not finite), which has no
// logarithm (a zero slope).
int DecimalPlacesFor(double x);

// A value in a field of width + 1 characters whose point stands decimals + 1 characters before
// the end (the last character is a blank); exponent form when it does not fit.
std::string FormatFixed(int decimals, double value, int width = 10);
// "% *.*E" with width - 7 digits, two exponent digits, then a blank (width + 1 characters).
std::string FormatExponent(double value, int width = 10);
// A rate with 6 significant digits (7 for the burst families), without a leading "0".
std::string FormatRateValue(double value, bool burstFamily);

// Status-line field of a rate: FormatRateValue padded with blanks to 7 (8) characters.
std::string RateField(double value, bool burstFamily);
// "sec/DIV:     1.23 " style text of the time per division; empty without channels.
std::string TimePerDivisionText(double displayCompression, double maxThroughput, int channels,
                                double rateDivisor);

// The channel part of a waveform label (three characters).
std::string ChannelLabelText(int channel, int numberingBase, int channelsPerBoard);
// "1=" .. "9=", "A=" ...: the waveform number of waveform k.
std::string WaveformNumberText(int k);

// The six places of a unit tag as the label column shows them.
std::string UnitTagField(const std::string& tag);

// Value column text: FormatFixed with the channel's decimals, or "%11X" of (value & 0x3FFF) x 4.
std::string ValueText(double units, int decimals, int counts, bool hexadecimal);

// Frame-rate readout for a period of 20 ticks (ms): frames per second with two decimals, e.g.
// "  4.63    "; empty for a zero period.
std::string FrameRateText(unsigned periodMs);

}  // namespace kx::acq
