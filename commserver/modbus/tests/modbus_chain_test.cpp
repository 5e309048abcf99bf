// The Modbus set-up, commands and stream against the simulated module chain, driven through an
// in-process link (time passes only in the link's sleeps, so the runs are exact).
#include <gtest/gtest.h>

#include <deque>

#include "stream/modbus_control.h"
#include "commserver/modbus/modbus_modules.h"
#include "stream/modbus_tables.h"
#include "stream/tests/support/decoder_rig.h"
#include "sim/modbus_chain.h"

namespace kx::stream::testing {
namespace {

using namespace kx::server;
using sim::ModbusChain;
using sim::ModbusFault;
using sim::ModbusRequest;

class ChainLink : public serial::LinkIo {
 public:
  explicit ChainLink(ModbusChain& chain) : chain_(chain) {}
  bool readQueued(uint8_t* buffer, uint32_t max, uint32_t* got) override {
    *got = 0;
    while (*got < max && !rx_.empty()) {
      buffer[(*got)++] = rx_.front();
      rx_.pop_front();
    }
    return true;
  }
  bool readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) override {
    return readQueued(buffer, max, got);
  }
  bool write(const uint8_t* bytes, uint32_t count) override {
    std::vector<uint8_t> out;
    chain_.receive({bytes, count}, out);
    rx_.insert(rx_.end(), out.begin(), out.end());
    return true;
  }
  void purgeReceive() override { rx_.clear(); }
  void clearErrors() override {}
  uint32_t modemStatus() override { return serial::kModemDsrOn; }
  void sleep(uint32_t ms) override {
    std::vector<uint8_t> out;
    chain_.advance(ms, out);
    rx_.insert(rx_.end(), out.begin(), out.end());
  }
  void setBreak(bool on) { chain_.hostLines(true, true, on); }
  std::vector<uint8_t> take() {
    std::vector<uint8_t> bytes(rx_.begin(), rx_.end());
    rx_.clear();
    return bytes;
  }

 private:
  ModbusChain& chain_;
  std::deque<uint8_t> rx_;
};

struct ChainRig : DecoderRig {
  explicit ChainRig(uint32_t modules = 3) : chain(modules), link(chain), modbus(link, [this](bool on) {
                                                                 link.setBreak(on);
                                                               }) {
    attach('d', 0, {}, 1);
    view().sampleFlagMask = 3;
    view().moduleRange = static_cast<uint16_t>(modules - 1);
    view().commandByte = 0x05;  // the COM port number - 1 until the set-up is done
    for (uint32_t m = 0; m < modules; ++m) {
      chain.setKind(m, static_cast<uint16_t>(0x0100 | (m + 1)));
      for (uint32_t k = 0; k < 8; ++k) chain.setType(m, k, static_cast<uint16_t>(0xA0 | ((m + k) % 8)));
    }
  }
  void enable(uint32_t module, uint8_t mask) {
    ModbusBytes(view(), kModbusEnableMaskOffset)[module] = mask;
  }
  bool command(uint8_t v) {
    view().commandByte = v;
    if (v == kModbusPlan) decoder.resetForRun(view());
    return modbus.command(v, view(), decoder.modbus());
  }
  // Lets the chain stream for ms and feeds the decoder.
  void stream(uint32_t ms) {
    link.sleep(ms);
    feed(link.take());
  }

  ModbusChain chain;
  ChainLink link;
  ModbusModules modbus;
};

TEST(ModbusSetUp, ThreeModulesFillTheTypesAndKindsAndFinishTheCommand) {
  ChainRig rig;
  ASSERT_TRUE(rig.modbus.setUp(rig.view(), rig.decoder.modbus()));
  EXPECT_EQ(rig.view().commandByte, 0);
  EXPECT_EQ(rig.chain.breaks(), 1u);
  for (uint32_t m = 0; m < 3; ++m) {
    EXPECT_EQ(rig.modbus.reportedAddress(m), m + 1);
    EXPECT_EQ(ModbusKindBytes(rig.view())[m], m + 1) << m;
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(ModbusChannelType(rig.view(), m, k), (m + k) % 8);
  }
  const std::vector<ModbusRequest> expected{{1, "0400800012"}, {1, "0400000002"},
                                            {2, "0400800012"}, {2, "0400000002"},
                                            {3, "0400800012"}, {3, "0400000002"}};
  EXPECT_EQ(rig.chain.requests(), expected);
}

TEST(ModbusSetUp, ASilentModuleLeavesTheCommandUndone) {
  ChainRig rig;
  rig.chain.addFault({ModbusFault::Kind::Silent, 2});
  EXPECT_FALSE(rig.modbus.setUp(rig.view(), rig.decoder.modbus()));
  EXPECT_EQ(rig.view().commandByte, 0x05);
  EXPECT_EQ(rig.chain.requests().size(), 3u);  // module 2 got no further than its first read
}

TEST(ModbusSetUp, MoreThan32ModulesAreRefusedBeforeAnythingIsSent) {
  ChainRig rig;
  rig.view().moduleRange = 32;  // 33 modules
  EXPECT_FALSE(rig.modbus.setUp(rig.view(), rig.decoder.modbus()));
  EXPECT_EQ(rig.view().commandByte, 0x05);
  EXPECT_TRUE(rig.chain.requests().empty());
  EXPECT_EQ(rig.chain.breaks(), 0u);
  EXPECT_EQ(rig.decoder.modbus().range().count, 0u);
}

TEST(ModbusCommands, PlanOfThreeChannelsWritesTheRegistersInOrder) {
  ChainRig rig;
  ASSERT_TRUE(rig.modbus.setUp(rig.view(), rig.decoder.modbus()));
  rig.chain.clearRequests();
  rig.view().scanChannels = 3;
  rig.view().moduleConfig[0] = 20;
  rig.enable(0, 0x00);
  rig.enable(1, 0x25);  // channels 0, 2, 5
  ASSERT_TRUE(rig.command(kModbusPlan));
  EXPECT_EQ(rig.view().commandByte, 0);
  const std::vector<ModbusRequest> expected{
      {2, "06402E0000"}, {2, "0640300002"}, {2, "0640320005"}, {2, "0640340008"},
      {2, "0640360009"}, {2, "0640400013"}, {2, "0640420008"}, {2, "0640440033"}};
  EXPECT_EQ(rig.chain.requests(), expected);
  EXPECT_EQ(rig.decoder.modbus().frameWords(1), 4u);
  EXPECT_EQ(rig.decoder.modbus().frameWords(0), 0u);
  EXPECT_TRUE(rig.chain.streaming());
  EXPECT_EQ(rig.chain.frameWords(1).size(), 4u);  // 3 channels and the reference: 8 bytes
}

TEST(ModbusCommands, LaterModulesFollowTheFirstAndTheStopGoesToIt) {
  ChainRig rig;
  ASSERT_TRUE(rig.modbus.setUp(rig.view(), rig.decoder.modbus()));
  rig.chain.clearRequests();
  rig.view().scanChannels = 10;
  rig.view().moduleConfig[0] = 1;
  rig.enable(0, 0xFF);
  rig.enable(1, 0x00);
  rig.enable(2, 0x0F);  // only 2 of them are left to place
  ASSERT_TRUE(rig.command(kModbusPlan));
  std::vector<std::string> module3;
  for (const ModbusRequest& r : rig.chain.requests()) {
    if (r.address == 3) module3.push_back(r.text);
  }
  EXPECT_EQ(module3, (std::vector<std::string>{"06402E0000", "0640300001", "0640320008",
                                               "0640340009", "0640040001", "0640060001",
                                               "0640420006", "0640440013"}));
  const ModbusRequest last = rig.chain.requests().back();
  EXPECT_EQ(last, (ModbusRequest{1, "0640440033"}));
  // Eight channels: the reference follows at 0x403E and no end mark is written.
  EXPECT_EQ(rig.chain.requests()[8], (ModbusRequest{1, "06403E0008"}));
  EXPECT_EQ(rig.chain.requests()[9], (ModbusRequest{1, "0640400000"}));
  rig.chain.clearRequests();
  ASSERT_TRUE(rig.command(kModbusStop));
  EXPECT_EQ(rig.chain.requests(), (std::vector<ModbusRequest>{{1, "24"}}));
  EXPECT_FALSE(rig.chain.streaming());
}

TEST(ModbusCommands, ChannelAndModuleWordsRoundTripByteSwapped) {
  ChainRig rig;
  ASSERT_TRUE(rig.modbus.setUp(rig.view(), rig.decoder.modbus()));
  rig.chain.clearRequests();
  rig.view().modbusChannel = 8 + 3;  // module 1, channel 3
  for (uint16_t k = 0; k < 8; ++k) rig.view().moduleConfig[k] = static_cast<uint16_t>(0x1100 + k);
  ASSERT_TRUE(rig.command(27));
  EXPECT_EQ(rig.chain.requests()[0], (ModbusRequest{2, "0600C20011"}));  // 0x92 + 16 x 3
  EXPECT_EQ(rig.chain.reg(1, 0xC4), 0x0111);
  ASSERT_TRUE(rig.command(29));
  EXPECT_EQ(rig.chain.reg(1, 274 + 14), 0x0711);
  for (uint16_t k = 0; k < 8; ++k) rig.view().moduleConfig[k] = 0;
  ASSERT_TRUE(rig.command(28));
  EXPECT_EQ(rig.view().moduleConfig[2], 0x1102);
  rig.view().moduleConfig[5] = 0;
  ASSERT_TRUE(rig.command(30));
  EXPECT_EQ(rig.view().moduleConfig[5], 0x1105);
  ModbusTypeBytes(rig.view(), 1)[3] = 6;
  ASSERT_TRUE(rig.command(26));
  EXPECT_EQ(rig.chain.requests().back(), (ModbusRequest{2, "0600860006"}));
  rig.view().modbusChannel = 3 * 8;  // a module the chain does not have
  rig.view().commandByte = 26;
  EXPECT_FALSE(rig.modbus.command(26, rig.view(), rig.decoder.modbus()));
  EXPECT_EQ(rig.view().commandByte, 26);
}

TEST(ModbusCommands, AWriteWithoutEchoLeavesTheCommandUndone) {
  ChainRig rig;
  ASSERT_TRUE(rig.modbus.setUp(rig.view(), rig.decoder.modbus()));
  rig.chain.addFault({ModbusFault::Kind::Silent, 1});
  rig.view().modbusChannel = 0;
  EXPECT_FALSE(rig.command(29));
  EXPECT_EQ(rig.view().commandByte, 29);
}

// The chain makes one frame round per period moduleConfig[0] (ms) gives it at the start, and the
// server stores one scan per averageCount rounds: the scans stored over a span of the chain's time
// are that span over period x averaging, for the periods the program asks for (200 ms at burst
// divisor 1 up to 128) and averaging counts from 1 on.
TEST(ModbusChainStream, ScansStoredFollowThePeriodTheChainWasToldAndTheAveraging) {
  struct Case {
    uint16_t periodMs;
    uint16_t averaging;
    uint32_t spanMs;
  };
  const Case cases[] = {{200, 1, 60000}, {200, 5, 60000}, {400, 3, 60000}, {25600, 1, 256000}, {1000, 2, 60000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.periodMs << " ms, averaging " << c.averaging);
    ChainRig rig;
    ASSERT_TRUE(rig.modbus.setUp(rig.view(), rig.decoder.modbus()));
    rig.view().scanChannels = 3;
    rig.view().moduleConfig[0] = c.periodMs;
    rig.view().averageCount = c.averaging;
    rig.enable(0, 0x05);  // channels 0, 2
    rig.enable(1, 0x80);  // channel 7
    ASSERT_TRUE(rig.command(kModbusPlan));
    EXPECT_EQ(rig.chain.reg(0, 0x4040), c.periodMs - 1) << "the period register of the leading module";
    rig.feed(rig.link.take());
    for (uint32_t t = 0; t < c.spanMs; t += 100) rig.stream(100);
    EXPECT_EQ(rig.view().writeIndex, 3 * (c.spanMs / (c.periodMs * c.averaging)));
  }
}

// The chain streams modules 1 and 3; their readings linearised through the tables.
struct StreamingRig : ChainRig {
  StreamingRig() {
    EXPECT_TRUE(modbus.setUp(view(), decoder.modbus()));
    view().scanChannels = 4;
    view().moduleConfig[0] = 10;  // a frame round every 10 ms
    view().averageCount = 2;
    enable(0, 0x06);  // channels 1, 2
    enable(2, 0x81);  // channels 0, 7
    const uint16_t readings[3][9] = {{0, 3000, 5200, 0, 0, 0, 0, 0, 2500},
                                     {},
                                     {16000, 0, 0, 0, 0, 0, 0, 9000, 8100}};
    for (uint32_t m = 0; m < 3; ++m) {
      for (uint32_t c = 0; c < 9; ++c) chain.setReading(m, c, readings[m][c]);
    }
    EXPECT_TRUE(command(kModbusPlan));
    feed(link.take());
  }
  int16_t expected(uint32_t m, uint32_t c, uint16_t reading, uint16_t reference) {
    const int32_t out = ModbusLinearise(reading, reference, (m + c) % 8);
    return static_cast<int16_t>((out << 1) & ~3);
  }
};

TEST(ModbusChainStream, StreamedScansEqualTheTablesReference) {
  StreamingRig rig;
  rig.stream(200);
  ASSERT_EQ(rig.view().writeIndex, 10 * 4);  // 20 rounds, 2 per scan
  const int16_t scan[4] = {rig.expected(0, 1, 3000, 2500), rig.expected(0, 2, 5200, 2500),
                           rig.expected(2, 0, 16000, 8100), rig.expected(2, 7, 9000, 8100)};
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(rig.sample(i), scan[i % 4]) << i;
  EXPECT_EQ(rig.sample(2), static_cast<int16_t>(ModbusLinearisationTables().l[2] << 1 & ~3));
  EXPECT_EQ(rig.view().gapCount, 0u);
}

TEST(ModbusChainStream, WrongLrcFlagsTheNextScanAndASkipCountsAGap) {
  StreamingRig rig;
  rig.chain.addFault({ModbusFault::Kind::WrongLrc, 3, 3});
  rig.chain.addFault({ModbusFault::Kind::SequenceSkip, 1, 8});
  rig.view().columnsProduced = 1;
  rig.stream(200);
  std::vector<uint32_t> flagged;
  for (uint32_t s = 0; s < rig.view().writeIndex / 4u; ++s) {
    if (rig.sample(4 * s) & 2) flagged.push_back(s);
  }
  // Rounds 0-1 make scan 0; round 3's bad frame of module 3 clears round 2 and 3, so rounds
  // 4-5 make scan 1, flagged; round 8 skips a sequence number of module 1: a gap, and scan 3
  // (rounds 8-9) is flagged.
  EXPECT_EQ(rig.view().writeIndex, 9 * 4);
  EXPECT_EQ(rig.view().gapCount, 1u);
  EXPECT_EQ(flagged, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(rig.sample(4 * flagged[0] + 1) & ~3, rig.expected(0, 2, 5200, 2500));
}

// A frame lost on the line leaves its module one frame short in the scan the chain completes a
// round later: the scan still holds every module's readings, not one module's two readings
// summed and divided as one.
TEST(ModbusChainStream, AFrameLostOnTheLineKeepsEveryModulesReadings) {
  for (uint8_t lostModule : {uint8_t{1}, uint8_t{3}}) {
    StreamingRig rig;
    rig.chain.addFault({ModbusFault::Kind::LostFrame, lostModule, 2});
    rig.view().columnsProduced = 1;
    rig.stream(200);
    const int16_t scan[4] = {rig.expected(0, 1, 3000, 2500), rig.expected(0, 2, 5200, 2500),
                             rig.expected(2, 0, 16000, 8100), rig.expected(2, 7, 9000, 8100)};
    ASSERT_GE(rig.view().writeIndex, 8 * 4);
    for (uint32_t i = 0; i < rig.view().writeIndex; ++i) {
      EXPECT_EQ(rig.sample(i) & ~3, scan[i % 4]) << "module " << int{lostModule} << " lost a frame; sample " << i;
    }
    EXPECT_EQ(rig.view().gapCount, 1u) << "module " << int{lostModule};
  }
}

}  // namespace
}  // namespace kx::stream::testing
