// KXSETUP's dialog in the dialog gallery under the Qt host (offscreen), opened from a parameter
// file whose device disables six baud rates: saved as a PNG (kept where KX_KEEP_PICTURES names
// a folder) and checked (the gallery's checks include the captions of the disabled buttons).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "addons/serialsetup/serial_setup.h"
#include "addons/serialsetup/serial_setup_run.h"
#include "platform/tests/support/child_process.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/testing/dialog_gallery.h"
#include "ui/window/dialog.h"
#include "ui/window/window.h"

namespace kx::setup {
namespace {

namespace fs = std::filesystem;

TEST(KxsetupGalleryQt, TheDialogShowsEveryCaption) {
  const kxtest::TempFolder folder;
  const SetupFolders folders{folder.path() + "/cur", folder.path() + "/sys"};
  fs::create_directories(folders.current);
  fs::create_directories(folders.system);
  std::vector<char> bytes(2734, 0);
  bytes[952] = 3;
  bytes[953] = '2';  // KX-423RS: six baud rates disabled
  bytes[954] = static_cast<char>(4800 & 0xFF);
  bytes[955] = static_cast<char>(4800 >> 8);
  std::ofstream(folders.current + "/DIZERARO.BIN", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  ui::QtHost host;
  ui::gallery::Gallery gallery(host, "KXSETUP");
  gallery.showDialog([&] { RunSerialSetup({}, folders); });
  for (const auto& finding : gallery.findings()) ADD_FAILURE() << finding.window << ": " << finding.what;
  EXPECT_TRUE(gallery.shown().count(kSerialConfigTemplate));
}

}  // namespace
}  // namespace kx::setup
