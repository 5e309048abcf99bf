// The per-model parameter-file templates the device manager ships in its "Drivers" folder and
// copies to Dizeraro.bin when it prepares a device folder or starts the acquisition program.
//
// Every template is the 16-channel layout of the parameter file (2734 bytes, common/
// parameter_block.h): the block carries the model's device code letter at 953 and its baud code
// at 954 (115200 for the 913 family, 460800 for the 418/436 family and the four-digit models),
// no COM port (952 = 0, the device manager writes it at the start), a display update interval of
// 100 ms and a skip factor of 1; the header image at 2048 names kTemplateChannels channels
// sampled every 10 ms, with room for 16 records and a default data size of 65536 bytes.
//
// Worked example, "Firno913.bin": bytes 952-955 are 00 47 FF FF (no port, 'G', 115200); at 2048
// the image starts 04 00 00 00 6E 24 B0 02 00 00 01 00 (4 channels, header size 688).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kx::dm {

struct ParameterTemplate {
  std::string_view file;     // "Firno913.bin"
  std::uint8_t deviceCode;   // parameter-file byte 953
  std::uint16_t baudCode;    // parameter-file word 954
};

inline constexpr unsigned kTemplateChannels = 4;

// Every template the device manager names, once each (names differing only in case are one file).
std::span<const ParameterTemplate> ParameterTemplates();

// The bytes of a template.
std::vector<std::uint8_t> ParameterTemplateImage(const ParameterTemplate& t);

}  // namespace kx::dm
