// Names of the kernel objects of a driver instance, and the instance code they end in.
//
// Every shared mapping, semaphore and mutex of an instance is named by a base name followed by
// the instance's three-character code: the three characters after "KX" in the driver library's
// file name ("107" for KX107NT.DLL), so kxDskBuf107, KXCommSem1107, CirchdMutex107.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx {

// File mappings.
inline constexpr std::string_view kDiskBufferName = "kxDskBuf";
inline constexpr std::string_view kScreenBufferName = "kxScrnBuf";
inline constexpr std::string_view kInputBufferName = "kxInpBuf";
inline constexpr std::string_view kOutputBufferName = "kxOutBuf";

// Semaphores (count 0, maximum 1).
inline constexpr std::string_view kKivrelSemName = "KivrelSem";
inline constexpr std::string_view kCmprSem1Name = "KXCmprSem1";
inline constexpr std::string_view kCmprSem2Name = "KXCmprSem2";
inline constexpr std::string_view kCommSem1Name = "KXCommSem1";
inline constexpr std::string_view kCommSem2Name = "KXCommSem2";
inline constexpr std::string_view kDevSem1Name = "KXDevSem1";
inline constexpr std::string_view kDevSem2Name = "KXDevSem2";

// Mutexes.
inline constexpr std::string_view kKivrelMutexName = "KivrelMutex";
inline constexpr std::string_view kCirchdMutexName = "CirchdMutex";

// The instance code: three ASCII letters or digits.
class InstanceCode {
 public:
  // Nothing unless `code` is exactly three ASCII letters or digits.
  static std::optional<InstanceCode> fromText(std::string_view code);
  // Characters 2 to 4 of a driver library's file name (no folder): "KX107NT.DLL" -> "107".
  static std::optional<InstanceCode> fromModuleFileName(std::string_view fileName);

  std::string_view text() const { return {chars_, 3}; }
  friend bool operator==(const InstanceCode&, const InstanceCode&) = default;

 private:
  char chars_[3] = {};
};

// `base` followed by the instance code: objectName("kxDskBuf", code 107) == "kxDskBuf107".
std::string objectName(std::string_view base, const InstanceCode& code);

}  // namespace kx
