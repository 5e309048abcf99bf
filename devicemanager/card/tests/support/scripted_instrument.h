// An instrument answering from a script: each command's replies are used up in order and the
// last one then repeats; "e" + address and "m0" serve the blocks of a card image (a block
// listed as unreadable is answered short). Every command
// sent is recorded, and the device function's messages and questions are collected (questions
// are answered from `answers`, Yes when it runs out).
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devicemanager/command_exchange.h"

namespace kx::dm::test {

struct ScriptedInstrument {
  std::map<std::string, std::deque<std::string>> replies;
  std::vector<std::uint8_t> image;
  std::uint32_t cardAddress = 0;
  std::set<std::uint32_t> unreadable;  // blocks answered short
  std::vector<InstrumentCommand> sent;
  std::map<std::string, int> asked;
  std::vector<std::string> messages;   // "caption|text" when a caption is given
  std::deque<bool> answers;
  std::vector<std::string> questions;

  std::string exchange(const std::string& command, int mode) {
    sent.push_back({command, mode});
    ++asked[command];
    if (command.size() == 9 && command[0] == 'e') {
      cardAddress = static_cast<std::uint32_t>(std::stoul(command.substr(1), nullptr, 16));
      return "";
    }
    if (command == "m0") {
      if (unreadable.count(cardAddress)) return "0";
      std::string block(513, '\0');
      block[0] = '0';
      for (std::size_t i = 0; i < 512; ++i)
        if (cardAddress + i < image.size()) block[1 + i] = static_cast<char>(image[cardAddress + i]);
      cardAddress += 512;
      return block;
    }
    auto& queue = replies[command];
    if (queue.empty()) return "";
    const std::string reply = queue.front();
    if (queue.size() > 1) queue.pop_front();
    return reply;
  }
  CommandExchange exchanger() {
    return [this](const std::string& c, int m) { return exchange(c, m); };
  }
  void message(const std::string& text, const std::string& caption = "") {
    messages.push_back(caption.empty() ? text : caption + "|" + text);
  }
  bool ask(const std::string& text, const std::string& caption = "") {
    questions.push_back(caption.empty() ? text : caption + "|" + text);
    if (answers.empty()) return true;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  std::vector<std::string> commandTexts() const {
    std::vector<std::string> texts;
    for (const auto& c : sent) texts.push_back(c.text);
    return texts;
  }
};

}  // namespace kx::dm::test
