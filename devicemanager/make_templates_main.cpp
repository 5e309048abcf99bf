// Writes the device manager's parameter-file templates into the folder named on the command line
// (the build runs it for the "Drivers" folder beside UnitDesk).
#include <cstdio>
#include <string>

#include "devicemanager/templates/parameter_templates.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  plat::CreateDirectory(folder);
  for (const kx::dm::ParameterTemplate& t : kx::dm::ParameterTemplates()) {
    const std::vector<std::uint8_t> bytes = kx::dm::ParameterTemplateImage(t);
    const std::string path = folder + "/" + std::string(t.file);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
