// The settings tree. HKEY_CURRENT_USER keys are folders under ConfigFolder()/settings/ (names
// matched without regard to case), each with its values in "values.ini" (section [values], one
// line per value: "@name=s:text" or "@name=d:number"; "@" alone is the key's default value).
// HKEY_LOCAL_MACHINE is a read-only tree built on each open from the USB serial devices, in the
// shape the system's USB serial drivers give it:
//   SYSTEM\CurrentControlSet\Services\<service>\Enum        Count, "0", "1", ... (instance paths)
//   SYSTEM\CurrentControlSet\Enum\<instance>                 FriendlyName
//   SYSTEM\CurrentControlSet\Enum\<instance>\Device Parameters   PortName ("COMn")
#include "platform/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/last_error.h"

namespace plat {
namespace {

// Keeps a tree of named string and number values behind one key type with two kinds of storage.
// Open starts at a root and hands the path to subkey, which walks it part by part, either through
// folders on disk or through an in-memory tree built from the USB serial devices. Reads and writes
// then go through Impl, which picks the storage by root and keeps the text encoding of user values
// in one place. A user key holds just a folder path and reads its file on each query, while
// machine keys opened from one another share one immutable tree.
struct Value {
  bool isDword = false;
  std::string text;
  DWORD number = 0;
};
Value textValue(std::string text) { return Value{false, std::move(text), 0}; }
Value dwordValue(DWORD number) { return Value{true, {}, number}; }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Empty parts are dropped, so "A\\B", "\A\B" and "A\B\" with doubled, leading or trailing
// separators all give A and B, and an empty path gives no parts. The parts come back even when *ok
// is false, so a caller that uses them as folder names must test it first.
std::vector<std::string> splitKeyPath(const std::string& path, bool* ok) {
  std::vector<std::string> parts;
  *ok = true;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    // Parts become folder names for user keys; these three forms would step out of the parent
    // folder or span several levels.
    if (part == "." || part == ".." || part.find('/') != std::string::npos) *ok = false;
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// ---- The read-only machine tree ---------------------------------------------------------------

struct Node {
  // The lower-case map key makes lookups ignore case, while the stored name keeps the spelling
  // that valueNames returns.
  std::map<std::string, std::pair<std::string, Value>> values;  // lower-case name -> (name, value)
  std::map<std::string, std::string> subkeys;                   // lower-case name -> name
};
using Tree = std::map<std::string, Node>;  // lower-case full path ("" is the root)

// Creates the nodes missing along the path and links each into its parent's subkeys, so that both
// lookup by full path and listing work. "A\B" gives the nodes "", "a" and "a\b". The returned
// reference stays valid while further nodes are added, because inserting into a std::map does not
// move its elements.
Node& nodeAt(Tree& tree, const std::string& path) {
  bool ok = true;
  std::string walked;
  tree[""];
  for (const std::string& part : splitKeyPath(path, &ok)) {
    const std::string parent = walked;
    walked += (walked.empty() ? "" : "\\") + lower(part);
    tree[parent].subkeys[lower(part)] = part;
    tree[walked];
  }
  return tree[walked];
}

void setValue(Node& node, const std::string& name, Value v) { node.values[lower(name)] = {name, std::move(v)}; }

std::shared_ptr<const Tree> buildMachineTree() {
  auto tree = std::make_shared<Tree>();
  std::map<std::string, std::vector<UsbSerialDevice>> byService;
  for (UsbSerialDevice& d : EnumerateUsbSerialDevices()) byService[d.service].push_back(std::move(d));
  // Both service keys are created even with no device attached; byService then yields an empty
  // list and Count is 0. Devices of another service are left out of the tree.
  for (const char* service : {"usbser", "FTSER2K"}) {
    Node& list = nodeAt(*tree, std::string("SYSTEM\\CurrentControlSet\\Services\\") + service + "\\Enum");
    const auto& found = byService[service];
    setValue(list, "Count", dwordValue(static_cast<DWORD>(found.size())));
    // Two devices give Count 2 and the values "0" and "1", each naming an instance path under Enum
    // where the device's own keys are placed.
    for (size_t i = 0; i < found.size(); ++i) {
      setValue(list, std::to_string(i), textValue(found[i].instancePath));
      const std::string instance = "SYSTEM\\CurrentControlSet\\Enum\\" + found[i].instancePath;
      setValue(nodeAt(*tree, instance), "FriendlyName", textValue(found[i].friendlyName + " (" + found[i].portName + ")"));
      setValue(nodeAt(*tree, instance + "\\Device Parameters"), "PortName", textValue(found[i].portName));
    }
  }
  return tree;
}

// ---- Values of a user key ---------------------------------------------------------------------

constexpr const char* kValuesSection = "values";

// Reads one value, or with a null key the list of key names in the section, each ended by a null
// character. A missing value reads as an empty string.
std::string readProfileValue(const std::string& file, const char* key) {
  std::string buf(256, '\0');
  for (;;) {
    const DWORD n = GetPrivateProfileString(kValuesSection, key, "", buf.data(), static_cast<DWORD>(buf.size()),
                                            file.c_str());
    // A count within two of the buffer size is treated as cut off, which covers the shorter limit
    // that applies to lists: with 256 bytes, 253 is accepted, while 254 retries with 1024. For a
    // list one more character is kept, so that the closing null is there for valueNames.
    if (n + 2 < buf.size()) return buf.substr(0, key ? n : n + 1);
    buf.resize(buf.size() * 4);
  }
}

// The two-letter prefix carries the type: "d:42" becomes the number 42, and "s:" alone is an empty
// string that exists. The empty text of a missing value matches neither prefix and gives nullopt.
std::optional<Value> decodeValue(const std::string& stored) {
  if (stored.rfind("s:", 0) == 0) return textValue(stored.substr(2));
  if (stored.rfind("d:", 0) == 0) return dwordValue(static_cast<DWORD>(std::strtoul(stored.c_str() + 2, nullptr, 10)));
  return std::nullopt;
}

}  // namespace

struct SettingsKey::Impl {
  SettingsRoot root;
  std::string folder;                // CurrentUser: the key's folder, ends in "/"
  std::shared_ptr<const Tree> tree;  // LocalMachine
  std::string treePath;              // LocalMachine: lower-case path

  std::string valuesFile() const { return folder + "values.ini"; }
  // Null when the tree has no such key; subkey uses this to refuse a missing path.
  const Node* node() const {
    const auto it = tree->find(treePath);
    return it == tree->end() ? nullptr : &it->second;
  }
  std::optional<Value> value(const std::string& name) const {
    if (root == SettingsRoot::LocalMachine) {
      const Node* n = node();
      // Without a node the iterator is only a placeholder; the next line tests n first, so it is
      // not compared.
      const auto it = n ? n->values.find(lower(name)) : decltype(n->values.end()){};
      if (!n || it == n->values.end()) return std::nullopt;
      return it->second.second;
    }
    // The same "@" prefix is used by store and stripped by valueNames. It gives the default value,
    // whose name is empty, a key that is not empty.
    const std::string key = "@" + name;
    const std::string stored = readProfileValue(valuesFile(), key.c_str());
    return decodeValue(stored);
  }
  bool store(const std::string& name, const std::string& encoded) {
    if (root == SettingsRoot::LocalMachine) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    const std::string key = "@" + name;
    // A null text removes the line. An empty string value does not end up here as a deletion,
    // because setString encodes it as "s:".
    return WritePrivateProfileString(kValuesSection, key.c_str(), encoded.empty() ? nullptr : encoded.c_str(),
                                     valuesFile().c_str()) != FALSE;
  }
};

SettingsKey SettingsKey::Open(SettingsRoot root, const std::string& path, bool create) {
  auto impl = std::make_shared<Impl>();
  impl->root = root;
  if (root == SettingsRoot::LocalMachine) {
    // The tree is a snapshot: keys reached from this one keep seeing the same devices, and a fresh
    // Open is needed to notice a change.
    impl->tree = buildMachineTree();
    impl->treePath = "";
    return SettingsKey(impl).subkey(path, false);
  }
  impl->folder = ConfigFolder() + "settings/";
  // The root folder is made even when create is false, so only the keys below it can be missing.
  if (!CreateFolders(impl->folder, 0700)) return SettingsKey();
  return SettingsKey(impl).subkey(path, create);
}

SettingsKey SettingsKey::subkey(const std::string& path, bool create) const {
  if (!impl_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return SettingsKey();
  }
  bool ok = true;
  const std::vector<std::string> parts = splitKeyPath(path, &ok);
  if (!ok) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SettingsKey();
  }
  // Works on a copy, so this key stays where it is; for a machine key the copy shares the tree. An
  // empty path returns another handle to the same key.
  auto next = std::make_shared<Impl>(*impl_);
  for (const std::string& part : parts) {
    if (next->root == SettingsRoot::LocalMachine) {
      next->treePath += (next->treePath.empty() ? "" : "\\") + lower(part);
      if (!next->node()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return SettingsKey();
      }
      continue;
    }
    std::string found = FindFileNoCase(next->folder, part);
    if (found.empty()) {
      if (!create) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return SettingsKey();
      }
      // A new key takes the caller's spelling; an existing folder keeps its own. Folders made for
      // earlier parts stay if a later part fails.
      found = next->folder + part;
      if (!CreateFolders(found, 0700)) return SettingsKey();
    } else if (!(GetFileAttributes(found) & FILE_ATTRIBUTE_DIRECTORY)) {
      // A plain file of that name, such as the "values.ini" beside the subkeys, is not a key and
      // cannot be opened as one, even with create.
      SetLastError(ERROR_FILE_NOT_FOUND);
      return SettingsKey();
    }
    next->folder = found + "/";
  }
  return SettingsKey(next);
}

std::vector<std::string> SettingsKey::subkeyNames() const {
  std::vector<std::string> names;
  if (!impl_) return names;
  if (impl_->root == SettingsRoot::LocalMachine) {
    if (const Node* n = impl_->node())
      for (const auto& [key, name] : n->subkeys) names.push_back(name);
    return names;
  }
  for (const FoundFile& f : FindFiles(impl_->folder + "*"))
    if (f.isDirectory) names.push_back(f.name);
  return names;
}

std::vector<std::string> SettingsKey::valueNames() const {
  std::vector<std::string> names;
  if (!impl_) return names;
  if (impl_->root == SettingsRoot::LocalMachine) {
    if (const Node* n = impl_->node())
      for (const auto& [key, entry] : n->values) names.push_back(entry.first);
    return names;
  }
  const std::string list = readProfileValue(impl_->valuesFile(), nullptr);
  // The list is names ended by nulls, closed by an empty one: "@Port", "@" and the end give "Port"
  // and "". The search relies on a null after each name; with npos, end + 1 would wrap to 0 and
  // the scan would start over.
  for (size_t start = 0; start < list.size() && list[start];) {
    const size_t end = list.find('\0', start);
    const std::string key = list.substr(start, end - start);
    if (key.size() >= 1 && key[0] == '@') names.push_back(key.substr(1));
    start = end + 1;
  }
  return names;
}

std::optional<std::string> SettingsKey::queryString(const std::string& name) const {
  const auto v = impl_ ? impl_->value(name) : std::nullopt;
  if (!v) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return v->isDword ? std::to_string(v->number) : v->text;
}

std::optional<DWORD> SettingsKey::queryDword(const std::string& name) const {
  const auto v = impl_ ? impl_->value(name) : std::nullopt;
  // Text is not converted: a string value "42" fails with ERROR_INVALID_PARAMETER, which lets a
  // caller tell a wrong type from a missing value.
  if (!v || !v->isDword) {
    SetLastError(v ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return v->number;
}

bool SettingsKey::setString(const std::string& name, const std::string& value) {
  // An invalid key returns false here without setting the last error, as in setDword and
  // deleteValue.
  return impl_ && impl_->store(name, "s:" + value);
}

bool SettingsKey::setDword(const std::string& name, DWORD value) {
  return impl_ && impl_->store(name, "d:" + std::to_string(value));
}

// The empty encoding is the signal for store to remove the line.
bool SettingsKey::deleteValue(const std::string& name) { return impl_ && impl_->store(name, ""); }

}  // namespace plat
