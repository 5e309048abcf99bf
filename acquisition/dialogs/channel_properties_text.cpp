// Texts of the about box and of Channel Properties (see channel_properties_text.h).
#include "acquisition/dialogs/channel_properties_text.h"

#include <cstdio>

#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/rate_rules.h"
#include "acquisition/display/number_formats.h"
#include "acquisition/messages/message_boxes.h"
#include "ui/base/codepage.h"
#include "ui/window/string_table.h"

namespace kx::acq {
namespace {

// Turns a channel's record and header values into the text lines of a property list.
// PropertiesLines drives the work: it picks string-table formats by number, has the helpers derive
// the name, gain, method and input type from bits of the record, and fills one value into each
// format. PropertiesClipboardText then joins the finished lines. Nothing is kept between calls,
// and a string missing from the table becomes an empty text.
std::string Text(std::uint32_t id) { return ui::LoadStringText(id).value_or(""); }

std::string Line(std::uint32_t id, std::string_view value) {
  return FormatMessageText(Text(id), {value});
}

std::uint32_t MethodTextId(const ChannelRecord& r, unsigned channel) {
  switch (acqMethodBits(r)) {
    // Table index 8 with method 0 shares its text with the method values not listed here.
    case 0: return channel == 8 ? 258 : 253;
    case 1: return 254;
    case 2: return 255;
    case 3: return 256;
    case 4: return 257;
    default: return 258;
  }
}

std::uint32_t InputTypeTextId(const ChannelRecord& r, unsigned channel, bool usbTextList) {
  // The input type is the top four bits of the mode word. It is tested before the channel number,
  // so channels 8 to 10 get their own texts only when their type is not 1, 8 or 9.
  const unsigned type = (r.channelMode >> 12) & 0x0F;
  if (type == 8) return 262;
  if (type == 9) return 404 + thermocoupleType(r);
  if (type == 1) return 261;
  if (usbTextList && channel >= 8 && channel <= 10) return 432 + (channel - 8);
  return 260;
}

}  // namespace

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 0x0F];
  }
  return text;
}

std::string FormatDateTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[40];
  // tm_mon counts from 0 and tm_year from 1900, so 2005 is kept as 105 and printed as "05".
  std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

long ChannelGainValue(const ChannelRecord& r, unsigned channel, bool usbTextList) {
  if (usbTextList && channel == 9) return static_cast<long>(kRateChannelDivisors[SecondGainIndex(r) % 12]);
  // Mode bit 0 selects the entries from 16 on: second gain index 3 reads entry 19 when it is set.
  const unsigned index = (r.channelMode & 0x0001) ? SecondGainIndex(r) + 16 : SecondGainIndex(r);
  return static_cast<long>(kGainTable[index]);
}

std::string PropertiesChannelName(const ChannelRecord& r, const ChannelNaming& naming) {
  // The masked number counts from 1, and 0 marks an unused record. PropertiesLines shows text 248
  // for those instead of calling here.
  const int n = (r.physicalChannel & physicalChannelMask(naming.recordCount)) - 1;
  const int perLetter = 16 << naming.muxShift;
  const int base = naming.zeroBased ? 0 : 1;
  std::string name;
  const bool lettered = naming.fileKind == 0 || naming.fileKind == 2 || naming.fileKind == 3;
  if (lettered && n >= perLetter) {
    const int q = n / perLetter;
    name += static_cast<char>(q < 9 ? '@' + q : q < 14 ? 'A' + q : 'B' + q);
    name += std::to_string(n % perLetter + base);
  } else {
    name += std::to_string(n + base);
  }
  const unsigned kind = r.channelMode & 0x2700;
  if (naming.usbTextList) {
    if (kind == 0x2500) name += 'R';
    if (kind == 0x2600) name += 'C';
  } else if (naming.recordCount < 30) {
    if (r.physicalChannel & 0x40) {
      name += 'D';
    } else if (r.physicalChannel & 0x80) {
      name += 'C';
    } else if (kind == 0x2000) {
      name += 'I';
    }
  } else if (r.channelMode & 0x4000) {
    name += (naming.fileKind != 0 && !(r.gainRange & 0x80)) ? 'C' : 'D';
  }
  return name;
}

std::string FormatNumberTrimmed(double value, unsigned decimals) {
  std::string text = FormatFixed(static_cast<int>(decimals), value);
  // An all-blank text is erased whole, which is why the next line tests for empty before calling
  // back().
  text.erase(0, text.find_first_not_of(' '));
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> PropertiesLines(const PropertiesInput& in) {
  const ChannelRecord& r = in.record;
  // A scan interval of 0 gives rate 0 instead of a division by zero; 0.001 s gives 1000 Hz.
  const double rate = in.scanInterval > 0 ? 1.0 / in.scanInterval : 0;
  // A stored divisor of 0 counts as 1, so the effective rate below can be divided by it.
  const unsigned divisor = in.packedDivisors && r.packedDivisor ? r.packedDivisor : 1;
  const unsigned unitDecimals = DecimalPlacesFor(in.units.slope);
  const bool unused = (r.physicalChannel & physicalChannelMask(in.naming.recordCount)) == 0;
  std::string tag(unitTagText(r));
  while (!tag.empty() && tag.back() == ' ') tag.pop_back();
  // The order of the entries is the order shown, and it does not follow the string numbers. The
  // unit tag and the path are converted from OEM; the annotation is ANSI already.
  return {
      Line(246, std::to_string(in.scanPosition + 1)),
      Line(247, unused ? Text(248) : PropertiesChannelName(r, in.naming)),
      Line(249, RateText(rate)),
      Line(250, std::to_string(divisor)),
      Line(251, RateText(rate / divisor)),
      Line(252, Text(MethodTextId(r, in.channel))),
      Line(259, Text(InputTypeTextId(r, in.channel, in.naming.usbTextList))),
      Line(263, std::to_string(ChannelGainValue(r, in.channel, in.naming.usbTextList))),
      Line(266, FormatNumberTrimmed(in.units.top, unitDecimals)),
      Line(265, in.units.unitText),
      Line(264, FormatNumberTrimmed(in.units.bottom, unitDecimals)),
      Line(269, FormatNumberTrimmed(CountToEU(8192, r), in.decimals)),
      Line(268, ui::oemToAnsi(tag)),
      Line(267, FormatNumberTrimmed(CountToEU(-8192, r), in.decimals)),
      Line(270, in.annotation),
      Line(271, ui::oemToAnsi(in.filePath)),
  };
}

std::string PropertiesClipboardText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace kx::acq
