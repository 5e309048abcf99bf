// The card queries several device functions share: a command asked until its reply has the
// fields the caller needs, at most three times (a fourth failure is never waited for).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devicemanager/command_exchange.h"
#include "devicemanager/devices/device_queries.h"

namespace kx::dm {

inline constexpr int kQueryTries = 3;
// "Error communicating with Device."
inline constexpr const char* kErrorCommunicating = kCommunicationError;

// A reply's blank-separated fields.
std::vector<std::string> ReplyFields(std::string_view reply);

// Asks `command` until `good` accepts the reply's fields; an empty reply stands for
// `emptyReply` when one is given (it then ends the asking).
std::optional<std::vector<std::string>> AskFields(
    const CommandExchange& exchange, const std::string& command, int mode,
    const std::function<bool(const std::vector<std::string>&)>& good, const char* emptyReply = nullptr);

// "Z5": the card presence value (0 = no card).
std::optional<std::int32_t> AskCardPresence(const CommandExchange& exchange);
// "Z0": the card status line of at least six fields, the first two numbers; S is field 1.
std::optional<std::vector<std::string>> AskCardStatus(const CommandExchange& exchange);
std::int32_t CardSpace(const std::vector<std::string>& statusFields);

}  // namespace kx::dm
