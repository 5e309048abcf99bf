// The identity and state queries of a discovery run, under the retry rule.
#include "devicemanager/devices/device_queries.h"

#include "devicemanager/devices/model_codes.h"
#include "devicemanager/globals/number_text.h"
#include "ui/window/message_box.h"

namespace kx::dm {

// Runs an attempt until it succeeds or has failed three times, and builds the discovery queries on
// that loop. The loop's state is the shared retry_, reset at each start, so an attempt must not
// call withRetries itself. GetModel and GetFlags go through it and report a final failure once,
// returning 0; GetStatus, GetSerialNumber and GetRateFlag send their command a single time.
bool DeviceQueries::withRetries(const std::function<bool()>& attempt) {
  retry_.retryPending = true;
  retry_.retryCount = 0;
  while (retry_.retryPending && retry_.retryCount < 3) {
    if (attempt())
      retry_.retryPending = false;
    else
      ++retry_.retryCount;
  }
  return !retry_.retryPending;
}

void DeviceQueries::reportFailure() {
  t_.log().Debug(kCommunicationError);
  ui::MessageBox(t_.state().mainWindow, kCommunicationError, "", ui::MB_OK);
}

int16_t DeviceQueries::GetModel(int16_t portType) {
  int64_t model = 0;
  const bool good = withRetries([&] {
    const auto value = ParseInteger(t_.SendCommand("A1", -4, portType));
    if (value) model = *value;
    return value.has_value();
  });
  if (good) return static_cast<int16_t>(model);
  reportFailure();
  return 0;
}

int16_t DeviceQueries::GetStatus(int index, int16_t portType) {
  // The table entry's modelCode must be set before this call, since four-digit models get 0
  // without being asked.
  if (IsFourDigitModel(table_[index].modelCode)) return 0;
  const std::string reply = t_.SendCommand("A5", -1, portType);
  if (const auto value = ParseInteger(reply)) return static_cast<int16_t>(*value);
  t_.log().Debug("A5 returned:" + reply);
  return -1;
}

std::string DeviceQueries::GetSerialNumber(int16_t portType) { return t_.SendCommand("N0", -10, portType).substr(0, 8); }

int32_t DeviceQueries::GetFlags(int index, int16_t portType) {
  if (!Is913Family(table_[index].modelCode)) return 0;
  int64_t flags = 0;
  const bool good = withRetries([&] {
    std::string reply = t_.SendCommand("A5", -1, portType);
    // Flags are read from memory just when the instrument is not recording; "E06C1" must go first
    // because "Y0001" reads at the address it sets.
    if (reply == "0") {
      t_.SendCommand("E06C1", 0, portType);
      reply = t_.SendCommand("Y0001", 0, portType);
    }
    // As "-1" the error reply parses, so it ends the retries instead of counting as a bad reply.
    if (reply == "X") reply = "-1";
    const auto value = ParseInteger(reply);
    if (value) flags = *value;
    return value.has_value();
  });
  if (good) return static_cast<int32_t>(flags);
  reportFailure();
  return 0;
}

int16_t DeviceQueries::GetRateFlag(int16_t portType) {
  const std::string reply = t_.SendCommand("N0", -10, portType);
  if (reply.size() < 10 || reply[9] < '0' || reply[9] > '9') return -1;
  return static_cast<int16_t>(reply[9] - '0');
}

}  // namespace kx::dm
