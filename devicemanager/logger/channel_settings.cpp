// Input ranges by model, two-point calibration and the Channel Settings fields.
#include "devicemanager/logger/channel_settings.h"

#include "devicemanager/logger/sample_rate.h"

namespace kx::dm {

std::vector<InputRange> InputRanges(int modelCode, int gainRangeSet) {
  if (modelCode == kModel918) return {{"5V", 5}};
  if (modelCode == kModel919) {
    // Its second range set is the usual one; for the first, 5 V full scale at gain index 0 is
    // used both to show and to save calibrations, so that a calibration reads back as entered.
    if (gainRangeSet == 1) return {{"5V", 5}, {"2.5V", 2.5}, {"1.25V", 1.25}, {"0.625V", 0.625}};
    return {{"5V", 5}, {"2.5V", 1}, {"1.25V", 0.1}, {"0.625V", 0.01}};
  }
  if (gainRangeSet == 1) return {{"10V", 10}, {"5.0V", 5}, {"2.5V", 2.5}, {"1.25V", 1.25}};
  return {{"10V", 10}, {"1V", 1}, {"100mV", 0.1}, {"10mV", 0.01}};
}

double FullScale(int modelCode, int gainRangeSet, int gainIndex) {
  const auto ranges = InputRanges(modelCode, gainRangeSet);
  if (gainIndex < 0 || gainIndex >= static_cast<int>(ranges.size())) return ranges.front().fullScale;
  return ranges[static_cast<std::size_t>(gainIndex)].fullScale;
}

Calibration TwoPointCalibration(double loVolts, double hiVolts, double loValue, double hiValue,
                                double fullScale) {
  const double m = (loValue - hiValue) / (loVolts - hiVolts);
  return {loValue - loVolts * m, m * fullScale / kFullScaleCounts};
}

double CalibratedValue(double volts, double fullScale, double slope, double offset) {
  return volts * kFullScaleCounts / fullScale * slope + offset;
}

std::string ValidateCalibration(double loVolts, double hiVolts, double loValue, double hiValue) {
  if (loVolts == hiVolts) return kEqualCalibratorVolts;
  if (loValue == hiValue) return kEqualCalibratedValues;
  return {};
}

bool DifferentialAllowed(int modelCode) { return modelCode != kModel918 && modelCode != kModel919; }

ChannelFields LoadChannelFields(const KX_913& config, int index, int modelCode) {
  const Daq_Channel& ch = config.channels[static_cast<std::size_t>(index)];
  const double fs = FullScale(modelCode, config.gainRangeSet, ch.gainIndex);
  ChannelFields f;
  f.enabled = ch.enabled;
  f.differential = DifferentialAllowed(modelCode) && ch.differential;
  f.rangeIndex = ch.gainIndex;
  f.loVolts = ch.loCalVolts;
  f.hiVolts = ch.hiCalVolts;
  f.loValue = CalibratedValue(ch.loCalVolts, fs, ch.slope, ch.offset);
  f.hiValue = CalibratedValue(ch.hiCalVolts, fs, ch.slope, ch.offset);
  f.units = ch.units;
  return f;
}

void SaveChannelFields(KX_913& config, int index, const ChannelFields& fields, int modelCode,
                       double desiredRate) {
  Daq_Channel& ch = config.channels[static_cast<std::size_t>(index)];
  ch.hiCalVolts = fields.hiVolts;
  ch.loCalVolts = fields.loVolts;
  ch.enabled = fields.enabled;
  if (fields.differential && index < kPairs) {
    Daq_Channel& minus = config.channels[static_cast<std::size_t>(index + kPairs)];
    if (fields.enabled) minus.differential = false;
    // The pair's - input is recorded with its + input or not at all, never on its own: the
    // form's boxes show the pair by the + input, and "OK" leaves the - input so.
    minus.enabled = false;
  }
  ch.differential = fields.differential;
  ch.gainIndex = static_cast<std::int16_t>(modelCode == kModel918 ? 0 : fields.rangeIndex);
  const double fs = FullScale(modelCode, config.gainRangeSet, ch.gainIndex);
  const Calibration cal =
      TwoPointCalibration(fields.loVolts, fields.hiVolts, fields.loValue, fields.hiValue, fs);
  ch.offset = cal.offset;
  ch.slope = cal.slope;
  ch.units = fields.units;
  RescaleDivider(config, CountRecordedChannels(config), desiredRate);
}

int StepChannelIndex(int index, int step, int modelCode) {
  const int count = modelCode == kModel918 ? kPairs : kLoggerChannels;
  return ((index + step) % count + count) % count;
}

}  // namespace kx::dm
