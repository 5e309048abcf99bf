// The firmware revision and the description of an instrument.
#include "devicemanager/devices/device_commands.h"
#include "devicemanager/devices/device_queries.h"
#include "devicemanager/devices/model_codes.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/globals/number_text.h"
#include "platform/ticks.h"

namespace kx::dm {
namespace {

// Asks an instrument for its firmware revision and description, decoding each reply by model.
// GetFirmwareRev takes reply length and number format from the model family and repeats bad
// replies through withRetries. GetDescription uses a revision passed in by its caller to choose
// between a memory read and "A7". The codes here are compared as text, because GetDescription may
// hold the raw "A1" reply.
constexpr const char* kFourDigitCodes[] = {"4070", "4190", "4320", "4470", "4180", "4181", "4360", "4361"};

bool isFourDigitText(const std::string& text) {
  for (const char* code : kFourDigitCodes)
    if (text == code) return true;
  return false;
}

}  // namespace

double DeviceQueries::GetFirmwareRev(int32_t address, int16_t portType, int16_t modelCode) {
  MSComm& comm = t_.comm();
  bool opened = false;
  // A closed serial port is opened for this one query; `opened` keeps the close at the end from
  // touching a port that was already open.
  if (portType == PORT_SERIAL && !comm.PortOpenOn(static_cast<int16_t>(address))) {
    comm.Baud = 38400;
    comm.Settings = "38400,n,8,1";
    comm.StopBits = sbONE;
    comm.RThreshold = 1;
    comm.SThreshold = 0;
    comm.ReceiveMode = rmTERM;
    comm.SetCommPort(static_cast<int16_t>(address));
    comm.Open();
    comm.SetDTR(1);
    comm.SetRTS(1);
    plat::Sleep(100);
    opened = true;
  }
  double revision = -1.0;
  const ModelFamily family = FamilyOf(modelCode);
  withRetries([&] {
    const bool twoDigits = family == ModelFamily::FourDigitHex || family == ModelFamily::FourDigitDecimal;
    const std::string reply = t_.SendCommand("A2", twoDigits ? -2 : -4, portType);
    if (family == ModelFamily::FourDigitHex) {
      // The "$" makes the two digits parse as hexadecimal: "1A" is 26, giving 0.26.
      if (const auto value = ParseInteger("$" + reply.substr(0, 2))) revision = *value / 100.0;
    } else if (family == ModelFamily::FourDigitDecimal) {
      if (const auto value = ParseInteger(reply.substr(0, 2))) revision = static_cast<double>(*value);
    } else {
      // Firmware before 2.06 keeps no remote storage.
      if (const auto whole = ParseInteger(reply); whole && *whole < 206 && disableRemoteStorage) disableRemoteStorage();
      // Four decimal digits count hundredths, so "0206" gives 2.06.
      if (const auto value = ParseNumber(reply.substr(0, 4))) revision = *value / 100.0;
    }
    if (revision == -1.0) {
      t_.log().Debug("Return from A2: " + reply);
      return false;
    }
    return true;
  });
  if (opened && comm.PortOpen()) comm.Close();
  return revision == -1.0 ? revision : RoundDecimals(2, revision);
}

std::string DeviceQueries::GetDescription(int16_t portType, int16_t modelCode, double firmwareRevision) {
  std::string model = std::to_string(modelCode);
  // Code 0 means the model is not known yet. The parse only checks that the reply is a number; the
  // text itself is kept for the comparison below.
  if (modelCode == 0) {
    const bool good = withRetries([&] {
      model = t_.SendCommand("A1", -4, portType);
      return ParseInteger("$" + model).has_value();
    });
    if (!good) {
      reportFailure();
      return "";
    }
  }
  if (isFourDigitText(model)) return t_.SendCommand("N0", 0, portType).substr(0, 8);
  // An unread revision of -1.0 also falls below 2.045 and takes the memory read.
  const std::string reply = firmwareRevision < 2.045
                                ? ReadDeviceMemory(Hex(kDescriptionAddress, 4), portType, true, 16).data
                                : t_.SendCommand("A7", -16, portType);
  return TrimRight(reply);
}

}  // namespace kx::dm
