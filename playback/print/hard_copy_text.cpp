// The hard copy's header texts.
#include "playback/print/hard_copy_text.h"

#include "ui/base/codepage.h"

namespace kx::pb {

std::string HardCopyUnitField(const std::string& unitTag) {
  std::string tag = unitTag.substr(0, 6);
  if (const auto nul = tag.find('\0'); nul != std::string::npos) tag.resize(nul);
  tag = ui::oemToAnsi(tag);  // the record keeps the OEM character set
  if (tag.size() == 6) return tag;
  tag.resize(5, ' ');
  return " " + tag;
}

}  // namespace kx::pb
