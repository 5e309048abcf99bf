#include "playback/dac/board_command.h"

#include <gtest/gtest.h>

namespace kx::pb::dac {
namespace {

TEST(WriteBoardCommand, ReachesTheBoardAtPlainAndRemappedPorts) {
  for (const std::uint8_t busFlag : {1, 0}) {
    SCOPED_TRACE(busFlag);
    dacout::StandinBoard board(0x300, busFlag == 0);
    DacBoard dac(board, 0x300, busFlag);
    const BoardAnswer answer = dac.WriteBoardCommand(dacout::kBoardStart, 0x1234);
    ASSERT_TRUE(answer.word);
    EXPECT_EQ(*answer.word, 0x1234);
    EXPECT_TRUE(board.outputOn());
    ASSERT_TRUE(dac.SetRate(0.01));
    EXPECT_EQ(board.divisor(), 12500);
    EXPECT_EQ(board.prescaler(), 0);
  }
}

TEST(WriteBoardCommand, ABoardThatNeverFinishesIsATimeOut) {
  dacout::StandinBoard board(0x300, false);
  board.busyReads = ~0u;
  DacBoard dac(board, 0x300, 1);
  const BoardAnswer answer = dac.WriteBoardCommand(dacout::kBoardDivisor, 500);
  EXPECT_FALSE(answer.word);  // not the data port's stale word
  EXPECT_EQ(answer.error, BoardError::kTimeOut);
  EXPECT_FALSE(dac.SetRate(0.01));
  // The lock is free again: a board that recovers answers the next command.
  board.busyReads = 0;
  EXPECT_TRUE(dac.WriteBoardCommand(dacout::kBoardStop, 0).word);
}

TEST(WriteBoardCommand, WrongBusAddressesTimeOut) {
  dacout::StandinBoard board(0x300, true);  // the board sits at the remapped ports
  DacBoard dac(board, 0x300, 1);
  EXPECT_EQ(dac.WriteBoardCommand(dacout::kBoardStart, 0).error, BoardError::kTimeOut);
  EXPECT_FALSE(board.outputOn());
}

}  // namespace
}  // namespace kx::pb::dac
