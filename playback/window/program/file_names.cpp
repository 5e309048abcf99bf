// Names and paths: separators, numbered names, channel extensions, the command line.
#include "playback/window/program/file_names.h"

#include <cctype>
#include <cstdlib>

namespace kx::pb {

// Index of the first character after the last separator. A colon counts too, so C:RUN1.KVR starts
// at 2; a path ending in a separator has an empty file part.
std::size_t FileNameStart(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\:");
  return at == std::string::npos ? 0 : at + 1;
}

// Keeps the closing separator, so a file name can be appended directly.
std::string FolderOf(const std::string& path) { return path.substr(0, FileNameStart(path)); }

std::string FilePartOf(const std::string& path) { return path.substr(FileNameStart(path)); }

// Raises the number at the end of the stem, carrying leftwards: RUN09.KVR becomes RUN10.KVR. It
// never adds a digit, so all nines, or no digit there, give false.
bool NextFileName(std::string& name) {
  const std::size_t start = FileNameStart(name);
  const std::size_t dot = name.find_last_of('.');
  // A dot in a folder name is not an extension, so the whole name is then searched.
  std::size_t end = dot == std::string::npos || dot < start ? name.size() : dot;
  while (end > start && std::isdigit(static_cast<unsigned char>(name[end - 1]))) {
    char& digit = name[end - 1];
    if (digit != '9') {
      ++digit;
      return true;
    }
    digit = '0';
    --end;
  }
  return false;
}

// Counts channels from 0: with letter K, channel 0 gives K01 and channel 99 gives 100.
std::string FormatChannelExtension(char extensionLetter, int channel) {
  const int n = channel + 1;
  const int k = n / 10;
  std::string text(3, ' ');
  text[0] = k < 10 ? extensionLetter : (k < 20 ? '1' : '2');
  text[1] = static_cast<char>('0' + k % 10);
  text[2] = static_cast<char>('0' + n % 10);
  return text;
}

namespace {

// Removes an option of `length` characters and what follows it up to and including one blank.
void Consume(std::string& text, std::size_t end) {
  // Only one blank goes; a second one would keep OptionAt from seeing the next option.
  if (end < text.size() && text[end] == ' ') ++end;
  text.erase(0, end);
}

std::size_t WordEnd(const std::string& text, std::size_t from) {
  const std::size_t blank = text.find(' ', from);
  return blank == std::string::npos ? text.size() : blank;
}

// The letter must be given as a capital, since the text is raised to match it.
bool OptionAt(const std::string& text, char letter) {
  return text.size() >= 2 && text[0] == '-' && std::toupper(static_cast<unsigned char>(text[1])) == letter;
}

}  // namespace

PlaybackCommandLine ParsePlaybackCommandLine(std::string text) {
  PlaybackCommandLine line;
  // "-N" counts only right after "-D": a number in front of the library is file-name text.
  if (OptionAt(text, 'D')) {
    std::size_t end = WordEnd(text, 2);
    line.driverLibrary = text.substr(2, end - 2);
    Consume(text, end);
    if (OptionAt(text, 'N')) {
      end = WordEnd(text, 2);
      // Text without a leading number gives device 0.
      line.deviceNumber = static_cast<int>(std::strtol(text.substr(2, end - 2).c_str(), nullptr, 10));
      Consume(text, end);
    }
  }
  // Must stand alone as a word, so a name such as -ALPHA.KVR stays a name.
  if (OptionAt(text, 'A') && (text.size() == 2 || text[2] == ' ')) {
    line.follow = true;
    Consume(text, 2);
  }
  if (!text.empty() && text.front() == '"') {
    text.erase(0, 1);
    // A closing quote is removed only if an opening one was.
    if (!text.empty() && text.back() == '"') text.pop_back();
  }
  line.name = text;
  return line;
}

std::string AutoRecordIniPath(const std::string& parameterFilePath) {
  return FolderOf(parameterFilePath) + "AUTORCRD.INI";
}

}  // namespace kx::pb
