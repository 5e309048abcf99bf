// Card queries asked until their reply is usable.
#include "devicemanager/card/card_queries.h"

#include "devicemanager/globals/number_text.h"

namespace kx::dm {

// Splits replies into fields and repeats a command until those fields pass the caller's test.
// AskFields does the asking; the presence and status queries give it a command and a test that
// also proves the numbers parse, which is what lets their values be dereferenced afterwards
// without a check.
std::vector<std::string> ReplyFields(std::string_view reply) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (at < reply.size()) {
    const std::size_t start = reply.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(reply.find(' ', start), reply.size());
    fields.emplace_back(reply.substr(start, end - start));
    at = end;
  }
  return fields;
}

std::optional<std::vector<std::string>> AskFields(
    const CommandExchange& exchange, const std::string& command, int mode,
    const std::function<bool(const std::vector<std::string>&)>& good, const char* emptyReply) {
  for (int tries = 0; tries < kQueryTries; ++tries) {
    const std::string reply = exchange(command, mode);
    // Tested before good, so the substitute fields are returned unjudged. Without emptyReply an
    // empty reply reaches good as an empty list and, if refused, uses up a try.
    if (reply.empty() && emptyReply) return ReplyFields(emptyReply);
    std::vector<std::string> fields = ReplyFields(reply);
    if (good(fields)) return fields;
  }
  return std::nullopt;
}

std::optional<std::int32_t> AskCardPresence(const CommandExchange& exchange) {
  const auto fields =
      AskFields(exchange, "Z5", 0, [](const auto& f) { return f.size() == 1 && ParseInteger(f[0]).has_value(); });
  if (!fields) return std::nullopt;
  return *ParseInteger((*fields)[0]);
}

std::optional<std::vector<std::string>> AskCardStatus(const CommandExchange& exchange) {
  return AskFields(exchange, "Z0", 0, [](const auto& f) {
    return f.size() >= 6 && ParseInteger(f[0]).has_value() && ParseInteger(f[1]).has_value();
  });
}

// Needs fields that AskCardStatus accepted: an empty list or a first field that is no number has
// no value to take here.
std::int32_t CardSpace(const std::vector<std::string>& statusFields) { return *ParseInteger(statusFields[0]); }

}  // namespace kx::dm
