// Card status rows: number texts, throughput and percentage arithmetic, and the query over
// scripted replies (the status cases, bounded retries, wrapped and unwrapped time rows).
#include "devicemanager/card/card_status.h"

#include <gtest/gtest.h>

#include "devicemanager/card/tests/support/scripted_instrument.h"


namespace kx::dm {
namespace {

// Checks the status rows in two layers: the functions that turn single values into row texts, and
// RunStatusQuery, which sends Z0, Z3, Z4 and A2 and fills the rows from the replies. A
// ScriptedInstrument supplies the replies, counts the requests per command and collects the
// messages. statusIo ties it to the query with a fixed clock, so time rows can be compared as
// exact texts. instrument gives usable replies for everything except Z0, so a test needs to spell
// out just the reply it is about.
TEST(CardStatusTexts, NumberFormat) {
  struct Case { double value; int decimals; const char* text; };
  for (const Case& c : {Case{1024, 3, "1,024.000"}, Case{0, 3, "0.000"}, Case{999, 0, "999"},
                        Case{1234567.5, 0, "1,234,568"}, Case{-1234.5, 1, "-1,234.5"},
                        Case{1000000, 0, "1,000,000"}, Case{56.25, 3, "56.250"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberFormatText(c.value, c.decimals), c.text);
  }
}

TEST(CardStatusTexts, FreeMemoryByRecordingSpace) {
  struct Case { std::int64_t space, position; const char* text; };
  // The card's total space picks the text, not what remains: 3072 with 1024 used leaves 2048 and
  // still reads 2.000 KB, while a total of 2048 is a full card. Zero and -1 stand for a missing
  // card and an invalid format.
  for (const Case& c : {Case{1048576, 0, "1,024.000 KB"}, Case{2049, 0, "2.001 KB"},
                        Case{2048, 0, "Memory card full."}, Case{1, 0, "Memory card full."},
                        Case{0, 0, "No memory card detected."}, Case{-1, 0, "Invalid SD Format"},
                        Case{3072, 1024, "2.000 KB"}}) {
    SCOPED_TRACE(c.space);
    EXPECT_EQ(FreeMemoryText(c.space, c.position), c.text);
  }
}

TEST(CardStatusTexts, ThroughputNeverDividesByZero) {
  struct Case { int burst, divider, channels; double rate; };
  // The burst value counts from 0, so 255 divides 14400 by 256. A burst of -1 would make that
  // divisor zero, and such input gives a rate of 0 instead of infinity. For 9 and 2, 14400 / 10 is
  // halved to 720.
  for (const Case& c : {Case{255, 0, 2, 56.25}, Case{0, 0, 1, 14400}, Case{9, 2, 2, 720},
                        Case{0, 0, 0, 0}, Case{0, 5, -1, 0}, Case{-1, 0, 2, 0}, Case{0, -2, 2, 0},
                        Case{0, -3, 2, 0}}) {
    SCOPED_TRACE(testing::Message() << c.burst << " " << c.divider << " " << c.channels);
    EXPECT_DOUBLE_EQ(ThroughputRate(c.burst, c.divider, c.channels), c.rate);
  }
}

TEST(CardStatusTexts, PercentFull) {
  struct Case { std::int64_t position, space; const char* text; };
  // Three significant digits at most: 12.34 becomes 12.3%. Without a positive space the result is
  // 0%, which avoids the division, and very small shares switch to an exponent of four digits.
  for (const Case& c : {Case{500000, 2000000, "25%"}, Case{10, 2000000, "0.0005%"}, Case{0, 100, "0%"},
                        Case{1, 0, "0%"}, Case{5, -1, "0%"}, Case{2000000, 2000000, "100%"},
                        Case{1234, 10000, "12.3%"}, Case{2002000, 2000000, "100%"},
                        Case{2004000, 2000000, "1E0002%"}, Case{1, 2147483647, "4.7E-0008%"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PercentFullText(c.position, c.space), c.text);
  }
}

// The callbacks hold a reference to the instrument, so it has to outlive the returned object.
StatusQueryIo statusIo(test::ScriptedInstrument& s) {
  StatusQueryIo io;
  io.exchange = s.exchanger();
  io.message = [&s](const std::string& text) { s.message(text); };
  // Local time one hour ahead of UTC.
  io.nowUtc = [] { return 2000000000.0 - 3600; };
  // The clock thus reads t=2000000000 in local time, and times from the instrument show up 3600
  // higher. The cast drops the part second.
  io.dateTimeText = [](double utc) { return "t=" + std::to_string(static_cast<long long>(utc + 3600)); };
  return io;
}

test::ScriptedInstrument instrument(const std::string& z0, const std::string& z3 = "0 0 2 0",
                              const std::string& z4 = "255 1600000000", const std::string& a2 = "0207") {
  test::ScriptedInstrument s;
  s.replies = {{"Z0", {z0}}, {"Z3", {z3}}, {"Z4", {z4}}, {"A2", {a2}}};
  return s;
}

TEST(CardStatusQuery, StandbyCardWithRoom) {
  test::ScriptedInstrument s = instrument("1048576 0 0 0 0 0");
  CardStatusRows rows;
  EXPECT_TRUE(RunStatusQuery(statusIo(s), rows));
  EXPECT_EQ(rows.freeMemory, "1,024.000 KB");
  EXPECT_EQ(rows.recording, "Standby");
  EXPECT_EQ(rows.position, "0");
  EXPECT_EQ(rows.configuration, "Circular");
  EXPECT_EQ(rows.fileOpen, "No");
  // Not the share in use: position 0 of this card would be 0%.
  EXPECT_EQ(rows.percent, "100%");
  EXPECT_EQ(rows.channels, "2");
  EXPECT_EQ(rows.throughput, "56.250 Hz");  // burst 255: 14400 / 256
  EXPECT_EQ(rows.oldest, "t=1600003600");
  // 1048576 bytes at 56.25 samples per second, 2 bytes each: 9320.675... seconds.
  EXPECT_EQ(rows.full, "t=1600012920");
  EXPECT_EQ(rows.firmware, "2.07");
  EXPECT_TRUE(s.messages.empty());
}

TEST(CardStatusQuery, RowsByReply) {
  struct Case {
    const char* what; test::ScriptedInstrument s; const char* free; const char* recording; const char* percent;
    const char* throughput; const char* oldest; const char* full; std::vector<std::string> messages;
  };
  // The full time is the oldest time plus the whole space at the present rate, so it is the same
  // at a quarter full as at 10 bytes: 2000000 / 112.5 is 17777 s. With no space or no rate it
  // equals the oldest time. Once the card has wrapped, the oldest data is counted back from now:
  // 1125000 / 112.5 is 10000 s before t=2000000000. There the burst of -1 still yields the rate of
  // 255.
  const std::vector<Case> cases = {
      {"no answer", instrument(""), "No memory card detected.", "Standby", "100%", "56.250 Hz", "t=1600003600",
       "t=1600003600", {}},
      {"recording a quarter", instrument("2000000 500000 0 1 1 1"), "1,464.844 KB", "Recording", "25%",
       "56.250 Hz", "t=1600003600", "t=1600021377", {}},
      {"recording, tiny part", instrument("2000000 10 0 1 1 1"), "1,953.115 KB", "Recording", "0.0005%",
       "56.250 Hz", "t=1600003600", "t=1600021377", {}},
      {"Z3 whose unread fields are no numbers", instrument("2000000 10 0 1 1 1", "M 0 2 x"), "1,953.115 KB",
       "Recording", "0.0005%", "56.250 Hz", "t=1600003600", "t=1600021377", {}},
      {"no channels", instrument("2000000 10 0 1 1 1", "0 0 0 0"), "1,953.115 KB", "Recording", "0.0005%",
       "0.000 Hz", "t=1600003600", "t=1600003600", {}},
      {"wrapped", instrument("1125000 10 1 1 1 0", "0 0 2 0", "-1 1600000000"), "1,098.623 KB", "Recording",
       "100%", "56.250 Hz", "t=1999990000", "Wrapped", {"MMCSize = 1125000"}},
      {"no oldest data", instrument("2000000 10 0 1 1 1", "0 0 2 0", "255 0"), "1,953.115 KB", "Recording",
       "0.0005%", "56.250 Hz", "n/a", "n/a", {}},
      {"no oldest-data field", instrument("2000000 10 0 1 1 1", "0 0 2 0", "255"), "1,953.115 KB",
       "Recording", "0.0005%", "56.250 Hz", "n/a", "n/a", {}},
      {"Z4 unanswered", instrument("2000000 10 0 1 1 1", "0 0 2 0", ""), "1,953.115 KB", "Recording",
       "0.0005%", "n/a", "n/a", "n/a", {kErrorCommunicating}},
  };
  // Copied because the query changes the instrument's counts and messages while the table is
  // const.
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    CardStatusRows rows;
    // Succeeds even when Z4 goes unanswered: that costs the throughput and time rows and one
    // message, but the firmware is still asked for.
    EXPECT_TRUE(RunStatusQuery(statusIo(c.s), rows));
    EXPECT_EQ(rows.freeMemory, c.free);
    EXPECT_EQ(rows.recording, c.recording);
    EXPECT_EQ(rows.percent, c.percent);
    EXPECT_EQ(rows.throughput, c.throughput);
    EXPECT_EQ(rows.oldest, c.oldest);
    EXPECT_EQ(rows.full, c.full);
    EXPECT_EQ(c.s.messages, c.messages);
    EXPECT_EQ(rows.firmware, "2.07");
  }
}

TEST(CardStatusQuery, ShortRepliesAreAskedAgainAtMostThreeTimes) {
  struct Case { const char* what; test::ScriptedInstrument s; const char* command; const char* firmware; bool done; };
  // A malformed reply to Z0, Z3 or A2 ends the query with false once the tries are used up, and
  // with one message in total, not one per try. An empty Z0 reply is different: the test above
  // takes it as no card, without a message.
  const std::vector<Case> cases = {
      {"Z0 of five fields", instrument("1 2 3 4 5"), "Z0", "n/a", false},
      {"Z0 not numbers", instrument("a b 0 0 0 0"), "Z0", "n/a", false},
      {"Z3 of three fields", instrument("1048576 0 0 0 0 0", "0 0 2"), "Z3", "n/a", false},
      {"A2 not a number", instrument("1048576 0 0 0 0 0", "0 0 2 0", "255 1", "02x7"), "A2", "n/a", false},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    CardStatusRows rows;
    EXPECT_EQ(RunStatusQuery(statusIo(c.s), rows), c.done);
    EXPECT_EQ(c.s.asked[c.command], kQueryTries);
    EXPECT_EQ(c.s.messages, std::vector<std::string>{kErrorCommunicating});
    EXPECT_EQ(rows.firmware, c.firmware);
  }
  // A good reply after two bad ones is taken.
  test::ScriptedInstrument late = instrument("");
  // Served in order, so the usable reply arrives on the last try allowed.
  late.replies["Z0"] = {"1 2", "x", "2049 0 0 0 0 0"};
  CardStatusRows rows;
  EXPECT_TRUE(RunStatusQuery(statusIo(late), rows));
  EXPECT_EQ(rows.freeMemory, "2.001 KB");
}

}  // namespace
}  // namespace kx::dm
