// The card edition tests' surroundings: the playback file-layer test folder and host, the card
// edition and the open file state, and the open of a written card fixture.
#pragma once

#include <string>

#include "playback/card/card_edition.h"
#include "playback/card/tests/support/card_fixture.h"
#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::card::test {

class CardFileTest : public pb::test::PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    state.edition = &edition;
  }
  void TearDown() override {
    CloseFileLayer(state);
    PlaybackFileTest::TearDown();
  }
  // Writes `f` as `name` and opens it in the card edition: the open's result.
  int Open(const CardFixture& f, const std::string& name = "REC.KVD") {
    WriteCardFixture(name, f);
    return OpenFileLayer(state, name);
  }

  CardEdition edition;
  OpenFileState state;
};

}  // namespace kx::pb::card::test
