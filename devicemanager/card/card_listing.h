// The card's file list as the "Upload Data" window reads it when it opens: the instrument must
// have firmware 2.05 or later, a card, and a card formatted as it expects; then the boot block
// names the volume kind, whose directory gives the files (a volume of kind 0 or of an unknown
// kind lists none). The block at 0x200 is read last, as the instrument expects.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "devicemanager/card/card_directory.h"
#include "devicemanager/command_exchange.h"

namespace kx::dm {

struct CardListing {
  bool close = false;          // the window closes (a message has said why)
  bool releaseFirst = false;   // the port is closed or the connection dropped before that
  CardVolume volume;
  std::vector<CardFileEntry> files;
};

inline constexpr double kCardListRevision = 2.045;

// `message` shows a text in a box with an empty caption.
CardListing ReadCardListing(const CommandExchange& exchange, const std::function<void(const std::string&)>& message,
                            double firmwareRevision);

}  // namespace kx::dm
