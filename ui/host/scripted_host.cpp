// The scripted test host.
#include "ui/host/scripted_host.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/input_state.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace ui {
namespace {

// Plays a test's script into a program through its message loop. scriptDialog and the answer
// methods fill queues; when a dialog appears, dialogShown turns its next script into actions bound
// to that window, and idle runs one action each time the loop has nothing left to do. Boxes, file
// and print dialogs are answered at once from their own queues, and what was shown is kept for the
// test to inspect. Scripts must be queued before their dialog opens: a missing script, a bad step
// or a wait that nothing will end throws ScriptError. The text helpers here trim and cut the
// steps.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Commas cannot be escaped, so no step can contain one. Steps are trimmed only at their ends and
// empty ones are dropped: " 101=a b, ,OK" gives "101=a b" and "OK".
std::vector<std::string> SplitSteps(const std::string& text) {
  std::vector<std::string> steps;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string step = Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!step.empty()) steps.push_back(step);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return steps;
}

struct KeyName {
  const char* name;
  UINT vk;
};
constexpr KeyName kKeyNames[] = {
    {"TAB", VK_TAB},   {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE},
    {"UP", VK_UP},     {"DOWN", VK_DOWN},     {"LEFT", VK_LEFT},    {"RIGHT", VK_RIGHT},
    {"SPACE", VK_SPACE}, {"F1", VK_F1},   {"HOME", VK_HOME},     {"END", VK_END},
    {"PGUP", VK_PRIOR}, {"PGDN", VK_NEXT},
};

UINT KeyByName(const std::string& name) {
  for (const auto& k : kKeyNames) {
    if (name == k.name) return k.vk;
  }
  throw ScriptError("unknown key in script: " + name);
}

int ParseId(const std::string& s, const std::string& step) {
  try {
    size_t used = 0;
    int v = std::stoi(s, &used);
    // The whole text must be a number: "12x" stops after 2 of 3 characters and falls through to
    // the error, as do the exceptions stoi throws for no digits or overflow.
    if (used == s.size()) return v;
  } catch (const std::exception&) {
  }
  throw ScriptError("bad control id in script step: " + step);
}

HWND RequireControl(HWND dialog, int id, const std::string& step) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) throw ScriptError("no control " + std::to_string(id) + " in dialog " + DialogTemplateName(dialog) + " (" + step + ")");
  return c;
}

}  // namespace

ScriptedHost::ScriptedHost() { SetHost(this); }

ScriptedHost::~ScriptedHost() { SetHost(nullptr); }

void ScriptedHost::scriptDialog(const std::string& script) {
  size_t colon = script.find(':');
  if (colon == std::string::npos) throw ScriptError("dialog script without a name: " + script);
  // Only the first colon separates the name, so "ABOUT:key:TAB,OK" gives ABOUT the steps "key:TAB"
  // and "OK". Scripts for one name queue up, one for each time the dialog is shown.
  scripts_[Trim(script.substr(0, colon))].push_back(SplitSteps(script.substr(colon + 1)));
}

void ScriptedHost::answerBox(int result) {
  // Stored as a function so that fixed and computed answers share one queue and keep their order.
  boxAnswers_.push_back([result](const MessageBoxRequest&) { return result; });
}

void ScriptedHost::answerBoxWith(std::function<int(const MessageBoxRequest&)> answer) {
  boxAnswers_.push_back(std::move(answer));
}

void ScriptedHost::answerFileDialog(const std::string& path, int filterIndex) {
  answerFileDialogWith([path, filterIndex](const FileDialogRequest& r) {
    FileDialogResult a;
    // An empty path stands for Cancel.
    a.ok = !path.empty();
    a.path = path;
    // 0 keeps the filter the dialog was opened with.
    a.filterIndex = filterIndex ? filterIndex : r.filterIndex;
    return a;
  });
}

void ScriptedHost::answerFileDialogWith(std::function<FileDialogResult(const FileDialogRequest&)> answer) {
  fileAnswers_.push_back([answer](const FileDialogRequest& r) { return std::optional<FileDialogResult>(answer(r)); });
}

void ScriptedHost::leaveFileDialogOpen() {
  // An empty optional makes showFileDialog skip `done`, so the request stays unanswered; this
  // differs from a result whose ok is false.
  fileAnswers_.push_back([](const FileDialogRequest&) { return std::optional<FileDialogResult>(); });
}

void ScriptedHost::answerPrintDialog(const std::string& deviceName, const PrinterMetrics& metrics, int copies) {
  PrintDialogResult a;
  a.ok = !deviceName.empty();
  a.deviceName = deviceName;
  a.metrics = metrics;
  a.copies = copies;
  printAnswers_.push_back(a);
}

// Dialog 0 ties the action to no window: idle may run it under any modal dialog or none.
void ScriptedHost::queueAction(std::function<void()> action) { actions_.push_back({0, std::move(action)}); }

namespace {

// Resolved when the input is posted, not when it is delivered; a focus change in between does not
// redirect it.
HWND InputTarget(HWND target) {
  if (target) return target;
  if (HWND f = GetFocus()) return f;
  return GetActiveWindow();
}

void PostInput(HWND target, UINT msg, WPARAM wParam, LPARAM lParam) {
  // With no target, no focus and no active window the input is dropped.
  if (target) PostMessage(target, msg, wParam, lParam);
}

}  // namespace

void ScriptedHost::keyDown(UINT vk, HWND target) { PostInput(InputTarget(target), WM_KEYDOWN, vk, 1); }

void ScriptedHost::keyUp(UINT vk, HWND target) {
  // Bits 30 and 31 mark a key that was down and is being released.
  PostInput(InputTarget(target), WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

void ScriptedHost::pressKey(UINT vk, HWND target) {
  keyDown(vk, target);
  keyUp(vk, target);
}

void ScriptedHost::typeChars(const std::string& text, HWND target) {
  // Without the cast, a character above 0x7F would be sign-extended where char is signed; 0xE9
  // must arrive as 233.
  for (char c : text) PostInput(InputTarget(target), WM_CHAR, static_cast<unsigned char>(c), 1);
}

void ScriptedHost::mouse(HWND target, UINT msg, int x, int y, WPARAM keys) {
  PostInput(target, msg, keys, MAKELPARAM(x, y));
}

void ScriptedHost::wheel(HWND target, int delta, int x, int y, WPARAM keys) {
  // The high word carries the signed delta in 16 bits, so -120 becomes 0xFF88; the key state goes
  // in the low word.
  PostInput(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<unsigned>(keys), static_cast<unsigned>(delta & 0xFFFF)),
            MAKELPARAM(x, y));
}

void ScriptedHost::idle(IdleWait& wait) {
  HWND modal = wait.modalWindow();
  // Takes the oldest action that is unbound or belongs to the current modal window. Steps of an
  // outer dialog therefore wait while an inner one is open.
  auto it = std::find_if(actions_.begin(), actions_.end(),
                         [&](const Action& a) { return a.dialog == 0 || a.dialog == modal; });
  if (it != actions_.end()) {
    Action a = std::move(*it);
    // Removed before it runs: a click may open a dialog whose own loop calls idle again and
    // changes this list.
    actions_.erase(it);
    a.run();
    // One action per call lets the program handle the resulting messages before the next step.
    return;
  }
  DWORD timeout = wait.timeoutMs();
  // No timer is due, no action fits and the scripted dialog is still open, so its script has run
  // out; throwing here replaces an endless wait.
  if (timeout == INFINITE_WAIT && modal && std::count(scriptedDialogs_.begin(), scriptedDialogs_.end(), modal) &&
      !IsDialogEnded(modal)) {
    throw ScriptError("dialog " + DialogTemplateName(modal) + " is still open after its script");
  }
  if (timeout != INFINITE_WAIT && autoAdvance_) {
    // The clock jumps instead of sleeping: a timer due in 50 ms moves it on by 50 and the loop
    // finds the timer due at once.
    now_ += timeout;
    return;
  }
  // Another thread or process may still post; wait a generous while for it.
  if (!wait.waitForPost(timeout == INFINITE_WAIT ? 10000 : std::min<DWORD>(timeout, 10000))) {
    if (timeout == INFINITE_WAIT) throw ScriptError("the message loop waits for input the script does not give");
  }
}

std::map<int, ControlValue> ScriptedHost::snapshot(HWND dialog) const {
  std::map<int, ControlValue> values;
  for (HWND c : GetChildren(dialog)) {
    ControlValue v;
    v.className = GetClassName(c);
    v.text = GetWindowText(c);
    v.enabled = IsWindowEnabled(c);
    switch (KindOfControl(c)) {
      case ControlKind::CheckBox:
      case ControlKind::RadioButton: v.check = static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)); break;
      case ControlKind::ListBox: v.selection = static_cast<int>(SendMessage(c, LB_GETCURSEL, 0, 0)); break;
      case ControlKind::ComboBox: v.selection = static_cast<int>(SendMessage(c, CB_GETCURSEL, 0, 0)); break;
      default: break;
    }
    // Keyed by control id, so of several controls sharing an id only the last one visited is kept.
    values[GetDlgCtrlID(c)] = v;
  }
  return values;
}

ShownDialog* ScriptedHost::recordOf(HWND dialog) {
  // Searched from the newest, so if a window handle occurs twice the later dialog is found.
  for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it) {
    if (it->hwnd == dialog) return &*it;
  }
  return nullptr;
}

void ScriptedHost::windowChanged(HWND hwnd) {
  ShownDialog* d = recordOf(hwnd);
  // The final values are read once the dialog is both ended and hidden; hiding alone, or ending
  // while still visible, is not enough.
  if (!d || IsWindowVisible(hwnd) || !IsDialogEnded(hwnd)) return;
  d->final = snapshot(hwnd);
  // DM_GETDEFID returns the id in the low word and a flag in the high word.
  d->defaultId = LOWORD(static_cast<uintptr_t>(SendMessage(hwnd, DM_GETDEFID, 0, 0)));
}

void ScriptedHost::dialogShown(HWND dialog, const std::string& templateName) {
  ShownDialog record;
  record.name = templateName;
  record.hwnd = dialog;
  record.initial = snapshot(dialog);
  // Recorded before the script is looked up, so a dialog that fails for want of a script still
  // appears in the list.
  dialogs_.push_back(record);
  auto it = scripts_.find(templateName);
  if (it == scripts_.end() || it->second.empty()) {
    throw ScriptError("dialog " + templateName + " shown without a script");
  }
  std::vector<std::string> steps = it->second.front();
  it->second.pop_front();
  // Lets idle tell a dialog whose script has run out from other modal windows.
  scriptedDialogs_.push_back(dialog);
  std::deque<Action> mine;
  for (const auto& step : steps) mine.push_back({dialog, [this, dialog, step] { runStep(dialog, step); }});
  // Placed ahead of everything queued, in script order, so the steps of a nested dialog come
  // before the rest of its opener's.
  actions_.insert(actions_.begin(), mine.begin(), mine.end());
}

// Step forms are tried in a fixed order: OK or Cancel, "key:", "expect ", '=', '#', and last a
// bare id to click. The order matters, since an expect step also contains '=' and typed text may
// contain '#'.
void ScriptedHost::runStep(HWND dialog, const std::string& step) {
  if (step == "OK" || step == "Cancel") {
    int id = step == "OK" ? IDOK : IDCANCEL;
    if (HWND b = GetDlgItem(dialog, id)) UserClick(b);
    else pressKey(id == IDOK ? VK_RETURN : VK_ESCAPE);
    return;
  }
  if (step.rfind("key:", 0) == 0) {
    std::string name = step.substr(4);
    // Modifiers ("SHIFT+", "CTRL+") are held down around the key.
    std::vector<UINT> held;
    // Repeats until no prefix matches, so the modifiers may come in either order. "CTRL+SHIFT+F1"
    // loses CTRL+ in the first round and SHIFT+ in the second, leaving "F1".
    for (bool more = true; more;) {
      more = false;
      for (const auto& [prefix, vk] : {std::pair<std::string, UINT>{"SHIFT+", VK_SHIFT}, {"CTRL+", VK_CONTROL}}) {
        if (name.rfind(prefix, 0) != 0) continue;
        keyDown(vk);
        held.push_back(vk);
        name = name.substr(prefix.size());
        more = true;
      }
    }
    pressKey(KeyByName(name));
    // Released in reverse order, the last one pressed first.
    for (auto it = held.rbegin(); it != held.rend(); ++it) keyUp(*it);
    return;
  }
  if (step.rfind("expect ", 0) == 0) {
    std::string rest = step.substr(7);
    size_t eq = rest.find('=');
    if (eq == std::string::npos) throw ScriptError("bad expect step: " + step);
    HWND c = RequireControl(dialog, ParseId(Trim(rest.substr(0, eq)), step), step);
    std::string shown = GetWindowText(c);
    // The comparison is exact, including case and any spaces right after the '='.
    if (shown != rest.substr(eq + 1)) throw ScriptError(step + " but the control shows \"" + shown + "\"");
    return;
  }
  size_t eq = step.find('=');
  size_t hash = step.find('#');
  if (eq != std::string::npos) {
    HWND c = RequireControl(dialog, ParseId(Trim(step.substr(0, eq)), step), step);
    std::string text = step.substr(eq + 1);
    if (KindOfControl(c) == ControlKind::ComboBox) {
      // -1 starts the search at the first item. It matches the beginning of an item without regard
      // to case, so "ar" selects "Arial".
      LRESULT i = SendMessage(c, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
      if (i < 0) throw ScriptError("no item \"" + text + "\" in " + step);
      UserSelect(c, static_cast<int>(i));
    } else {
      UserType(c, text);
    }
    return;
  }
  if (hash != std::string::npos) {
    // "7#2" selects item 2 in control 7; "7##2" does so with the double flag set, and the item
    // number then starts one character later.
    bool twice = step.compare(hash, 2, "##") == 0;
    HWND c = RequireControl(dialog, ParseId(step.substr(0, hash), step), step);
    UserSelect(c, ParseId(step.substr(hash + (twice ? 2 : 1)), step), twice);
    return;
  }
  UserClick(RequireControl(dialog, ParseId(step, step), step));
}

void ScriptedHost::showMessageBox(const MessageBoxRequest& request, std::function<void(int)> done) {
  int answer = MessageBoxDefaultResult(request.type);
  if (!boxAnswers_.empty()) {
    // Moved out and popped before the call, so the answer function may queue further answers
    // itself.
    const auto next = std::move(boxAnswers_.front());
    boxAnswers_.pop_front();
    // An answer of 0 leaves the box's default result in place.
    if (const int given = next(request); given != 0) answer = given;
  }
  // Stored before `done`, which may run on to the next box; the list then keeps the order in which
  // boxes were shown.
  boxes_.push_back({request, answer});
  done(answer);
}

void ScriptedHost::showFileDialog(const FileDialogRequest& request, std::function<void(FileDialogResult)> done) {
  // Starts as a present but default result, so with no answer queued `done` is still called. Only
  // a queued empty optional leaves the dialog open.
  std::optional<FileDialogResult> answer = FileDialogResult{};
  if (!fileAnswers_.empty()) {
    auto next = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    answer = next(request);
  }
  // A dialog left open is listed too, with a default result in place of an answer.
  fileDialogs_.push_back({request, answer.value_or(FileDialogResult{})});
  if (answer) done(*answer);
}

void ScriptedHost::showPrintDialog(const PrintDialogRequest& request, std::function<void(PrintDialogResult)> done) {
  PrintDialogResult answer;
  if (!printAnswers_.empty()) {
    answer = printAnswers_.front();
    printAnswers_.pop_front();
  }
  printDialogs_.push_back({request, answer});
  done(answer);
}

std::shared_ptr<PrintSink> ScriptedHost::openPrinter(const PrintDialogResult&) {
  // The host keeps a share of each sink, so its pages can still be read after the program has let
  // the printer go.
  printers_.push_back(std::make_shared<MemoryPrintSink>());
  return printers_.back();
}

}  // namespace ui
