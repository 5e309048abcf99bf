// The general number format and the strict conversions of the device manager's texts.
#include "devicemanager/globals/number_text.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

// Fixes the exact texts of the number formatter and the limits of what the readers accept.
// Formatting runs from one table, integers from another, and the remaining readers are checked by
// single expectations, where a refusal shows either as an empty optional or as a ConversionError.
TEST(GeneralNumberText, ShortestFixedOrExponentForm) {
  struct Case { double value; int digits; const char* text; };
  // 1.5e15 with 15 digits and 1e-6 lie one step outside the fixed form at its upper and lower end.
  const Case cases[] = {
      {1028.5714285714287, 7, "1028.571"}, {18.75, 7, "18.75"},   {14400, 7, "14400"},
      {56.25 / 32768, 7, "0.001716614"},   {0, 7, "0"},           {-2.5, 7, "-2.5"},
      {123456789, 7, "1.234568E8"},        {1e-6, 7, "1E-6"},     {1.5e15, 15, "1.5E15"},
      {0.1, 15, "0.1"},                    {300, 15, "300"},      {9999999.5, 7, "1E7"},
  };
  for (const Case& c : cases) EXPECT_EQ(GeneralNumberText(c.value, c.digits), c.text) << c.value;
}

TEST(Conversions, IntegersHexadecimalBooleansAndNumbers) {
  struct IntCase { const char* text; std::optional<std::int32_t> value; };
  // "2147483648" is one above the largest value, and "$123456789" has one digit too many for 32
  // bits.
  const IntCase ints[] = {
      {"42", 42}, {" -7 ", -7}, {"+3", 3}, {"$FF", 255}, {"$ffffffff", -1}, {"2147483647", 2147483647},
      {"2147483648", std::nullopt}, {"", std::nullopt}, {"$", std::nullopt}, {"12a", std::nullopt},
      {"$1G", std::nullopt}, {"$123456789", std::nullopt}, {"-", std::nullopt},
  };
  for (const IntCase& c : ints) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
  EXPECT_THROW(IntegerOrThrow("x1"), ConversionError);
  EXPECT_EQ(HexOrThrow("7f"), 0x7F);
  // Empty digits leave a bare "$", which is refused.
  EXPECT_THROW(HexOrThrow(""), ConversionError);

  EXPECT_TRUE(BooleanOrThrow("True"));
  EXPECT_TRUE(BooleanOrThrow("TRUE"));
  EXPECT_FALSE(BooleanOrThrow("false"));
  EXPECT_TRUE(BooleanOrThrow("1"));
  EXPECT_FALSE(BooleanOrThrow("0"));
  EXPECT_THROW(BooleanOrThrow("Tru"), ConversionError);
  EXPECT_THROW(BooleanOrThrow("$1"), ConversionError);

  EXPECT_EQ(ParseNumber("1.5e3"), 1500.0);
  EXPECT_EQ(ParseNumber("-.5"), -0.5);
  EXPECT_EQ(ParseNumber("1,5"), std::nullopt);
  EXPECT_EQ(ParseNumber("."), std::nullopt);
  EXPECT_DOUBLE_EQ(LeadingNumber("300.5Hz"), 300.5);
  // An exponent letter without digits is left out, not treated as an error.
  EXPECT_DOUBLE_EQ(LeadingNumber("1e"), 1.0);
  EXPECT_DOUBLE_EQ(LeadingNumber("abc"), 0.0);
}

}  // namespace
}  // namespace kx::dm
