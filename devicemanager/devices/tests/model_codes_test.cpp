// Model families and the supported-model check with its message.
#include "devicemanager/devices/model_codes.h"

#include <gtest/gtest.h>

#include "ui/host/scripted_host.h"

namespace kx::dm {
namespace {

// Checks how a numeric model code is sorted into a family with its display stem, and how the text
// an instrument reports is matched against the supported models. The two are separate: a code can
// have a family and a stem and still be refused, as 902 is. ScriptedHost collects the message
// boxes, so refusals can be counted and read.
TEST(ModelCodesTest, FamiliesAndStems) {
  struct Case {
    int code;
    ModelFamily family;
    const char* stem;
    bool fourDigit, family913;
  };
  // Four-digit stems drop the last digit, so 4070 becomes KX-407. The code 1234 is in no family
  // and keeps all its digits.
  const Case cases[] = {
      {902, ModelFamily::Warned902, "KX-902", false, false},
      {913, ModelFamily::ThreeDigit, "KX-913", false, true},
      {919, ModelFamily::ThreeDigit, "KX-918Bx", false, true},
      {4070, ModelFamily::FourDigitHex, "KX-407", true, false},
      {4470, ModelFamily::FourDigitHex, "KX-447", true, false},
      {4181, ModelFamily::FourDigitDecimal, "KX-418", true, false},
      {4361, ModelFamily::FourDigitDecimal, "KX-436", true, false},
      {1234, ModelFamily::Other, "KX-1234", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(FamilyOf(c.code), c.family);
    EXPECT_EQ(ModelStem(c.code), c.stem);
    EXPECT_EQ(IsFourDigitModel(c.code), c.fourDigit);
    EXPECT_EQ(Is913Family(c.code), c.family913);
  }
}

TEST(ModelCodesTest, UnsupportedModelsAreReportedOnce) {
  ui::ScriptedHost host;
  for (const char* text : {"0913", "913", "418", "4470", "0919"}) EXPECT_TRUE(CheckIfValidModel(text, "x", 0)) << text;
  EXPECT_TRUE(host.boxes().empty());
  // The match is on the exact text: a trailing blank is enough to refuse "913 ", and so is an
  // empty reply.
  for (const char* text : {"913 ", "0902", "4071", ""}) EXPECT_FALSE(CheckIfValidModel(text, "https://t.example/new", 0)) << text;
  // One box for each of the four refused texts.
  ASSERT_EQ(host.boxes().size(), 4u);
  EXPECT_EQ(host.boxes()[0].request.text,
            "This version of the software may not support your device. Please download and install the latest "
            "update from VORNA Vovirazavuz. If this problem persists, please fill out a support ticket at: "
            "https://t.example/new.");
  EXPECT_EQ(host.boxes()[0].request.caption, "");
}

}  // namespace
}  // namespace kx::dm
