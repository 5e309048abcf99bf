// CardEdition: the memory-card edition's answers to the shared file layer (FileEdition). It reads
// ordinary data files as the playback program does, and its own card recordings (.KVD, a 1536-byte
// header, common/card_recording.h) that may still be growing or may wrap around in a ring: no side
// files and no packed files, the end of the data by the recording state, logical order through the
// circular mapping, the refresh that follows the header's progress, and the marks held in the
// samples. CardFileState is what the edition keeps about the open file beside OpenFileState.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/card_recording.h"
#include "playback/card/event_search.h"
#include "playback/file/open_file_state.h"

namespace kx::pb::card {

// eventSearchMode: where the event marks of the open file come from.
inline constexpr int kMarksFromTrailer = 0;       // the trailer, if any
inline constexpr int kMarksSearched = 1;          // held in the samples, found by the search
inline constexpr int kMarksInSamplesSaved = -1;   // held in the samples, the trailer has them too

struct CardFileState {
  bool cardHeader = false;
  bool markerChannel = false;  // the last of the N channels is the event-marker channel
  // Full-scale sample count per channel position, and 0x8000 after the last channel.
  std::array<std::uint16_t, kCardChannelRecords + 1> countRange{};
  unsigned displayChannels = 0;  // N, or N - 1 with the event-marker channel
  int eventSearchMode = kMarksFromTrailer;
  std::uint8_t lastRecordingState = 0;  // the state seen at open or by the last alarm
  // The stop time as the header on disk holds it (0 unknown, 0xFFFF0000.. a negative count of
  // recording lengths), before the repair gave the image one.
  std::uint32_t storedStop = 0;
  // The write position as the header on disk holds it, before it was kept inside the scans the
  // file holds (or, in a ring without a length, set to 0 to read it in its stored order).
  std::uint32_t storedWritePosition = 0;
  SearchProgress searched;  // how far the search of the marks in the samples has read
  // The trailer holds marks an earlier save found, and mark edits have since changed the samples:
  // the marks found again replace them at the next save.
  bool trailerMarksEdited = false;
  // How many times a refresh found the recording completed as a ring since the open: its data
  // then read from the oldest scan on, no longer in the order they are stored.
  std::uint32_t orderChanges = 0;
  // How many times a refresh found a ring still wrapping written on round since the open: scans
  // read before may have been written over.
  std::uint32_t ringRewrites = 0;
};

class CardEdition : public FileEdition {
 public:
  bool readsPackedFiles() const override { return false; }
  bool usesSideFiles() const override { return false; }
  bool ownsFile(std::span<const std::uint8_t> firstBytes) const override;
  std::optional<int> OpenOwnFile(OpenFileState& state) override;
  bool acceptsZeroSlope(const OpenFileState& state) const override;
  std::optional<int> SetEndOfData(OpenFileState& state, std::uint64_t fileSize) override;
  unsigned displayChannels(const OpenFileState& state) const override;
  std::optional<std::int64_t> ReadBlock(OpenFileState& state, std::int64_t start, std::uint8_t* out,
                                        std::size_t size) override;
  std::optional<int> RefreshFile(OpenFileState& state) override;
  bool wrapsLongOperations(const OpenFileState& state) const override;
  bool marksFromImage(const OpenFileState& state) const override;
  void MarksEdited(OpenFileState& state) override;
  std::int16_t CopyWord(const OpenFileState& state, unsigned channel, std::int16_t word) const override;
  bool storedInReadingOrder(const OpenFileState& state) const override;
  ChannelRecord CopyRecord(const OpenFileState& state, unsigned channel) const override;
  void AdjustCopyHeader(const OpenFileState& state, std::vector<std::uint8_t>& image) const override;
  std::optional<std::string> ChannelOutputName(const OpenFileState& state, const std::string& path,
                                               unsigned outputIndex) const override;
  std::optional<std::pair<std::string, std::string>> InputFilter(const std::string& extension) const override;
  std::string DataFilePattern() const override;
  std::optional<std::uint64_t> SampleTime(OpenFileState& state, TimePositions& positions,
                                          std::int64_t sampleOffset) const override;
  std::optional<std::uint64_t> SampleTimeAfter(OpenFileState& state, TimePositions& positions, std::int64_t sampleOffset,
                                               std::int64_t scans) const override;
  // A ring still wrapping has its older part, from the write position on, before its start time.
  std::int64_t ScansAfterStart(const OpenFileState& state, std::int64_t scan) const override;
  bool wholeSecondClock() const override { return true; }
  std::uint64_t physicalOffset(const OpenFileState& state, std::uint64_t logical) const override;
  // A length that is not final yet, or an instrument that still adds scans or writes round its ring.
  bool stillBeingWritten(const OpenFileState& state) const override;
  // A card channel's counts span its count range R of the ordinary 32768: R / 32768.
  double FullScaleFactor(const OpenFileState& state, unsigned channel) const override;
  // A card recording's state (byte 65 bits 6-7) is no display option.
  std::uint8_t keptDisplayBits65(const OpenFileState& state) const override;

  CardFileState& card() { return card_; }
  const CardFileState& card() const { return card_; }
  // Made (over the open's owner window) when the marks held in the samples are searched at open,
  // dropped when the search ends: the program's search box, whose Cancel ends the search and the
  // open. Without it the search runs unseen.
  std::function<std::unique_ptr<MarkSearchWatch>(ui::HWND owner)> watchSearch;
  // Told after a refresh that found the recording completed as a ring (read in a new order from
  // now on), whichever command or message refreshed it: what was read or placed by the stored
  // order is to follow.
  std::function<void()> onStoredOrderChanged;
  // Told after a refresh that found a ring still wrapping written on round (its write position or
  // start time moved), whichever command or message refreshed it: what is shown of the scans
  // written over is to be read again.
  std::function<void()> onScansWrittenOver;

 private:
  CardFileState card_;
};

// SearchEventMarks over the open card recording, from where its last search left off.
int SearchCardMarks(OpenFileState& state, CardFileState& card, const std::function<bool()>& cancelled = {});

// Replaces the data-file filter's text (string 465) with the edition's, which names both data
// extensions; after the file dialogs' own texts are registered.
void RegisterCardFileDialogTexts();

// Header fields of the open file that the card rules read.
inline std::uint8_t RecordingState(const OpenFileState& state) { return state.image[65] & kCardStateMask; }
inline std::uint32_t WritePosition(const OpenFileState& state) {
  return state.field<std::uint16_t>(kCardWritePositionOffset) |
         (static_cast<std::uint32_t>(state.field<std::uint16_t>(kCardWritePositionOffset + 2)) << 16);
}
inline bool IsCardFile(const OpenFileState& state) { return state.headerSize() == kCardHeaderSize; }

}  // namespace kx::pb::card
