// Digital line layout per model and the Digital Setup commands.
#include "devicemanager/logger/digital_setup.h"

#include "devicemanager/globals/number_text.h"

namespace kx::dm {
namespace {

// Decides how many digital lines a model has and converts between their bits, the dialog's button
// states and what is sent to the instrument. DigitalLayoutFor is the common base: ShowDirections
// and ShowDefaults take their line counts from it, and DigitalSetupOk uses it to choose between
// memory writes and a command. DigitalLineUseFor adds the lines that remote inputs occupy, which
// affects directions only.
bool isLogger(int modelCode) {
  return modelCode == kModel913 || modelCode == kModel915 || modelCode == kModel919;
}


}  // namespace

DigitalLayout DigitalLayoutFor(int modelCode) {
  DigitalLayout layout;
  switch (modelCode) {
    case kModel913: case kModel915: case kModel918: case kModel919:
      layout.directionLines = layout.defaultLines = 8;
      break;
    case 4320:
      layout.directionLines = 8;
      layout.defaultLines = 6;
      break;
    case 4070:
      layout.directionLines = layout.defaultLines = 2;
      break;
    case 4190:
      layout.directionLines = 2;
      layout.defaultLines = 4;
      break;
    case 4180: case 4181:
      layout.directionLines = layout.defaultLines = 5;
      layout.row4Visible = true;
      break;
    // An unlisted model keeps the struct's four direction and four default lines.
    default:
      break;
  }
  if (isLogger(modelCode)) layout.row4Visible = layout.rows5to7Visible = layout.bytesInMemory = true;
  return layout;
}

DigitalLineUse DigitalLineUseFor(int modelCode, const KX_913& config) {
  DigitalLineUse use;
  // Up to revision 205 both lines stay changeable, even if the configuration still has storage or
  // events switched on.
  if (isLogger(modelCode) && config.firmwareRevision > kLastRevisionWithoutRemote) {
    use.line0Enabled = config.storageEnabled != 1;
    use.line1Enabled = config.eventEnabled != 1;
  }
  return use;
}

std::uint8_t DigitalByteFromReply(const std::string& reply) {
  // The length test keeps substr() from throwing out_of_range on an empty reply; a short one
  // reaches the ConversionError below instead.
  const std::string digits = reply.size() >= 3 ? reply.substr(1, 2) : std::string();
  if (digits.size() != 2) throw ConversionError("\"" + reply + "\" is not a valid memory reply.");
  return static_cast<std::uint8_t>(HexOrThrow(digits));
}

std::vector<LineButton> ShowDirections(std::uint8_t bits, int modelCode, const KX_913& config) {
  const DigitalLayout layout = DigitalLayoutFor(modelCode);
  const DigitalLineUse use = DigitalLineUseFor(modelCode, config);
  std::vector<LineButton> lines(static_cast<std::size_t>(layout.directionLines), LineButton::none);
  for (int i = 1; i <= layout.directionLines; ++i) {
    // A line taken by a remote input keeps its disabled buttons as they are.
    const bool enabled = i == 1 ? use.line0Enabled : i == 2 ? use.line1Enabled : true;
    if (enabled)
      lines[static_cast<std::size_t>(i - 1)] = (bits >> (i - 1)) & 1 ? LineButton::set : LineButton::clear;
  }
  return lines;
}

std::vector<LineButton> ShowDefaults(std::uint8_t bits, int modelCode) {
  const DigitalLayout layout = DigitalLayoutFor(modelCode);
  std::vector<LineButton> lines;
  for (int i = 1; i <= layout.defaultLines; ++i)
    lines.push_back((bits >> (i - 1)) & 1 ? LineButton::set : LineButton::clear);
  return lines;
}

DigitalSetupActions DigitalSetupOk(int modelCode, std::uint8_t direction, std::uint8_t defaults) {
  // "G0" must follow both writes, since it makes the instrument take the bytes over. On other
  // models only the direction is sent.
  if (DigitalLayoutFor(modelCode).bytesInMemory)
    return {{{kDigitalDirectionAddress, {direction}}, {kDigitalDefaultAddress, {defaults}}}, {"G0"}};
  return {{}, {"d" + HexText(direction, 2)}};
}

}  // namespace kx::dm
