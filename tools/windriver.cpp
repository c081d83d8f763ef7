// Window driver for the tests: finds a top-level window (a message box, the
// wizard, the folder browser) by its caption, reports its controls, clicks
// buttons, ticks check boxes and radio buttons, and types into edits. It never
// types into whatever happens to have the focus: every action names its window
// and control.
//
//   windriver wait CAPTION [TIMEOUT_MS]        wait until the window exists; print its dump
//   windriver gone CAPTION [TIMEOUT_MS]        wait until no such window exists
//   windriver dump CAPTION                     print the window's controls
//   windriver click CAPTION ID [TIMEOUT_MS]    press the button with that control id
//   windriver choose CAPTION ID [TIMEOUT_MS]   press the button, then wait until that window has closed
//   windriver settext CAPTION ID TEXT          set the text of a control
//   windriver waittext CAPTION ID TEXT [TIMEOUT_MS]
//                                              wait until the control is visible and shows TEXT
//                                              (line feeds written \n); print the dump
//   windriver check CAPTION ID 0|1             untick or tick a check box, select a radio button
//   windriver edit CAPTION ID                  print an edit's "sel START END first LINE length N"
//   windriver key CAPTION ID escape|return     press a key in that control
//   windriver close CAPTION [WPARAM]           post WM_CLOSE (the close box, or a program's own request)
//   windriver place CAPTION                    print "X Y WIDTH HEIGHT" of the window, its frame
//                                              and title bar included, then the same of the
//                                              work area of its screen
//   windriver spot CAPTION ID|close            print "X Y", the centre of the control on the screen
//                                              (where a real click on it lands), or of the
//                                              window's close box
//   windriver run PROGRAM [ARGS...]            start the program on the driver's desktop, wait for
//                                              it to end and exit with its exit code (255 when it
//                                              cannot start)
//   windriver paint CAPTION                    have the window painted now (before a screenshot),
//                                              the foreground window with an active title bar
//   windriver process CAPTION                  print "pid N exe PATH" of the window's program
//   windriver pick CAPTION PATH                select PATH (C:\A\B) in the window's folder tree,
//                                              as a click on it does
//   windriver selected CAPTION                 print the folder tree's selected item and its
//                                              parents, "name > name > ..."
//   windriver serve                            answer requests from the standard input, one a
//                                              line, words separated by tabs; each answer ends
//                                              with a line of the byte 4, a blank and the code
//   windriver watch CAPTION ID [TIMEOUT_MS [CLICK_ID]]
//                                              wait until the control is shown disabled, then print
//                                              "control ID visible|hidden enabled|disabled" for
//                                              every control, asking the program nothing (it
//                                              may be busy); with CLICK_ID, press that button
//                                              first
//
// With LM_DESKTOP set in the environment, the driver works on the desktop of
// that name (made when missing): it finds only the windows there, and "run"
// starts programs there. Wine shows a desktop with a size in the registry
// (HKCU\Software\Wine\Explorer\Desktops) as one X window of its own, with
// the windows inside it drawn with their frames and title bars.
//
// Of several windows with the caption, the one that is enabled counts (a
// message box over its disabled owner). A control id is looked up first in the
// window's pages (child dialogs, such as the wizard's) and then in the window.
// The dump lists one control a line: "control ID CLASS visible|hidden
// [disabled] [default] [checked|unchecked] TEXT", for a message box first
// "text: ..." (the static 65535), and last "focus ID" for the control that has
// the focus. Line feeds in texts are written as \n.
// Exit code 0 on success, 1 on a time-out or a missing window or control, 2 on
// misuse.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPollMs = 50;

struct Search {
  std::string caption;
  HWND found = nullptr;
};

BOOL CALLBACK FindByCaption(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  char title[512];
  GetWindowTextA(window, title, sizeof title);
  if (search->caption != title) return TRUE;
  if (!search->found) search->found = window;
  if (IsWindowEnabled(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindWindowByCaption(const std::string& caption) {
  Search search{caption};
  EnumWindows(FindByCaption, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForWindow(const std::string& caption, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND w = FindWindowByCaption(caption)) return w;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(kPollMs);
  }
}

std::string Escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += "\\n";
    else if (c == '\r') r += "\\r";
    else r += c;
  }
  return r;
}

// Asked of the window itself: for a control of another program, the system's
// own copy of the text is the one it was made with, not what it shows now.
// A program busy elsewhere (installing) is given a while, then its old copy counts.
std::string TextOf(HWND w) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    char fallback[1024] = "";
    GetWindowTextA(w, fallback, sizeof fallback);
    return fallback;
  }
  std::vector<char> text(static_cast<size_t>(length) + 2, '\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                      &copied);
  return std::string(text.data());
}

std::string ClassOf(HWND w) {
  char cls[128] = "";
  GetClassNameA(w, cls, sizeof cls);
  return cls;
}

bool IsDialog(HWND w) { return ClassOf(w) == "#32770"; }

struct ControlSearch {
  int id;
  HWND top;
  HWND found = nullptr;
};

// Controls of the window's visible pages (child dialogs) first.
BOOL CALLBACK FindInPages(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<ControlSearch*>(param);
  HWND parent = GetParent(child);
  if (parent != search->top && IsDialog(parent) && IsWindowVisible(parent) && GetDlgCtrlID(child) == search->id) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

HWND FindControl(HWND top, int id) {
  ControlSearch search{id, top};
  EnumChildWindows(top, FindInPages, reinterpret_cast<LPARAM>(&search));
  return search.found ? search.found : GetDlgItem(top, id);
}

HWND FocusOf(HWND top) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  DWORD thread = GetWindowThreadProcessId(top, nullptr);
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

bool IsCheckable(HWND control) {
  if (ClassOf(control) != "Button") return false;
  LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

BOOL CALLBACK DumpChild(HWND child, LPARAM) {
  std::string cls = ClassOf(child);
  LONG style = GetWindowLongA(child, GWL_STYLE);
  int id = GetDlgCtrlID(child);
  bool isButton = lstrcmpiA(cls.c_str(), "Button") == 0;
  std::string flags = IsWindowVisible(child) ? "visible" : "hidden";
  if (!IsWindowEnabled(child)) flags += " disabled";
  if (isButton && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) flags += " default";
  if (IsCheckable(child))
    flags += SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? " checked" : " unchecked";
  std::printf("control %d %s %s %s\n", id, cls.c_str(), flags.c_str(), Escape(TextOf(child)).c_str());
  return TRUE;
}

void Dump(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  std::printf("window %s pid %lu caption %s\n", ClassOf(w).c_str(), static_cast<unsigned long>(pid),
              Escape(TextOf(w)).c_str());
  if (HWND text = GetDlgItem(w, 0xFFFF)) std::printf("text: %s\n", Escape(TextOf(text)).c_str());
  EnumChildWindows(w, DumpChild, 0);
  HWND focus = FocusOf(w);
  if (focus && IsChild(w, focus)) std::printf("focus %d\n", GetDlgCtrlID(focus));
  std::fflush(stdout);
}

DWORD Timeout(int argc, char** argv, int index) {
  return argc > index ? static_cast<DWORD>(std::strtoul(argv[index], nullptr, 10)) : 10000;
}

// Ticks or unticks as a click does, so that the dialog hears of it; a radio
// button can only be selected.
bool SetCheck(HWND control, bool ticked) {
  if (!IsCheckable(control)) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool now = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (now == ticked) return true;
    SendMessageA(control, BM_CLICK, 0, 0);
  }
  return (SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == ticked;
}

WPARAM KeyCode(const std::string& name) {
  if (name == "escape") return VK_ESCAPE;
  if (name == "return") return VK_RETURN;
  return 0;
}

std::string ProcessImage(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return std::string();
  char path[MAX_PATH * 2] = "";
  DWORD size = sizeof path;
  if (!QueryFullProcessImageNameA(process, 0, path, &size)) path[0] = '\0';
  CloseHandle(process);
  return path;
}

// The folder tree of another program: its items' texts live in that
// program, so they are read through a buffer made there.
class RemoteTree {
 public:
  explicit RemoteTree(HWND tree) : tree_(tree) {
    DWORD pid = 0;
    GetWindowThreadProcessId(tree, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                           FALSE, pid);
    if (process_) buffer_ = VirtualAllocEx(process_, nullptr, kBufferSize, MEM_COMMIT, PAGE_READWRITE);
  }
  ~RemoteTree() {
    if (buffer_) VirtualFreeEx(process_, buffer_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  RemoteTree(const RemoteTree&) = delete;
  RemoteTree& operator=(const RemoteTree&) = delete;
  bool ok() const { return buffer_ != nullptr; }

  HTREEITEM Next(HTREEITEM item, UINT how) const {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  }
  std::string Text(HTREEITEM item) const {
    TVITEMA data{};
    data.mask = TVIF_TEXT | TVIF_HANDLE;
    data.hItem = item;
    char* remoteText = static_cast<char*>(buffer_) + sizeof data;
    data.pszText = remoteText;
    data.cchTextMax = kTextSize;
    if (!WriteProcessMemory(process_, buffer_, &data, sizeof data, nullptr)) return std::string();
    if (!SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(buffer_))) return std::string();
    char text[kTextSize + 1] = "";
    if (!ReadProcessMemory(process_, remoteText, text, kTextSize, nullptr)) return std::string();
    text[kTextSize] = '\0';
    return text;
  }
  void Expand(HTREEITEM item) const {
    SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  }
  // The child whose text is `name` (letter case aside); for a drive "C:", the
  // child that shows "(C:)".
  HTREEITEM Child(HTREEITEM parent, const std::string& name) const {
    Expand(parent);
    const bool drive = name.size() == 2 && name[1] == ':';
    for (HTREEITEM c = Next(parent, TVGN_CHILD); c; c = Next(c, TVGN_NEXT)) {
      std::string text = Text(c);
      if (lstrcmpiA(text.c_str(), name.c_str()) == 0) return c;
      std::string::size_type open = text.find('(');
      if (drive && open != std::string::npos && lstrcmpiA(text.substr(open).c_str(), ("(" + name + ")").c_str()) == 0)
        return c;
    }
    return nullptr;
  }
  // The item of a drive, looked for down to `depth` levels below `item`
  // (the desktop, then the computer).
  HTREEITEM FindDrive(HTREEITEM item, const std::string& drive, int depth) const {
    if (HTREEITEM found = Child(item, drive)) return found;
    if (depth <= 1) return nullptr;
    for (HTREEITEM c = Next(item, TVGN_CHILD); c; c = Next(c, TVGN_NEXT)) {
      if (Text(c) == "/") continue;  // the whole Unix file system: never a drive
      if (HTREEITEM found = FindDrive(c, drive, depth - 1)) return found;
    }
    return nullptr;
  }

 private:
  static constexpr SIZE_T kBufferSize = 4096;
  static constexpr int kTextSize = 1024;
  HWND tree_;
  HANDLE process_ = nullptr;
  void* buffer_ = nullptr;
};

BOOL CALLBACK FindTreeChild(HWND child, LPARAM param) {
  if (ClassOf(child) != WC_TREEVIEWA) return TRUE;
  *reinterpret_cast<HWND*>(param) = child;
  return FALSE;
}

HWND FindTree(HWND top) {
  HWND tree = nullptr;
  EnumChildWindows(top, FindTreeChild, reinterpret_cast<LPARAM>(&tree));
  return tree;
}

// One line per control, from the window's own records: the program is not asked.
BOOL CALLBACK PrintState(HWND child, LPARAM) {
  std::printf("control %d %s %s\n", GetDlgCtrlID(child), IsWindowVisible(child) ? "visible" : "hidden",
              IsWindowEnabled(child) ? "enabled" : "disabled");
  return TRUE;
}

// Selects the item of a path: the drive is looked for among the children of
// every top-level item (the computer), then each folder below it by name.
bool PickFolder(HWND top, const std::string& path) {
  HWND tree = FindTree(top);
  if (!tree) return false;
  RemoteTree remote(tree);
  if (!remote.ok()) return false;
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  if (parts.empty()) return false;
  HTREEITEM item = nullptr;
  for (HTREEITEM root = remote.Next(nullptr, TVGN_ROOT); root && !item; root = remote.Next(root, TVGN_NEXT))
    item = remote.FindDrive(root, parts[0], 3);
  for (size_t i = 1; item && i < parts.size(); ++i) item = remote.Child(item, parts[i]);
  if (!item) return false;
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  return remote.Next(nullptr, TVGN_CARET) == item;
}

std::string SelectedFolder(HWND top) {
  HWND tree = FindTree(top);
  if (!tree) return std::string();
  RemoteTree remote(tree);
  if (!remote.ok()) return std::string();
  std::string chain;
  for (HTREEITEM item = remote.Next(nullptr, TVGN_CARET); item; item = remote.Next(item, TVGN_PARENT))
    chain = chain.empty() ? remote.Text(item) : remote.Text(item) + " > " + chain;
  return chain;
}

// The screen rectangle of the window's close box, found by asking the window
// what lies under points of its title bar's right end.
bool CloseBox(HWND w, RECT& box) {
  RECT r;
  if (!GetWindowRect(w, &r)) return false;
  bool found = false;
  for (LONG y = r.top; y < r.top + 48 && y < r.bottom; y += 2) {
    for (LONG x = r.right - 1; x > r.right - 64 && x > r.left; x -= 2) {
      DWORD_PTR hit = 0;
      if (!SendMessageTimeoutA(w, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000, &hit)) return false;
      if (hit != HTCLOSE) continue;
      if (!found) box = RECT{x, y, x, y};
      found = true;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return found;
}

// The desktop named by LM_DESKTOP, made when missing; null without the variable.
const char* DesktopName() {
  const char* name = std::getenv("LM_DESKTOP");
  return name && *name ? name : nullptr;
}

// Moves the driver's thread to that desktop, before it has a window of its own.
bool UseDesktop() {
  const char* name = DesktopName();
  if (!name) return true;
  HDESK desktop = CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  return desktop && SetThreadDesktop(desktop);
}

// The words as one command line, each quoted as the C runtime reads it back.
std::string CommandLine(int count, char** words) {
  std::string line;
  for (int i = 0; i < count; ++i) {
    if (i) line += ' ';
    line += '"';
    std::string::size_type slashes = 0;
    for (const char* c = words[i]; *c; ++c) {
      if (*c == '\\') {
        ++slashes;
      } else {
        // Backslashes before a quote are doubled, and the quote escaped.
        if (*c == '"') line.append(slashes + 1, '\\');
        slashes = 0;
      }
      line += *c;
    }
    line.append(slashes, '\\');  // doubled before the closing quote
    line += '"';
  }
  return line;
}

int RunProgram(int count, char** words) {
  std::string line = CommandLine(count, words);
  std::vector<char> mutableLine(line.begin(), line.end());
  mutableLine.push_back('\0');
  std::string desktop = DesktopName() ? DesktopName() : "";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!desktop.empty()) startup.lpDesktop = &desktop[0];
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return 255;
  CloseHandle(info.hThread);
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 255;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  // The whole code as well: the status this process ends with keeps only
  // its low 8 bits where it runs under Wine.
  std::printf("exit code %lu\n", code);
  std::fflush(stdout);
  return static_cast<int>(code);
}

// One request: argv[1] is the verb, argv[2] the caption, and so on.
int Run(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string verb = argv[1];
  std::string caption = argv[2];
  if (verb == "wait") {
    HWND w = WaitForWindow(caption, Timeout(argc, argv, 3));
    if (!w) return 1;
    Sleep(100);  // let the window lay out its controls
    Dump(w);
    return 0;
  }
  if (verb == "gone") {
    DWORD start = GetTickCount();
    while (FindWindowByCaption(caption)) {
      if (GetTickCount() - start > Timeout(argc, argv, 3)) return 1;
      Sleep(kPollMs);
    }
    return 0;
  }
  if (verb == "dump") {
    HWND w = FindWindowByCaption(caption);
    if (!w) return 1;
    Dump(w);
    return 0;
  }
  if (verb == "click" && argc >= 4) {
    HWND w = WaitForWindow(caption, Timeout(argc, argv, 4));
    if (!w) return 1;
    HWND button = FindControl(w, std::atoi(argv[3]));
    if (!button) return 1;
    // Posted to the button's own dialog, so that a button that opens another
    // modal window does not block the driver.
    PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    return 0;
  }
  if (verb == "choose" && argc >= 4) {
    const DWORD timeout = Timeout(argc, argv, 4);
    HWND w = WaitForWindow(caption, timeout);
    if (!w) return 1;
    HWND button = FindControl(w, std::atoi(argv[3]));
    if (!button) return 1;
    PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    const DWORD start = GetTickCount();
    while (IsWindow(w) && IsWindowVisible(w)) {
      if (GetTickCount() - start > timeout) return 1;
      Sleep(kPollMs);
    }
    return 0;
  }
  if (verb == "settext" && argc >= 5) {
    HWND w = FindWindowByCaption(caption);
    if (!w) return 1;
    HWND control = FindControl(w, std::atoi(argv[3]));
    if (!control) return 1;
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]));
    return 0;
  }
  if (verb == "waittext" && argc >= 5) {
    const DWORD timeout = Timeout(argc, argv, 5);
    const DWORD start = GetTickCount();
    for (;;) {
      if (HWND w = FindWindowByCaption(caption)) {
        HWND control = FindControl(w, std::atoi(argv[3]));
        if (control && IsWindowVisible(control) && Escape(TextOf(control)) == argv[4]) {
          Dump(w);
          return 0;
        }
      }
      if (GetTickCount() - start > timeout) return 1;
      Sleep(kPollMs);
    }
  }
  if (verb == "check" && argc >= 5) {
    HWND w = FindWindowByCaption(caption);
    if (!w) return 1;
    HWND control = FindControl(w, std::atoi(argv[3]));
    return control && SetCheck(control, std::atoi(argv[4]) != 0) ? 0 : 1;
  }
  if (verb == "edit" && argc >= 4) {
    HWND w = FindWindowByCaption(caption);
    if (!w) return 1;
    HWND control = FindControl(w, std::atoi(argv[3]));
    if (!control) return 1;
    DWORD selStart = 0, selEnd = 0;
    SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    LRESULT first = SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0);
    std::printf("sel %lu %lu first %ld length %d\n", static_cast<unsigned long>(selStart),
                static_cast<unsigned long>(selEnd), static_cast<long>(first), static_cast<int>(TextOf(control).size()));
    return 0;
  }
  if (verb == "key" && argc >= 5) {
    HWND w = FindWindowByCaption(caption);
    if (!w) return 1;
    HWND control = FindControl(w, std::atoi(argv[3]));
    WPARAM key = KeyCode(argv[4]);
    if (!control || !key) return 1;
    // Posted, as the keyboard does, so that the program's dialog manager sees it.
    PostMessageA(control, WM_KEYDOWN, key, 1);
    PostMessageA(control, WM_KEYUP, key, 0xC0000001);
    return 0;
  }
  if (verb == "close") {
    HWND w = FindWindowByCaption(caption);
    if (!w) return 1;
    PostMessageA(w, WM_CLOSE, argc >= 4 ? std::strtoul(argv[3], nullptr, 10) : 0, 0);
    return 0;
  }
  if (verb == "place") {
    HWND w = FindWindowByCaption(caption);
    RECT r;
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    if (!w || !GetWindowRect(w, &r) || !GetMonitorInfoA(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &screen))
      return 1;
    const RECT& work = screen.rcWork;
    std::printf("%ld %ld %ld %ld %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top, work.left,
                work.top, work.right - work.left, work.bottom - work.top);
    return 0;
  }
  if (verb == "spot" && argc >= 4) {
    HWND w = FindWindowByCaption(caption);
    RECT r;
    if (w && std::string(argv[3]) == "close") {
      if (!CloseBox(w, r)) return 1;
    } else {
      HWND control = w ? FindControl(w, std::atoi(argv[3])) : nullptr;
      if (!control || !GetWindowRect(control, &r)) return 1;
    }
    std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return 0;
  }
  if (verb == "run") return RunProgram(argc - 2, argv + 2);
  if (verb == "paint") {
    HWND w = FindWindowByCaption(caption);
    if (!w) return 1;
    // Wine may keep drawing the title bar of the active window as inactive
    // (it lost the caption's state when its desktop's X window changed focus):
    // the foreground window gets its active title bar back first.
    if (GetForegroundWindow() == w) SendMessageA(w, WM_NCACTIVATE, TRUE, 0);
    // Returns once the program has painted: the paint is sent, not posted.
    return RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW)
               ? 0
               : 1;
  }
  if (verb == "process") {
    HWND w = FindWindowByCaption(caption);
    if (!w) return 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    std::printf("pid %lu exe %s\n", static_cast<unsigned long>(pid), ProcessImage(pid).c_str());
    return 0;
  }
  if (verb == "watch" && argc >= 4) {
    const DWORD timeout = Timeout(argc, argv, 4);
    const int id = std::atoi(argv[3]);
    if (argc >= 6) {
      // The click that starts what is watched, posted by the watcher itself so
      // that the polling is under way when the program reacts.
      HWND w = WaitForWindow(caption, timeout);
      HWND button = w ? FindControl(w, std::atoi(argv[5])) : nullptr;
      if (!button) return 1;
      PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    }
    const DWORD start = GetTickCount();
    for (;;) {
      // Polled often: what it waits for may last only a moment.
      if (HWND w = FindWindowByCaption(caption)) {
        HWND control = FindControl(w, id);
        if (control && IsWindowVisible(control) && !IsWindowEnabled(control)) {
          EnumChildWindows(w, PrintState, 0);
          return 0;
        }
      }
      if (GetTickCount() - start > timeout) return 1;
      Sleep(5);
    }
  }
  if (verb == "pick" && argc >= 4) {
    HWND w = FindWindowByCaption(caption);
    return w && PickFolder(w, argv[3]) ? 0 : 1;
  }
  if (verb == "selected") {
    HWND w = FindWindowByCaption(caption);
    if (!w) return 1;
    std::printf("%s\n", SelectedFolder(w).c_str());
    return 0;
  }
  return 2;
}

// Requests read from the standard input, one a line, their words separated by
// tabs; after each answer a line of the byte 4, a blank and the exit code.
// One driver process serves a whole script: a program start is what costs here.
int Serve() {
  std::string line;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, stdin)) {
    line += buffer;
    if (line.empty() || line.back() != '\n') continue;
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words{"windriver"};
    std::string::size_type start = 0;
    for (;;) {
      const std::string::size_type tab = line.find('\t', start);
      words.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    const int rc = Run(static_cast<int>(words.size()), argv.data());
    std::printf("\x04 %d\n", rc);
    std::fflush(stdout);
    line.clear();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!UseDesktop()) return 1;
  if (argc == 2 && std::string(argv[1]) == "serve") return Serve();
  const int rc = Run(argc, argv);
  std::fflush(stdout);
  return rc;
}
