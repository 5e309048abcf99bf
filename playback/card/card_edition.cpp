// The memory-card edition's answers to the shared file layer.
#include "playback/card/card_edition.h"

#include "playback/card/card_header.h"
#include "playback/card/card_refresh.h"
#include "playback/card/circular_reader.h"

namespace kx::pb::card {
namespace {

// A card recording is open (its card state belongs to it, not to an earlier file).
bool CardOpen(const OpenFileState& state, const CardFileState& card) {
  return card.cardHeader && IsCardFile(state);
}

}  // namespace

bool CardEdition::ownsFile(std::span<const std::uint8_t> firstBytes) const {
  return firstBytes.size() >= 8 && (firstBytes[6] | (firstBytes[7] << 8)) == kCardHeaderSize;
}

std::optional<int> CardEdition::OpenOwnFile(OpenFileState& state) {
  return OpenCardFile(state, card_, searchCancelled);
}

bool CardEdition::acceptsZeroSlope(const OpenFileState& state) const {
  return CardOpen(state, card_) && card_.markerChannel;
}

std::optional<int> CardEdition::SetEndOfData(OpenFileState& state, std::uint64_t fileSize) {
  if (!CardOpen(state, card_)) return std::nullopt;
  return SetCardEndOfData(state, card_, fileSize);
}

unsigned CardEdition::displayChannels(const OpenFileState& state) const {
  return CardOpen(state, card_) ? card_.displayChannels : state.N;
}

std::optional<std::int64_t> CardEdition::ReadBlock(OpenFileState& state, std::int64_t start, std::uint8_t* out,
                                                   std::size_t size) {
  if (!CardOpen(state, card_) || RecordingState(state) != kCardCircularComplete) return std::nullopt;
  return ReadCircularBlock(state, start, out, size);
}

std::optional<int> CardEdition::RefreshFile(OpenFileState& state) {
  if (!CardOpen(state, card_)) return std::nullopt;
  return RefreshCardFile(state, card_);
}

bool CardEdition::wrapsLongOperations(const OpenFileState& state) const {
  return CardOpen(state, card_) && RecordingState(state) == kCardWrapping;
}

bool CardEdition::marksFromImage(const OpenFileState& state) const {
  return CardOpen(state, card_) && card_.eventSearchMode == kMarksSearched;
}

std::uint64_t CardEdition::physicalOffset(const OpenFileState& state, std::uint64_t logical) const {
  return CardOpen(state, card_) ? MapCircularOffset(state, logical) : logical;
}

bool CardEdition::stillBeingWritten(const OpenFileState& state) const {
  const std::uint8_t rs = IsCardFile(state) ? RecordingState(state) : 0;
  return state.dataBytes() == 0 || rs == kCardGrowing || rs == kCardWrapping;
}

}  // namespace kx::pb::card
