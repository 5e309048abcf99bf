// The memory-card edition's answers to the shared file layer.
#include "playback/card/card_edition.h"


#include "playback/card/card_copy.h"
#include "playback/card/card_header.h"
#include "playback/card/card_refresh.h"
#include "playback/card/card_time.h"
#include "playback/card/circular_reader.h"
#include "playback/card/event_search.h"
#include "playback/file/side_files.h"
#include "ui/window/string_table.h"

namespace kx::pb::card {
namespace {

// A card recording is open (its card state belongs to it, not to an earlier file).
bool CardOpen(const OpenFileState& state, const CardFileState& card) {
  // The header size alone is not enough: cardHeader is set by OpenCardFile, and other files leave
  // the edition's answers at their defaults.
  return card.cardHeader && IsCardFile(state);
}

}  // namespace

bool CardEdition::ownsFile(std::span<const std::uint8_t> firstBytes) const {
  // The header size is the little-endian word at offset 6, so 1536 is stored as the bytes 0x00,
  // 0x06. Fewer than 8 bytes cannot show it and are not claimed.
  return firstBytes.size() >= 8 && (firstBytes[6] | (firstBytes[7] << 8)) == kCardHeaderSize;
}

std::optional<int> CardEdition::OpenOwnFile(OpenFileState& state) {
  return OpenCardFile(state, card_, watchSearch);
}

bool CardEdition::acceptsZeroSlope(const OpenFileState& state) const {
  return CardOpen(state, card_) && card_.markerChannel;
}

std::optional<int> CardEdition::SetEndOfData(OpenFileState& state, std::uint64_t fileSize) {
  // An empty result means the edition has no answer of its own for this file; it is not an error.
  // The other optional results here work the same way.
  if (!CardOpen(state, card_)) return std::nullopt;
  return SetCardEndOfData(state, card_, fileSize);
}

unsigned CardEdition::displayChannels(const OpenFileState& state) const {
  return CardOpen(state, card_) ? card_.displayChannels : state.N;
}

std::optional<std::int64_t> CardEdition::ReadBlock(OpenFileState& state, std::int64_t start, std::uint8_t* out,
                                                   std::size_t size) {
  // Only a ring that is complete is read through the circular mapping here; a growing or still
  // wrapping recording gets no answer.
  if (!CardOpen(state, card_) || RecordingState(state) != kCardCircularComplete) return std::nullopt;
  return ReadCircularBlock(state, start, out, size);
}

std::optional<int> CardEdition::RefreshFile(OpenFileState& state) {
  if (!CardOpen(state, card_)) return std::nullopt;
  // The refresh reports through these counters in card_, so they are copied first and compared
  // afterwards. The callbacks run once the refresh is done and see the new state; a change of
  // order is told before rewritten scans.
  const std::uint32_t orderChanges = card_.orderChanges, ringRewrites = card_.ringRewrites;
  const int result = RefreshCardFile(state, card_);
  if (card_.orderChanges != orderChanges && onStoredOrderChanged) onStoredOrderChanged();
  if (card_.ringRewrites != ringRewrites && onScansWrittenOver) onScansWrittenOver();
  return result;
}

bool CardEdition::wrapsLongOperations(const OpenFileState& state) const {
  return CardOpen(state, card_) && RecordingState(state) == kCardWrapping;
}

bool CardEdition::marksFromImage(const OpenFileState& state) const {
  return CardOpen(state, card_) && card_.eventSearchMode == kMarksSearched;
}

void CardEdition::MarksEdited(OpenFileState& state) {
  // Marks that come from the trailer do not depend on the samples, so an edit leaves nothing to
  // search again.
  if (!CardOpen(state, card_) || card_.eventSearchMode == kMarksFromTrailer) return;
  if (card_.eventSearchMode == kMarksInSamplesSaved) {
    // The trailer holds the marks an earlier save found in the samples. Without a comment among
    // them the samples are all they came from: found there again, they go into the trailer at
    // the next save in place of the ones written before.
    if (LoadEventMarks(state) != 0) return;
    // With 1000 scans the bound is -1000: an entry of -1000 or below counts as a comment and
    // leaves the mode as it is, while -999 does not.
    const auto bound = -static_cast<std::int64_t>(state.totalScans());
    for (const EventMarkEntry e : state.markImage)
      if (e <= bound) return;
    // From here on marksFromImage answers true, and a later edit skips this branch and goes
    // straight to a new search.
    card_.eventSearchMode = kMarksSearched;
    card_.trailerMarksEdited = true;
  } else if (!state.markImageLoaded) {
    return;  // the next use searches them
  }
  // The search resumes where its progress says it stopped. An edit may lie before that point, so
  // the progress is cleared and the samples are read from the start.
  card_.searched = {};
  SearchCardMarks(state, card_);
  // Moved on after the search, so that an index made under the earlier generation can be told from
  // one made with the new marks.
  ++state.indexGeneration;
}

std::int16_t CardEdition::CopyWord(const OpenFileState& state, unsigned channel, std::int16_t word) const {
  // A channel past the table keeps its word unscaled, in line with the factor 1.0 that
  // FullScaleFactor gives for it.
  if (!CardOpen(state, card_) || channel >= card_.countRange.size()) return word;
  return RescaleCardWord(word, card_.countRange[channel]);
}

// False for every open card recording, also for one still growing that has not wrapped.
bool CardEdition::storedInReadingOrder(const OpenFileState& state) const { return !CardOpen(state, card_); }

ChannelRecord CardEdition::CopyRecord(const OpenFileState& state, unsigned channel) const {
  if (!CardOpen(state, card_)) return state.record(channel);
  // 0x8000 leaves the slope alone, but the record still passes the limits of the scaling: a
  // display scale below 1.0 is raised to 1.0.
  const std::uint16_t range = channel < card_.countRange.size() ? card_.countRange[channel] : std::uint16_t{0x8000};
  return ScaledChannelRecord(state.record(channel), range);
}

void CardEdition::AdjustCopyHeader(const OpenFileState& state, std::vector<std::uint8_t>& image) const {
  // The image must hold at least 66 bytes, since byte 65 is changed directly. Offset 6 is the
  // field by which ownsFile tells a card header.
  if (!CardOpen(state, card_)) return;
  // An ordinary header of the card's records: its own size, no recording state, the packed bit
  // as the source has it.
  storeLe<std::uint16_t>(image, 6, static_cast<std::uint16_t>(DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * state.R + 2));
  image[65] &= static_cast<std::uint8_t>(~kCardStateMask);
  const std::uint16_t flags = loadLe<std::uint16_t>(image, 100).value_or(0);
  // The packed bit is only added: one already set in the image stays, even when the source does
  // not have it.
  storeLe<std::uint16_t>(image, 100, static_cast<std::uint16_t>(flags | (state.fileFlags() & kFilePacked)));
}

std::optional<std::string> CardEdition::ChannelOutputName(const OpenFileState& state, const std::string& path,
                                                          unsigned outputIndex) const {
  if (!CardOpen(state, card_)) return std::nullopt;
  return CardChannelOutputName(path, outputIndex);
}

std::optional<std::pair<std::string, std::string>> CardEdition::InputFilter(const std::string& extension) const {
  // Depends on the extension alone, not on the file that is open.
  const auto own = CardInputFilter(extension);
  if (!own) return std::nullopt;
  return std::make_pair(own->description, own->pattern);
}

std::optional<std::uint64_t> CardEdition::SampleTime(OpenFileState& state, TimePositions& positions,
                                                     std::int64_t sampleOffset) const {
  if (!CardOpen(state, card_)) return std::nullopt;
  // Card times are whole seconds; the shift puts them in the upper half of the shared layer's
  // time, with a fraction of 0.
  return static_cast<std::uint64_t>(card::SampleToTime(state, positions, sampleOffset)) << 32;
}

std::optional<std::uint64_t> CardEdition::SampleTimeAfter(OpenFileState& state, TimePositions& positions,
                                                          std::int64_t sampleOffset, std::int64_t scans) const {
  if (!CardOpen(state, card_)) return std::nullopt;
  return static_cast<std::uint64_t>(card::SampleTimeAfter(state, positions, sampleOffset, scans)) << 32;
}

std::int64_t CardEdition::ScansAfterStart(const OpenFileState& state, std::int64_t scan) const {
  // In a ring of 1000 scans with the write position at 300, scan 299 stays 299, while 300 becomes
  // -700 and 999 becomes -1: the older part counts backwards from the start time.
  if (!wrapsLongOperations(state) || scan < static_cast<std::int64_t>(WritePosition(state))) return scan;
  return scan - static_cast<std::int64_t>(state.totalScans());
}

std::string CardEdition::DataFilePattern() const { return kCardDataPattern; }

int SearchCardMarks(OpenFileState& state, CardFileState& card, const std::function<bool()>& cancelled) {
  const bool wrapping = IsCardFile(state) && RecordingState(state) == kCardWrapping;
  // -1 tells the search that there is no write position to heed, as in every state but a wrapping
  // ring.
  const std::int64_t ringWrite = wrapping ? std::int64_t{WritePosition(state)} : -1;
  // The stop time is judged by the stored value, because the repair may since have put a
  // calculated one into the image. The progress in card.searched is handed over so that a later
  // call can go on from it.
  return SearchEventMarks(state, card.markerChannel, StatesStopTime(card.storedStop), cancelled, card.searched, ringWrite);
}

void RegisterCardFileDialogTexts() { ui::RegisterStrings({{465, kCardDataFilter}}); }

std::uint64_t CardEdition::physicalOffset(const OpenFileState& state, std::uint64_t logical) const {
  // Card offsets go through the ring mapping; in other files the logical offset is already the
  // physical one.
  return CardOpen(state, card_) ? MapCircularOffset(state, logical) : logical;
}

bool CardEdition::stillBeingWritten(const OpenFileState& state) const {
  // In an ordinary file these bits of byte 65 are display options, so they are read as a recording
  // state only under a card header.
  const std::uint8_t rs = IsCardFile(state) ? RecordingState(state) : 0;
  // An older header has no data-byte count (its image holds none): nothing writes it any more.
  if (!state.newHeader) return false;
  return state.dataBytes() == 0 || rs == kCardGrowing || rs == kCardWrapping;
}

double CardEdition::FullScaleFactor(const OpenFileState& state, unsigned channel) const {
  if (!CardOpen(state, card_) || channel >= card_.countRange.size()) return 1.0;
  // A range of 0x4000 gives 0.5: the channel reaches full scale at half the ordinary count.
  return card_.countRange[channel] / 32768.0;
}

std::uint8_t CardEdition::keptDisplayBits65(const OpenFileState& state) const {
  // The mask names the bits of byte 65 that must survive when display options are stored; clearing
  // them would change the recording state.
  return CardOpen(state, card_) ? kCardStateMask : 0;
}

}  // namespace kx::pb::card
