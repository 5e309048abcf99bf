// The stand-alone logger kxsim plays for the device manager.
#include "sim/demo_logger.h"

#include <string>

namespace kx::sim {

UnitConfig DemoLoggerConfig() {
  UnitConfig config;
  config.modelCode = 913;
  config.firmware = "0207";
  config.serialNumber = "00012345";
  config.description = "Demo logger";
  config.standAlone = true;
  return config;
}

CardImageSpec DemoLoggerCard(int64_t nowUtc) {
  // Two recordings of a minute each at 100 scans per second, 2 and 4 channels, an hour apart.
  CardImageSpec card;
  card.label = "DEMO CARD";
  const uint32_t end = static_cast<uint32_t>(nowUtc - 60);
  const CardRecordingSpec recordings[] = {{.channels = 2, .interval = 0.01, .scans = 6000},
                                          {.channels = 4, .interval = 0.01, .scans = 6000}};
  for (int i = 0; i < 2; ++i) {
    CardRecordingSpec r = recordings[i];
    r.stopTime = end - static_cast<uint32_t>(3600 * (1 - i));
    r.startTime = r.stopTime - 60;
    card.files.push_back({"LOG0000" + std::to_string(i + 1), "KVD", r.startTime, GenerateCardRecording(r)});
  }
  return card;
}

void LoadDemoLogger(UnitInstrument& logger, int64_t nowUtc) {
  UnitCard& card = logger.card();
  card.present = true;
  card.freeSpace = 900000;
  card.volume = DemoLoggerCard(nowUtc);
  card.image = BuildCardImage(*card.volume);
  logger.setClock(nowUtc);
}

}  // namespace kx::sim
