// Instance codes and instance object names.
#include "common/object_names.h"

#include <algorithm>

namespace kx {
namespace {

bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::optional<InstanceCode> InstanceCode::fromText(std::string_view code) {
  // The code becomes part of shared-object names, so nothing but letters and digits may pass.
  if (code.size() != 3 || !std::all_of(code.begin(), code.end(), isAsciiAlnum)) {
    return std::nullopt;
  }
  InstanceCode result;
  std::copy(code.begin(), code.end(), result.chars_);
  return result;
}

std::optional<InstanceCode> InstanceCode::fromModuleFileName(std::string_view fileName) {
  if (fileName.size() < 5) return std::nullopt;
  return fromText(fileName.substr(2, 3));
}

std::string objectName(std::string_view base, const InstanceCode& code) {
  std::string name;
  name.reserve(base.size() + 3);
  name.append(base);
  name.append(code.text());
  return name;
}

}  // namespace kx
