// The serial command exchange and the device sequences against the instrument simulator,
// in-process and on virtual time: echo and retry rules, the stop exchange, hex replies, the
// scan-start bytes of each family, identification and calibration reads.
#include "driver/serial/command_exchange.h"
#include "driver/serial/device_sequences.h"
#include "driver/link/family_flags.h"
#include "sim/instrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

namespace kx::serial {
namespace {

// A link straight into the simulated instrument: writes reach it at once, time passes only in
// sleeps and in reads that wait for their first byte (200 ms). Its answers are queued at once,
// unless the line is slow (answerLate).
class SimLink : public LinkIo {
 public:
  explicit SimLink(sim::Instrument& inst) : inst_(inst) {}
  // The next answer comes just after the host's read of it has waited its 200 ms;
  // from then on every answer is still on the line when the host purges right after a write,
  // and arrives at its next read or sleep.
  void answerLate() {
    onTheLine_ = true;
    lateNext_ = true;
  }
  bool readQueued(uint8_t* buffer, uint32_t max, uint32_t* got) override {
    arrive();
    *got = take(buffer, max);
    return true;
  }
  bool readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) override {
    if (!late_.empty()) {
      sleep(200);
      queue_.insert(queue_.end(), late_.begin(), late_.end());
      late_.clear();
      *got = 0;
      return true;
    }
    arrive();
    if (queue_.empty()) sleep(200);
    *got = take(buffer, max);
    return true;
  }
  bool write(const uint8_t* bytes, uint32_t count) override {
    std::vector<uint8_t> out;
    inst_.receive({bytes, count}, out);
    std::deque<uint8_t>& to = lateNext_ && !out.empty() ? late_ : onTheLine_ ? line_ : queue_;
    if (&to == &late_) lateNext_ = false;
    to.insert(to.end(), out.begin(), out.end());
    return true;
  }
  void purgeReceive() override { queue_.clear(); }
  void clearErrors() override {}
  uint32_t modemStatus() override { return 0x10 | (inst_.dsr() ? kModemDsrOn : 0); }
  void sleep(uint32_t ms) override {
    arrive();
    std::vector<uint8_t> out;
    inst_.advance(ms, out);
    queue_.insert(queue_.end(), out.begin(), out.end());
  }

 protected:
  void arrive() {
    queue_.insert(queue_.end(), line_.begin(), line_.end());
    line_.clear();
  }
  uint32_t take(uint8_t* buffer, uint32_t max) {
    uint32_t n = std::min<uint32_t>(max, static_cast<uint32_t>(queue_.size()));
    std::copy_n(queue_.begin(), n, buffer);
    queue_.erase(queue_.begin(), queue_.begin() + n);
    return n;
  }
  sim::Instrument& inst_;
  std::deque<uint8_t> queue_;
  bool onTheLine_ = false;
  bool lateNext_ = false;
  std::deque<uint8_t> late_;  // the late answer, queued when the host's read has given up
  std::deque<uint8_t> line_;  // answers on their way
};

struct Bench {
  explicit Bench(uint8_t code) : inst(*sim::profileFor(code)), link(inst), block(std::make_unique<drv::SharedDriverBlock>()) {
    std::memset(block.get(), 0, sizeof *block);
    drv::InitialiseLayoutFields(*block);
    block->burstDivisor = 1;
    family::SetFamilyFromCode(*block, code);
    exchange = std::make_unique<CommandExchange>(link, SendLog{block->sendLog, &block->sendLogIndex});
    ConfigureExchange(*exchange, *block);
  }
  size_t count(uint8_t byte) const { return static_cast<size_t>(std::count(inst.transcript().begin(), inst.transcript().end(), byte)); }
  std::string transcript() const { return {inst.transcript().begin(), inst.transcript().end()}; }
  void setList(std::initializer_list<uint16_t> words) {
    block->listLength = static_cast<int32_t>(words.size());
    std::copy(words.begin(), words.end(), block->channelList);
  }
  sim::Instrument inst;
  SimLink link;
  std::unique_ptr<drv::SharedDriverBlock> block;
  std::unique_ptr<CommandExchange> exchange;
};

const std::string kNul(1, '\0');

TEST(SerialExchange, LetterNeverEchoedFailsAfterFiveAttempts) {
  Bench b('-');
  b.inst.faults().add({.kind = sim::FaultKind::DropLetterEcho, .letter = 'N'});
  EXPECT_EQ(b.exchange->sendDeviceCommand('N', 'Z', 0), kExchangeFailed);
  EXPECT_EQ(b.count('N'), 5u);
}

TEST(SerialExchange, ArgumentNeverEchoedFailsInMode1AndPassesInMode2) {
  Bench b('-');
  b.inst.faults().add({.kind = sim::FaultKind::DropArgumentEcho, .letter = 'D'});
  EXPECT_EQ(b.exchange->sendDeviceCommand('D', '1', 1), kExchangeFailed);
  EXPECT_EQ(b.count('D'), 10u);
  b.inst.clearObservations();
  EXPECT_EQ(b.exchange->sendDeviceCommand('D', '1', 2), kExchangeOk);
  EXPECT_EQ(b.count('D'), 1u);
}

TEST(SerialExchange, LetterAndArgumentFailuresShareOneCounter) {
  Bench b('-');
  b.inst.faults().add({.kind = sim::FaultKind::DropArgumentEcho, .letter = 'D', .times = 3});
  b.inst.faults().add({.kind = sim::FaultKind::DropLetterEcho, .letter = 'D', .times = 1});
  EXPECT_EQ(b.exchange->sendDeviceCommand('D', '1', 1), kExchangeOk);
  b.inst.faults().clear();
  b.inst.faults().add({.kind = sim::FaultKind::DropArgumentEcho, .letter = 'D', .times = 4});
  b.inst.faults().add({.kind = sim::FaultKind::DropLetterEcho, .letter = 'D', .times = 1, .skip = 4});
  EXPECT_EQ(b.exchange->sendDeviceCommand('D', '1', 1), kExchangeFailed);  // 4 + 1 = 5 letter-or-argument misses
}

// A letter's echo that comes just after the read gave up: the instrument still holds the letter,
// takes the next attempt's NUL as its argument and echoes that NUL after the host's purge. The
// attempt reads past it to its own letter's echo, so the command goes through at its second
// attempt in every mode (before, each attempt read the echo of its own NUL, and all five failed).
TEST(SerialExchange, ALateLetterEchoCostsOneAttempt) {
  for (const int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Bench b('Z');
    b.link.answerLate();
    EXPECT_EQ(b.exchange->sendDeviceCommand('C', '2', mode), kExchangeOk);
    EXPECT_EQ(b.count('C'), 2u);
    ASSERT_FALSE(b.inst.commands().empty());
    EXPECT_EQ(b.inst.commands().back(), "C2");
  }
}

TEST(SerialExchange, StopExchangeReplies) {
  struct Case {
    const char* insert;
    int result;
  };
  for (Case c : {Case{"", kExchangeOk}, Case{"T", kExchangeOk}, Case{"x", kExchangeFailed}}) {
    Bench b('0');
    if (*c.insert) b.inst.faults().add({.kind = sim::FaultKind::StopReplyInsert, .letter = 'T', .bytes = c.insert});
    EXPECT_EQ(b.exchange->sendDeviceCommand('T', '0', 3), c.result) << c.insert;
    EXPECT_EQ(b.transcript(), kNul + "T0");
    EXPECT_EQ(b.exchange->readTraceLength(), std::strlen(c.insert) + 2);
  }
}

TEST(SerialExchange, StopReplyAfterStreamBytesIsFound) {
  Bench b('0');
  b.inst.faults().add({.kind = sim::FaultKind::StreamBeforeStopReply, .count = 9});
  b.inst.receive(std::vector<uint8_t>{0, 'S', '1'}, *std::make_unique<std::vector<uint8_t>>());
  EXPECT_EQ(b.exchange->stopExchange(), kExchangeOk);
  EXPECT_EQ(b.exchange->readTraceLength(), 11);
}

// An instrument that streams without end and never answers the stop: "T1" over and over. Its
// reads fail once far more than any bound was read, so a missing bound shows as a count instead
// of a hang.
class EndlessStream : public LinkIo {
 public:
  static constexpr uint32_t kGiveUpAfter = 16 * link::kStopReplyBytes;
  bool readQueued(uint8_t* buffer, uint32_t max, uint32_t* got) override { return readTimed(buffer, max, got); }
  bool readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) override {
    *got = 0;
    if (max == 0) return true;
    if (read_ >= kGiveUpAfter) return false;
    buffer[0] = (read_++ % 2) ? '1' : 'T';
    *got = 1;
    return true;
  }
  bool write(const uint8_t*, uint32_t count) override {
    written_ += count;
    return true;
  }
  void purgeReceive() override {}
  void clearErrors() override {}
  uint32_t modemStatus() override { return 0; }
  void sleep(uint32_t) override {}
  uint32_t read() const { return read_; }
  uint32_t written() const { return written_; }

 private:
  uint32_t read_ = 0;
  uint32_t written_ = 0;
};

TEST(SerialExchange, StopExchangeGivesUpOnAStreamThatNeverAnswers) {
  for (bool serverForm : {false, true}) {
    EndlessStream link;
    CommandExchange x(link);
    x.options().stopWritesNul = !serverForm;
    x.options().keepReadTrace = !serverForm;
    EXPECT_EQ(x.stopExchange(), kExchangeFailed) << serverForm;
    EXPECT_EQ(link.read(), link::kStopReplyBytes) << serverForm;
    EXPECT_EQ(x.readTraceLength(), serverForm ? 0u : CommandExchange::kReadTraceBytes);
  }
}

// A link to an instrument that, like one on a real line, takes the host's bytes only as time
// passes (never between a write and the purge right after it), and that once stalls longer
// than the link's read time-out (200 ms) before taking anything.
class LateInstrumentLink : public SimLink {
 public:
  LateInstrumentLink(sim::Instrument& inst, uint32_t stallMs) : SimLink(inst), stallUntil_(stallMs) {}
  bool readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) override {
    for (int ms = 0; ms < 200 && queue_.empty(); ++ms) sleep(1);
    *got = take(buffer, max);
    return true;
  }
  bool write(const uint8_t* bytes, uint32_t count) override {
    pending_.insert(pending_.end(), bytes, bytes + count);
    return true;
  }
  void sleep(uint32_t ms) override {
    now_ += ms;
    if (now_ >= stallUntil_ && !pending_.empty()) {
      SimLink::write(pending_.data(), static_cast<uint32_t>(pending_.size()));
      pending_.clear();
    }
    SimLink::sleep(ms);
  }

 private:
  uint64_t now_ = 0;
  uint64_t stallUntil_;
  std::vector<uint8_t> pending_;
};

// An echo that comes after the read gave up: the NUL of the next attempt reaches an instrument
// that took the letter and becomes its argument, echoed after that attempt's purge. The retry
// waits for the line to fall quiet before its purge, so each attempt reads its own echoes and
// the command goes through instead of every attempt reading the one before.
TEST(SerialExchange, ALateEchoIsNotReadAsTheNextAttempts) {
  struct Case {
    uint8_t code;
    uint8_t letter;
    uint8_t argument;
    int mode;
  };
  for (Case c : {Case{'0', 'N', 'Z', 1}, Case{'-', 'A', '1', 1}, Case{'1', 'S', '0', 0}}) {
    sim::Instrument inst(*sim::profileFor(c.code));
    LateInstrumentLink link(inst, 250);
    CommandExchange x(link);
    EXPECT_EQ(x.sendDeviceCommand(c.letter, c.argument, c.mode), kExchangeOk) << c.letter;
    const std::string command{static_cast<char>(c.letter), static_cast<char>(c.argument)};
    EXPECT_EQ(inst.commands().back(), command) << c.letter;
  }
}

// A link whose instrument takes one write (the `lateWrite`-th) only after the host's read of its
// echo has given up (250 ms on); what the host writes meanwhile reaches the instrument after it,
// in the order written, as on a serial line.
class OneLateWriteLink : public SimLink {
 public:
  OneLateWriteLink(sim::Instrument& inst, int lateWrite) : SimLink(inst), lateWrite_(lateWrite) {}
  bool readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) override {
    for (int ms = 0; ms < 200 && queue_.empty(); ++ms) sleep(1);
    *got = take(buffer, max);
    return true;
  }
  bool write(const uint8_t* bytes, uint32_t count) override {
    if (++writes_ == lateWrite_ || !held_.empty()) {
      if (held_.empty()) due_ = now_ + 250;
      held_.insert(held_.end(), bytes, bytes + count);
      return true;
    }
    return SimLink::write(bytes, count);
  }
  void sleep(uint32_t ms) override {
    now_ += ms;
    if (!held_.empty() && now_ >= due_) {
      const std::vector<uint8_t> bytes(held_.begin(), held_.end());
      held_.clear();
      SimLink::write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    SimLink::sleep(ms);
  }

 private:
  int lateWrite_;
  int writes_ = 0;
  uint64_t now_ = 0, due_ = 0;
  std::vector<uint8_t> held_;
};

// A command of several characters (the scan list's divisor "M" and its four digits, the list
// "L...") whose first argument's echo comes late: the instrument, still taking that command's
// characters, must not take the retry's bytes as the rest of its argument. It is told the
// command as sent, or the exchange fails; never another value reported as sent.
TEST(SerialExchange, ALateEchoInsideALongerCommandLeavesTheInstrumentTheCommandSent) {
  struct Case {
    uint8_t code;
    std::string text;
  };
  for (const Case& c : {Case{'0', "M3000"}, Case{'0', "M6000"}, Case{'0', "L0001030109"}, Case{'G', "M0008"}}) {
    SCOPED_TRACE(c.text);
    sim::Instrument inst(*sim::profileFor(c.code));
    OneLateWriteLink link(inst, 3);  // NUL, the letter, then its first argument late
    CommandExchange x(link);
    const int result = x.sendDeviceString(c.text);
    // The next command's NUL ends an open-ended one (the list); whatever followed is taken in
    // full, and the line quiet, before the instrument is looked at.
    x.writeLogged(uint8_t{0});
    link.sleep(500);
    if (result != kExchangeOk) continue;
    ASSERT_FALSE(inst.commands().empty());
    std::string last;
    for (const std::string& command : inst.commands()) {
      if (!command.empty() && command[0] == c.text[0]) last = command;
    }
    EXPECT_EQ(last, c.text) << "the last " << c.text[0] << " the instrument took; all: " << ::testing::PrintToString(inst.commands());
    if (c.text[0] == 'M') { EXPECT_EQ(inst.divisor(), std::stoul(c.text.substr(1), nullptr, 16)); }
  }
}

TEST(SerialExchange, TextCommandTooLongForItsEchoIsNotWritten) {
  EndlessStream link;
  CommandExchange x(link);
  EXPECT_EQ(x.sendTextCommand(std::string(257, 'a')), kExchangeFailed);
  EXPECT_EQ(link.written(), 0u);
}

TEST(SerialExchange, HexRepliesWithOtherCharactersFail) {
  Bench b('0');
  b.inst.faults().add({.kind = sim::FaultKind::GarbageHex, .letter = 'N', .times = 1});
  EXPECT_EQ(Identify(*b.exchange, *b.block), kExchangeFailed);
  EXPECT_EQ(Identify(*b.exchange, *b.block), kExchangeOk);
  const uint8_t expected[5] = {0x34, 0x56, 0x78, 0x90, 0x13};
  EXPECT_EQ(std::memcmp(family::IdentificationBytes(*b.block), expected, 5), 0);
}

// Each calibration word comes as three digits of which the last two are kept: a garbled first
// digit changes nothing, a garbled kept digit fails the read.
TEST(SerialIdentification, CalibrationWordsNeedOnlyTheirKeptDigits) {
  struct Case {
    uint8_t code;
    uint8_t letter;  // the read whose reply is garbled
    int digit;
    int result;
  };
  const Case cases[] = {
      {'0', 'Y', 0, kExchangeOk},      {'0', 'Y', 1, kExchangeFailed}, {'0', 'Y', 2, kExchangeFailed},
      {'0', 'Y', 9, kExchangeOk},      {'0', 'Y', 477, kExchangeOk},   {'G', 'Y', 33, kExchangeOk},
      {'G', 'Y', 35, kExchangeFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.code << " digit " << c.digit);
    Bench b(c.code);
    b.inst.faults().add({.kind = sim::FaultKind::GarbageHex, .letter = c.letter, .digit = c.digit});
    ASSERT_EQ(ReadCalibration(*b.exchange, *b.block), c.result);
    if (c.result != kExchangeOk) continue;
    std::vector<uint8_t> want = sim::expectedCalibrationBuffer(*sim::profileFor(c.code));
    EXPECT_EQ(std::vector<uint8_t>(b.block->calibrationBuffer, b.block->calibrationBuffer + want.size()), want);
  }
}

TEST(SerialExchange, SentBytesGoToTheSendLog) {
  Bench b('0');
  b.block->sendLogIndex = 1022;
  b.exchange->sendDeviceCommand('A', '2', 1);
  EXPECT_EQ(b.block->sendLog[1022], 0);
  EXPECT_EQ(b.block->sendLog[1023], 'A');
  EXPECT_EQ(b.block->sendLog[0], '2');
  EXPECT_EQ(b.block->sendLogIndex, 1);
}

TEST(SerialIdentification, ResolutionMaskRule) {
  struct Case {
    uint8_t code;
    const char* digits;
    uint8_t mask;
    bool t0;
    size_t unlockCommands;
  };
  const Case cases[] = {
      {'-', "0000000002", 0xF8, true, 0},  {'-', "0000000000", 0xF0, false, 0}, {'-', "1234567893", 0xF8, false, 0},
      {'-', "0000000001", 0xF8, false, 0}, {'-', "1234567891", 0x80, false, 8}, {'0', "3456789011", 0xF8, true, 0},
      {'G', "0000000000", 0xFE, false, 0},
  };
  for (const Case& c : cases) {
    Bench b(c.code);
    b.block->ResolutionMask = c.code == 'G' ? 0xFE : 0xF8;
    b.inst.setIdentification(c.digits);
    EXPECT_EQ(Identify(*b.exchange, *b.block), kExchangeOk) << c.digits;
    b.exchange->writeLogged(0);  // ends the instrument's last open-ended command
    EXPECT_EQ(b.block->ResolutionMask, c.mask) << c.digits;
    EXPECT_EQ(family::Has(*b.block, family::kT0), c.t0) << c.digits;
    size_t unlock = 0;
    for (const std::string& cmd : b.inst.commands()) unlock += cmd.size() == 2 && cmd[0] == 'E';
    EXPECT_EQ(unlock, c.unlockCommands) << c.digits;
  }
}

TEST(SerialIdentification, VersionAndCalibrationReadsPerFamily) {
  for (uint8_t code : {uint8_t{'0'}, uint8_t{':'}, uint8_t{'G'}, uint8_t{'I'}, uint8_t{'1'}}) {
    Bench b(code);
    ASSERT_EQ(ReadVersions(*b.exchange, *b.block), kExchangeOk) << code;
    EXPECT_EQ(std::string(b.block->boardId, 4), sim::profileFor(code)->boardId);
    ASSERT_EQ(ReadCalibration(*b.exchange, *b.block), kExchangeOk) << code;
    std::vector<uint8_t> want = sim::expectedCalibrationBuffer(*sim::profileFor(code));
    EXPECT_EQ(std::vector<uint8_t>(b.block->calibrationBuffer, b.block->calibrationBuffer + want.size()), want) << code;
  }
  Bench dash('-');
  ASSERT_EQ(ReadCalibration(*dash.exchange, *dash.block), kExchangeOk);
  EXPECT_EQ(dash.block->calibrationModeByte, 0x5A);
  Bench text('1');
  ReadCalibration(*text.exchange, *text.block);
  EXPECT_EQ(text.block->calibrationModeByte, 0x3C);
}

TEST(SerialScanStart, ListFamiliesSendTheirExactBytes) {
  struct Case {
    uint8_t code;
    int32_t divisor;
    std::vector<std::string> commands;  // after the stop and the identification
  };
  const Case cases[] = {
      {'0', 0x1234, {"M1234", "L0001030109", "C02", "S1"}},
      // 'G': new firmware, identification byte 5 bit 0 set, no extended calibration.
      {'G', 5, {"X00", "M0008", "L0001030109", "C02", "S1"}},
      // 'I': old firmware.
      {'I', 5, {"M0008", "L0001030109", "C02", "S1"}},
  };
  for (const Case& c : cases) {
    Bench b(c.code);
    ReadVersions(*b.exchange, *b.block);
    b.inst.clearObservations();
    b.setList({0x0103, 0x0109});
    b.block->burstDivisor = c.divisor;
    ASSERT_EQ(StartScanSequence(*b.exchange, *b.block, '1'), kExchangeOk) << c.code;
    std::vector<std::string> got = b.inst.commands();
    ASSERT_GE(got.size(), c.commands.size());
    EXPECT_EQ(std::vector<std::string>(got.end() - static_cast<long>(c.commands.size()), got.end()), c.commands) << c.code;
    EXPECT_EQ(got[0], "T0");
    EXPECT_EQ(got[1], "NZ");
    EXPECT_TRUE(b.inst.scanning());
  }
}

TEST(SerialScanStart, G913NewFirmwareWithoutTheIdentificationBitSendsTheDivisorAsX) {
  Bench b('G');
  ReadVersions(*b.exchange, *b.block);
  b.inst.setIdentification("5678901232");
  b.setList({0x0001});
  b.block->burstDivisor = 0x20;
  ASSERT_EQ(StartScanSequence(*b.exchange, *b.block, '1'), kExchangeOk);
  std::vector<std::string> got = b.inst.commands();
  EXPECT_EQ(std::vector<std::string>(got.end() - 5, got.end()), (std::vector<std::string>{"X1F", "M0000", "L000001", "C01", "S1"}));
}

TEST(SerialScanStart, DsrDecidesTheStartOfT0Families) {
  Bench ok('0');
  ok.setList({0x0001});
  EXPECT_EQ(StartScanSequence(*ok.exchange, *ok.block, '1'), kExchangeOk);
  Bench never('0');
  never.setList({0x0001});
  never.inst.faults().add({.kind = sim::FaultKind::DsrNeverRaised});
  EXPECT_EQ(StartScanSequence(*never.exchange, *never.block, '1'), kExchangeFailed);
  Bench stopFails('0');
  stopFails.inst.faults().add({.kind = sim::FaultKind::StopReplyInsert, .letter = 'T', .bytes = "x"});
  EXPECT_EQ(StartScanSequence(*stopFails.exchange, *stopFails.block, '1'), -1);
}

TEST(SerialScanStart, OtherFamiliesSendGroupMaskAndGains) {
  struct Case {
    uint8_t code;
    std::vector<uint16_t> list;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {'-', {0x0001, 0x0002}, {"S0", "NZ", "C6", "D1", "S1"}},
      {'Z', {0x0000}, {"S0", "C0", "D1", "S1"}},
      // Gain groups: only group 1 (g = 2): 'H' takes the first entry's gain.
      {'2', {0x0021, 0x0031}, {"S0", "C1", "D1", "H2", "S1"}},
      // Both groups (g = 3): 'G' from the first entry, 'H' from the second.
      {'2', {0x0010, 0x0031}, {"S0", "C2", "D1", "G1", "H3", "S1"}},
  };
  for (const Case& c : cases) {
    Bench b(c.code);
    b.block->listLength = static_cast<int32_t>(c.list.size());
    std::copy(c.list.begin(), c.list.end(), b.block->channelList);
    ASSERT_EQ(StartScanSequence(*b.exchange, *b.block, '1'), kExchangeOk) << c.code;
    EXPECT_EQ(b.inst.commands(), c.commands) << c.code;
  }
}

TEST(SerialScanStart, TextFamilyDownloadsSrAndChnLines) {
  Bench b('1');
  b.setList({0x0103, 0x1108, 0x0209, 0x000A});
  b.block->burstDivisor = 300;
  ASSERT_EQ(StartScanSequence(*b.exchange, *b.block, '1'), kExchangeOk);
  std::vector<std::string> want = {"S0", "NZ", "sr 300\r", "chn 0 259\r", "chn 1 8\r", "chn 2 521\r", "chn 3 10\r", "S1"};
  EXPECT_EQ(b.inst.commands(), want);
}

TEST(SerialScanStart, SeventeenEntriesMakeOneListString) {
  Bench b('0');
  b.block->listLength = 17;
  for (int i = 0; i < 17; ++i) b.block->channelList[i] = static_cast<uint16_t>(i);
  ASSERT_EQ(ScanListDownload(*b.exchange, *b.block), kExchangeOk);
  std::string list;
  for (const std::string& cmd : b.inst.commands())
    if (cmd[0] == 'L') list = cmd;
  EXPECT_EQ(list.size(), 3u + 68u);
}

}  // namespace
}  // namespace kx::serial
