// The wizard's pages and frame in-process, on real windows made from the
// program's templates, with every message box recorded: the version lines, the
// agreement box (a huge file too), the destination page's note, radio buttons,
// folder count and browser callback, the program group page's leave checks,
// the frame's placement and its cancel question.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <vector>

#include "app/program_objects.h"
#include "app/registry_access.h"
#include "framework/strings.h"
#include "resource_ids.h"
#include "tests/support/test_support.h"
#include "wizard/folder_dlg.h"
#include "wizard/group_dlg.h"
#include "wizard/saved_texts.h"
#include "wizard/setup_dlg.h"
#include "wizard/welcome_pages.h"

namespace {

using testing_support::MessageBoxRecorder;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Each refusal and invalid-folder box is expected to carry this exact style, an OK button with the
// exclamation icon, and is compared against the style the recorder captured.
constexpr UINT kWarningOk = MB_OK | MB_ICONEXCLAMATION;

std::string Text(HWND window) { return WindowText(window); }
std::string ResourceText(UINT id) { return fw::LoadResourceString(nullptr, id); }
// Only BST_CHECKED counts, so an indeterminate button reads as unchecked.
bool Checked(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A hidden frame made from the wizard's own template, as the pages' parent.
class PageHost {
 public:
  // The frame is created modeless at construction, so the fixture already holds a window when
  // SetUp runs; SetUp asserts the handle and stops the test if the template could not be made.
  PageHost() : frame_(IDD_SETUP) { frame_.Create(); }
  HWND hwnd() const { return frame_.GetSafeHwnd(); }

 private:
  CDialog frame_;
};

// Makes the current folder `folder` for the life of the object.
class InFolder {
 public:
  // The current directory is saved before it is changed, and the destructor puts it back. The
  // agreement tests depend on this: they write agreement.txt into a temporary folder and create
  // the page from inside it.
  explicit InFolder(const std::string& folder) {
    GetCurrentDirectoryA(MAX_PATH, saved_);
    SetCurrentDirectoryA(folder.c_str());
  }
  ~InFolder() { SetCurrentDirectoryA(saved_); }

 private:
  char saved_[MAX_PATH] = "";
};

class WizardPages : public ::testing::Test {
 protected:
  // The global settings are reset before and after each test, so a version, folder or group value
  // set by one test never reaches the next.
  void SetUp() override {
    theSetupState = SetupState{};
    ASSERT_NE(host.hwnd(), nullptr);
  }
  void TearDown() override { theSetupState = SetupState{}; }
  PageHost host;
};

// --- Welcome page ---------------------------------------------------------

TEST_F(WizardPages, VersionLineFromTheProductVersion) {
  // Each case pairs four version parts with the expected first line. Worked: {6, 9, 0, 12} gives
  // 6.09.00 Beta 12, because the second and third parts are padded to two digits and a nonzero
  // fourth part adds Beta and its number. {6, 100, 15, 0} keeps all three digits of 100, and a
  // zero fourth part leaves only a trailing space.
  struct Case {
    VersionNumber version;
    const char* line;
  } cases[] = {
      {{6, 70, 1, 0}, "Lumishot ver. 6.70.01 "},
      {{6, 70, 1, 3}, "Lumishot ver. 6.70.01 Beta 3"},
      {{6, 100, 15, 0}, "Lumishot ver. 6.100.15 "},
      {{6, 9, 0, 12}, "Lumishot ver. 6.09.00 Beta 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    theSetupState.ProductVersion = c.version;
    // A fresh page is built for each case, so it picks up the version set just before it was
    // created.
    CIntoDlg page(host.hwnd());
    ASSERT_TRUE(page.Create());
    const std::string text = Text(page.GetDlgItem(IDC_VERSION_TEXT));
    // The two lines after the version pass through the formatting unchanged.
    EXPECT_EQ(text.substr(0, text.find('\n')), c.line);
    EXPECT_NE(text.find("\nOrvantic Technology LLC\n"), std::string::npos) << text;
    // A '%' anywhere in the text fails the case, so no format directive may reach what the user
    // sees.
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
  }
}

// --- Agreement page -------------------------------------------------------

TEST_F(WizardPages, AgreementShownWholeFromItsBeginningWithNothingSelected) {
  TempFolder folder("lmagree");
  // Two heading lines are followed by 200 clause lines, each over 150 characters with a tab and a
  // non-ASCII byte. The box must keep all of these unchanged.
  std::string licence = "LICENCE\r\n\r\n";
  for (int i = 1; i <= 200; ++i)  // longer than the box: it must scroll
    licence += "Clause " + std::to_string(i) + "\tThe user accepts caf\xE9 terms; " + std::string(150, 'x') + "\r\n";
  WriteFile(folder / "agreement.txt", licence);
  InFolder here(folder.path());

  CAgreementDlg page(host.hwnd());
  ASSERT_TRUE(page.Create());
  HWND box = page.GetDlgItem(IDC_AGREEMENT_TEXT);
  // Exact equality rules out truncation and any change to the CRLF line ends.
  EXPECT_EQ(Text(box), licence);
  // Start and end are seeded with different values, so a message that wrote nothing would fail the
  // check; equal values mean only a caret, with no selection.
  DWORD start = 1, end = 2;
  SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, end) << "text selected";
  EXPECT_EQ(SendMessageA(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // The text holds about 203 logical lines, so a count over 400 needs each clause line to take at
  // least two visual lines. The message describes the failure.
  EXPECT_GT(SendMessageA(box, EM_GETLINECOUNT, 0, 0), 400) << "long lines do not wrap";
  // The page places itself at 4, 4 in the frame and shows itself.
  RECT r;
  // The page's screen rectangle is converted to the frame's client coordinates to read the
  // position the page chose for itself.
  GetWindowRect(page.GetSafeHwnd(), &r);
  POINT corner{r.left, r.top};
  ScreenToClient(host.hwnd(), &corner);
  EXPECT_EQ(corner.x, 4);
  EXPECT_EQ(corner.y, 4);
  // The host frame is hidden, so this check passes by its second half. The style bit checked next
  // is what shows that the page made itself visible.
  EXPECT_TRUE(IsWindowVisible(page.GetSafeHwnd()) || !IsWindowVisible(host.hwnd()));
  EXPECT_TRUE(GetWindowLongA(page.GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
}

// The buffer has one extra element for the terminator. Resizing to the count actually copied drops
// that terminator; an empty window yields length 0, a one-element buffer and an empty result.
std::wstring WideText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
  return text;
}

TEST_F(WizardPages, AgreementShownAsTheTextItsFileHolds) {
  TempFolder folder("lmagree");
  InFolder here(folder.path());
  // What the box showed of any file before it read UTF-8: the bytes in the
  // ANSI code page.
  HWND ansiBox = CreateWindowA("EDIT", "", ES_MULTILINE, 0, 0, 10, 10, host.hwnd(), nullptr, nullptr, nullptr);
  ASSERT_NE(ansiBox, nullptr);
  auto asAnsi = [&](const char* bytes) {
    SetWindowTextA(ansiBox, bytes);
    return WideText(ansiBox);
  };
  // The same text is written once as UTF-8 bytes and once as a wide string, including a character
  // beyond the 16-bit range that UTF-16 stores as a surrogate pair.
  const std::string utf8 = "Licensor: M\xC3\xBCller \xE2\x80\x94 \xCE\xA9 \xF0\x9F\x93\xB7\r\nSecond line\r\n";
  const std::wstring licence = L"Licensor: M\u00FCller \u2014 \u03A9 \U0001F4F7\r\nSecond line\r\n";
  // A file holding only the byte-order mark shows nothing. A file that is not valid UTF-8
  // throughout, even by one trailing lead byte, is shown entirely as ANSI.
  const struct {
    const char* what;
    std::string bytes;
    std::wstring shown;
  } cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, licence},
      {"UTF-8 without a mark", utf8, licence},
      {"the mark alone", "\xEF\xBB\xBF", L""},
      {"ASCII", "Licence\r\n", L"Licence\r\n"},
      {"ANSI", "Licensor: M\xFCller \x97 caf\xE9\r\n", asAnsi("Licensor: M\xFCller \x97 caf\xE9\r\n")},
      {"ANSI, then a lone lead byte", "caf\xE9 \xC3", asAnsi("caf\xE9 \xC3")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same file, and a new page reads it when it is created.
    WriteFile(folder / "agreement.txt", c.bytes);
    CAgreementDlg page(host.hwnd());
    ASSERT_TRUE(page.Create());
    EXPECT_EQ(WideText(page.GetDlgItem(IDC_AGREEMENT_TEXT)), c.shown);
  }
  DestroyWindow(ansiBox);
}

TEST_F(WizardPages, AgreementBoxEmptyWithoutTheFile) {
  TempFolder folder("lmagree");
  InFolder here(folder.path());
  CAgreementDlg page(host.hwnd());
  ASSERT_TRUE(page.Create());
  EXPECT_EQ(Text(page.GetDlgItem(IDC_AGREEMENT_TEXT)), "");
  // A page with an empty box must still close, so a missing file does not make the page refuse to
  // be destroyed.
  EXPECT_TRUE(page.DestroyWindow());
}

TEST_F(WizardPages, HugeAgreementShownUpToItsLastLineWithinTheLimit) {
  TempFolder folder("lmagree");
  // The file starts with just over kAgreementLimit plus 100000 bytes of short CRLF lines. It is
  // then extended to 300 MiB; the added region reads back as zero bytes.
  const std::string path = folder / "agreement.txt";
  std::string head;
  for (int i = 0; head.size() < CAgreementDlg::kAgreementLimit + 100000; ++i)
    head += "Line " + std::to_string(i) + " of a file no person reads whole.\r\n";
  WriteFile(path, head);
  {  // then hundreds of megabytes more
    // OPEN_EXISTING with share mode 0 reopens the file just written. SetEndOfFile at the moved
    // pointer lengthens it without writing any data.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 300LL * 1024 * 1024;
    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
  }
  InFolder here(folder.path());

  // The timing covers only page creation. The 30-second bound means the page must not read the
  // whole 300 MiB.
  const auto t0 = std::chrono::steady_clock::now();
  CAgreementDlg page(host.hwnd());
  ASSERT_TRUE(page.Create());
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const std::string shown = Text(page.GetDlgItem(IDC_AGREEMENT_TEXT));
  ASSERT_LE(shown.size(), CAgreementDlg::kAgreementLimit);
  // Every line is under 100 bytes, so a cut at the last line end within the limit lands less than
  // 100 bytes below it. The next two checks require that the shown text is an exact prefix of the
  // file and ends on CRLF.
  EXPECT_GT(shown.size(), CAgreementDlg::kAgreementLimit - 100);
  EXPECT_EQ(shown, head.substr(0, shown.size()));
  EXPECT_EQ(shown.substr(shown.size() - 2), "\r\n") << "cut inside a line";
  EXPECT_LT(seconds, 30.0) << "the page took " << seconds << " s";
}

// Worked: ab\ncd\nef with a limit of 7 takes ab\ncd\ne and is cut back to just after the last \n,
// giving ab\ncd\n. When no line end falls inside the limit, as with abcdefgh and a limit of 4, the
// text is cut at the limit itself. An empty file or a missing one yields an empty string.
TEST(AgreementText, ReadUpToTheLimit) {
  TempFolder folder("lmagree");
  struct Case {
    const char* file;
    size_t limit;
    const char* text;
  } cases[] = {
      {"ab\ncd\n", 6, "ab\ncd\n"},       // exactly the limit: whole
      {"ab\ncd\nef", 7, "ab\ncd\n"},     // one byte over: cut after the last whole line
      {"ab\r\ncd\r\nef", 9, "ab\r\ncd\r\n"},
      {"abcdefgh", 4, "abcd"},           // no line end within the limit: the limit itself
      {"", 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(folder / "a.txt", c.file);
    EXPECT_EQ(ReadAgreementText(folder / "a.txt", c.limit), c.text);
  }
  EXPECT_EQ(ReadAgreementText(folder / "missing.txt", 10), "");
}

// --- Destination page -----------------------------------------------------

TEST_F(WizardPages, FolderNoteShowsAPreviousCopyOnlyOnARepeatSetup) {
  TempFolder folder("lmdest");
  const std::string templateNote = "To install into a different folder, Click Browse, and select another one.";
  // The executable written here marks the folder as holding a previous copy. Other exists without
  // it, and Missing does not exist at all.
  WriteFile(folder / "LmShot6.exe", "product");
  CreateDirectoryA((folder / "Other").c_str(), nullptr);
  struct Case {
    int isNewInstall;
    std::string installDir;
    bool previousCopy;
  } cases[] = {
      {0, folder.path(), true},
      {1, folder.path(), false},
      {0, folder / "Other", false},
      {0, folder / "Missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installDir + (c.isNewInstall ? " new" : " repeat"));
    // The previous-copy note appears only on a repeat setup whose install folder holds the
    // executable. A new install, a folder without the executable and a missing folder all keep the
    // template's note.
    theSetupState.IsNewInstall = c.isNewInstall;
    theSetupState.InstallDir = c.installDir;
    CFolderDlg page(host.hwnd());
    ASSERT_TRUE(page.Create());
    // TemplateNote holds the note text from the dialog template, which is what makes it possible
    // to restore that note later.
    EXPECT_EQ(page.TemplateNote, templateNote);
    EXPECT_EQ(Text(page.GetDlgItem(IDC_FOLDER_NOTE)),
              c.previousCopy ? ResourceText(IDS_PREVIOUS_COPY_FOLDER) : templateNote);
    EXPECT_EQ(Text(page.GetDlgItem(IDC_FOLDER_TEXT)), c.installDir);
    // A later pick elsewhere puts the template's note back.
    theSetupState.InstallDir = folder / "Other";
    // UpdateFolderNote re-reads InstallDir from the settings, so it can be called after any new
    // pick.
    page.UpdateFolderNote();
    EXPECT_EQ(Text(page.GetDlgItem(IDC_FOLDER_NOTE)), templateNote);
  }
}

TEST_F(WizardPages, InstallTypeShownOnOpeningAndStoredOnLeaving) {
  for (int allUsers : {0, 1}) {
    theSetupState.AllUsers = allUsers;
    CFolderDlg page(host.hwnd());
    ASSERT_TRUE(page.Create());
    HWND currentUser = page.GetDlgItem(IDC_CURRENT_USER), everyone = page.GetDlgItem(IDC_ALL_USERS);
    EXPECT_EQ(Checked(currentUser), allUsers == 0);
    EXPECT_EQ(Checked(everyone), allUsers == 1);
    // A click on the other button reaches the settings only when the page closes.
    SendMessageA(allUsers ? currentUser : everyone, BM_CLICK, 0, 0);
    EXPECT_EQ(theSetupState.AllUsers, allUsers);
    EXPECT_TRUE(page.DestroyWindow());
    EXPECT_EQ(page.GetSafeHwnd(), nullptr);
    // The install type is 0 or 1, so 1 - allUsers is the other value, the one chosen by the click.
    EXPECT_EQ(theSetupState.AllUsers, 1 - allUsers);
  }
}

TEST(FolderEntries, CountsFilesAndFoldersHiddenOnesToo) {
  TempFolder folder("lmcount");
  // An empty folder and a missing folder both count 0. The walk does not count . or .., and it
  // does not reach inside subfolders: sub adds one entry, however many files it holds.
  EXPECT_EQ(CFolderDlg::CountFolderEntries(folder.path()), 0);
  EXPECT_EQ(CFolderDlg::CountFolderEntries(folder / "missing"), 0);
  WriteFile(folder / "hidden.txt", "x");
  SetFileAttributesA((folder / "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  CreateDirectoryA((folder / "sub").c_str(), nullptr);
  WriteFile(folder / "sub" + "\\inner.txt", "x");
  EXPECT_EQ(CFolderDlg::CountFolderEntries(folder.path()), 2);
  // A trailing backslash gives the same count.
  EXPECT_EQ(CFolderDlg::CountFolderEntries(folder.path() + "\\"), 2);
}

// A window that notes the folder browser's messages the callback sends it.
struct BrowserMessage {
  UINT message;
  WPARAM wParam;
  std::string path;
};
// A window procedure cannot capture state, so the fake browser records into this global, which the
// test clears before use.
std::vector<BrowserMessage> g_browserMessages;

// BFFM_SETSELECTIONA carries a path string in lParam when wParam is TRUE, so that path is kept.
// Other WM_USER-range messages are noted without a path, and system messages sent during creation
// are ignored.
LRESULT CALLBACK FakeBrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BFFM_SETSELECTIONA)
    g_browserMessages.push_back({message, wParam, reinterpret_cast<const char*>(lParam)});
  else if (message >= WM_USER)
    g_browserMessages.push_back({message, wParam, std::string()});
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(WizardPages, BrowseCallbackPreselectsTheDestinationAndRefusesTypedNonFolders) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = FakeBrowserProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "LmFakeBrowser";
  // The registration result is not checked. If the test repeats in one process, the class already
  // exists and CreateWindowA still finds it.
  RegisterClassA(&cls);
  HWND browser = CreateWindowA("LmFakeBrowser", "", 0, 0, 0, 10, 10, nullptr, nullptr, cls.hInstance, nullptr);
  ASSERT_NE(browser, nullptr);
  theSetupState.InstallDir = "C:\\Program Files\\Lumishot 6";
  MessageBoxRecorder boxes(IDOK);
  g_browserMessages.clear();

  // On BFFM_INITIALIZED the callback sends exactly one selection message with wParam TRUE and
  // InstallDir as the path, returns 0 and shows no box.
  EXPECT_EQ(CFolderDlg::BrowseCallback(browser, BFFM_INITIALIZED, 0, 0), 0);
  ASSERT_EQ(g_browserMessages.size(), 1u);
  EXPECT_EQ(g_browserMessages[0].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(g_browserMessages[0].path, "C:\\Program Files\\Lumishot 6");
  EXPECT_TRUE(boxes.calls.empty());

  char typed[] = "C:\\No such\\folder";
  // For a typed path that is not a folder, the callback shows the warning and returns 1, which
  // keeps the shell's browser open. The find check also requires the resource string to hold a
  // real line break after Please correct.
  EXPECT_EQ(CFolderDlg::BrowseCallback(browser, BFFM_VALIDATEFAILEDA, reinterpret_cast<LPARAM>(typed), 0), 1);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, ResourceText(IDS_INVALID_FOLDER));
  EXPECT_NE(boxes.calls[0].text.find("Please correct.\nIf you want"), std::string::npos);
  EXPECT_EQ(boxes.calls[0].caption, "Lumishot Setup");
  EXPECT_EQ(boxes.calls[0].style, kWarningOk);

  // A selection change is ignored: no box appears and no message reaches the browser.
  EXPECT_EQ(CFolderDlg::BrowseCallback(browser, BFFM_SELCHANGED, 0, 0), 0);
  EXPECT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(g_browserMessages.size(), 1u);
  DestroyWindow(browser);
}

// --- Program group page ---------------------------------------------------

struct GroupCase {
  const char* typed;
  UINT refusal;        // string shown, 0 when the page closes
  const char* stored;  // GroupName afterwards
};

TEST_F(WizardPages, GroupNameCheckedWhenThePageIsLeft) {
  const GroupCase cases[] = {
      {"  ab  ", IDS_GROUP_TOO_SHORT, "Before"},
      {"", IDS_GROUP_TOO_SHORT, "Before"},
      {"\t\r\n \v\f", IDS_GROUP_TOO_SHORT, "Before"},
      {" abc ", 0, "abc"},
      {"123", 0, "123"},
      {"...", 0, "..."},
      {"  My Tools\t", 0, "My Tools"},
      {"Startup", IDS_GROUP_UNUSABLE, "Before"},
      {" STARTUP ", IDS_GROUP_UNUSABLE, "Before"},
      {"\tstartup\r\n", IDS_GROUP_UNUSABLE, "Before"},
      {"Startup Tools", 0, "Startup Tools"},
      {"..\\..\\Escape", 0, "..\\..\\Escape"},  // passes: the install keeps it inside the programs folder
      {"Tools | Extras?", IDS_GROUP_BAD_CHARACTER, "Before"},
      {"  Lumishot: 6 ", IDS_GROUP_BAD_CHARACTER, "Before"},
      {"My\tTools", IDS_GROUP_BAD_CHARACTER, "Before"},
      {" a?", IDS_GROUP_TOO_SHORT, "Before"},
      {" Tools/Extras ", 0, "Tools/Extras"},  // nested groups
      {"Tools\\Extras", 0, "Tools\\Extras"},
  };
  // The prefix's Startup folders end in "StartUp": the rule compares without case.
  ASSERT_EQ(fw::LowerCaseAnsi(GetRegString(HKEY_CURRENT_USER, product::kShellFoldersKey, "Startup"))
                .substr(GetRegString(HKEY_CURRENT_USER, product::kShellFoldersKey, "Startup").rfind('\\') + 1),
            "startup");
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    // Each case starts from Before, AutoStart 0 and DesktopIcon 1. The two clicks below flip both
    // check boxes, so after a close the stored values are 1 and 0. After a refusal they are
    // unchanged, because a refused leave stores nothing.
    theSetupState.GroupName = "Before";
    theSetupState.AutoStart = 0;
    theSetupState.DesktopIcon = 1;
    CGroupDlg page(host.hwnd());
    ASSERT_TRUE(page.Create());
    EXPECT_EQ(Text(page.GetDlgItem(IDC_GROUP_NAME)), "Before");
    SetWindowTextA(page.GetDlgItem(IDC_GROUP_NAME), c.typed);
    SendMessageA(page.GetDlgItem(IDC_AUTOSTART), BM_CLICK, 0, 0);
    SendMessageA(page.GetDlgItem(IDC_DESKTOP_ICON), BM_CLICK, 0, 0);

    // The recorder is installed only after creation and typing, so it counts just the boxes shown
    // while leaving the page.
    MessageBoxRecorder boxes(IDOK);
    // DestroyWindow returns FALSE when the leave check refuses, and the page stays open.
    const BOOL closed = page.DestroyWindow();
    EXPECT_EQ(theSetupState.GroupName, c.stored);
    if (c.refusal) {
      EXPECT_FALSE(closed);
      ASSERT_NE(page.GetSafeHwnd(), nullptr);
      ASSERT_EQ(boxes.calls.size(), 1u);
      EXPECT_EQ(boxes.calls[0].text, ResourceText(c.refusal));
      EXPECT_EQ(boxes.calls[0].style, kWarningOk);
      // After a refusal the box still shows the name untrimmed, exactly as typed.
      EXPECT_EQ(Text(page.GetDlgItem(IDC_GROUP_NAME)), c.typed) << "the box shows the name as typed";
      EXPECT_EQ(theSetupState.AutoStart, 0);
      EXPECT_EQ(theSetupState.DesktopIcon, 1);
    } else {
      EXPECT_TRUE(closed);
      EXPECT_EQ(page.GetSafeHwnd(), nullptr);
      EXPECT_TRUE(boxes.calls.empty());
      EXPECT_EQ(theSetupState.AutoStart, 1);
      EXPECT_EQ(theSetupState.DesktopIcon, 0);
    }
  }
}

TEST_F(WizardPages, GroupPageShowsTheSettingsItStored) {
  theSetupState.GroupName = "My Tools";
  theSetupState.AutoStart = 1;
  theSetupState.DesktopIcon = 0;
  CGroupDlg page(host.hwnd());
  ASSERT_TRUE(page.Create());
  EXPECT_EQ(Text(page.GetDlgItem(IDC_GROUP_NAME)), "My Tools");
  EXPECT_TRUE(Checked(page.GetDlgItem(IDC_AUTOSTART)));
  EXPECT_FALSE(Checked(page.GetDlgItem(IDC_DESKTOP_ICON)));
}

// Sets a value of the user's shell folders for the life of the object.
class ShellFolderValue {
 public:
  // The previous value is read before the new one is written, and the destructor writes it back.
  ShellFolderValue(const char* name, const std::string& value)
      : name_(name), saved_(GetRegString(HKEY_CURRENT_USER, product::kShellFoldersKey, name)) {
    SetRegString(HKEY_CURRENT_USER, product::kShellFoldersKey, name_, value);
  }
  ~ShellFolderValue() { SetRegString(HKEY_CURRENT_USER, product::kShellFoldersKey, name_, saved_); }

 private:
  const char* name_;
  std::string saved_;
};

TEST_F(WizardPages, GroupNameComparedWithBothStartupFolders) {
  // Only the last component of this path can be compared as a group name: the full name autostart
  // here is refused, while Here, a part of it, passes.
  ShellFolderValue userStartup("Startup", "C:\\users\\someone\\Start Menu\\Programs\\Autostart Here");
  const struct {
    const char* typed;
    bool refused;
  } cases[] = {
      {"autostart here", true},  // the user's Startup folder
      {"StartUp", true},         // the common one, whatever the install type
      {"Here", false},
  };
  // Both install types are tried, because both the user's and the common Startup names are refused
  // whatever AllUsers holds.
  for (int allUsers : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      theSetupState.AllUsers = allUsers;
      CGroupDlg page(host.hwnd());
      ASSERT_TRUE(page.Create());
      SetWindowTextA(page.GetDlgItem(IDC_GROUP_NAME), c.typed);
      MessageBoxRecorder boxes(IDOK);
      EXPECT_EQ(page.DestroyWindow() == FALSE, c.refused);
      EXPECT_EQ(boxes.calls.size(), c.refused ? 1u : 0u);
    }
  }
}

// --- Frame ----------------------------------------------------------------

// The frame as setup runs it, with a gesture sent once it has opened.
class FrameUnderTest : public CSetupDlg {
 public:
  explicit FrameUnderTest(UINT gesture, WPARAM wParam) : gesture_(gesture), wParam_(wParam) {}
  bool BackHiddenAtStart = false;
  RECT PageRect{}, PictureRect{};

 protected:
  // The base OnInitDialog runs first so the pages and controls exist. The frame is not shown yet
  // during init, so IsWindowVisible alone would always say hidden, and the WS_VISIBLE style bit is
  // checked as well. The gesture is posted rather than sent, so it is handled by DoModal's own
  // message loop after the dialog opens.
  BOOL OnInitDialog() override {
    BOOL result = CSetupDlg::OnInitDialog();
    BackHiddenAtStart = !::IsWindowVisible(GetDlgItem(IDC_BACK)) &&
                        !(GetWindowLongA(GetDlgItem(IDC_BACK), GWL_STYLE) & WS_VISIBLE);
    GetWindowRect(CurrentPage->GetSafeHwnd(), &PageRect);
    GetWindowRect(GetDlgItem(IDC_PICTURE), &PictureRect);
    PostMessageA(GetSafeHwnd(), gesture_, wParam_, 0);
    return result;
  }

 private:
  UINT gesture_;
  WPARAM wParam_;
};

TEST_F(WizardPages, FrameOpensOnTheWelcomePageBesideThePicture) {
  theSetupState.ProductVersion = {6, 10, 3, 0};
  FrameUnderTest frame(WM_COMMAND, IDCANCEL);
  // The frame runs as the application's main window, as setup runs it, and the pointer is cleared
  // once DoModal returns.
  theApp.MainWnd = &frame;
  MessageBoxRecorder boxes(IDYES);
  EXPECT_EQ(frame.DoModal(), IDCANCEL);
  theApp.MainWnd = nullptr;
  EXPECT_EQ(frame.PageIndex, 0);
  EXPECT_TRUE(frame.BackHiddenAtStart);
  // The page starts 4 pixels to the right of the picture, level with its top.
  EXPECT_EQ(frame.PageRect.left, frame.PictureRect.right + 4);
  EXPECT_EQ(frame.PageRect.top, frame.PictureRect.top);
  // The picture takes the bitmap's size (a sunken edge may add to it).
  const int edges = 2 * GetSystemMetrics(SM_CXEDGE);
  EXPECT_GE(frame.PictureRect.right - frame.PictureRect.left, 120);
  EXPECT_LE(frame.PictureRect.right - frame.PictureRect.left, 120 + edges);
  EXPECT_GE(frame.PictureRect.bottom - frame.PictureRect.top, 260);
  EXPECT_LE(frame.PictureRect.bottom - frame.PictureRect.top, 260 + edges);
  EXPECT_EQ(frame.SavedCaption, "Lumishot Setup");
  EXPECT_EQ(SavedNextText, "&Next >");
  EXPECT_EQ(SavedCancelText, "Cancel");
}

// Runs the frame modally as setup does (the application's main window), with
// every message box answered by `answer`.
INT_PTR RunFrame(CSetupDlg& frame, const fw::MessageBoxHook& answer) {
  theApp.MainWnd = &frame;
  fw::SetMessageBoxHook(answer);
  const INT_PTR result = frame.DoModal();
  fw::SetMessageBoxHook(nullptr);
  theApp.MainWnd = nullptr;
  return result;
}

TEST_F(WizardPages, CancelAsksFirstWithNoAsTheDefault) {
  // The close box (WM_CLOSE) is answered No, the Cancel button then Yes.
  FrameUnderTest frame(WM_CLOSE, 0);
  std::vector<fw::MessageBoxCall> calls;
  // The first question, raised by WM_CLOSE, posts a Cancel click and answers No, so the frame
  // stays open. The posted click raises the second question, which is answered Yes and ends the
  // dialog with IDCANCEL.
  const INT_PTR result = RunFrame(frame, [&](const fw::MessageBoxCall& call) {
    calls.push_back(call);
    if (calls.size() == 1) {
      PostMessageA(frame.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(frame.GetDlgItem(IDCANCEL)));
      return IDNO;
    }
    return IDYES;
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(calls.size(), 2u);
  for (const fw::MessageBoxCall& call : calls) {
    EXPECT_EQ(call.text, ResourceText(IDS_CANCEL_QUESTION));
    EXPECT_EQ(call.caption, "Lumishot Setup");
    EXPECT_EQ(call.style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    // A null owner would detach the box from the frame, so each question must name an owner.
    EXPECT_NE(call.owner, nullptr) << "the box belongs to the frame";
  }
  EXPECT_EQ(frame.PageIndex, 0);
}

// The frame with what a page's controls send their page: a close request to
// the welcome page (a multi-line edit sends one on Escape), then OK to it, and
// Cancel to the agreement page. A frame still open after ten seconds ends with -2.
class PageGestures : public CSetupDlg {
 protected:
  BOOL OnInitDialog() override {
    BOOL result = CSetupDlg::OnInitDialog();
    // Timer 1 ends the dialog with -2 after ten seconds, so a frame that never asks its question
    // cannot hold the test forever.
    SetTimer(GetSafeHwnd(), 1, 10000, GiveUp);
    PostMessageA(CurrentPage->GetSafeHwnd(), WM_CLOSE, 0, 0);
    return result;
  }
  void OnOK() override {
    // The base handler runs first and moves to the next page. Only then, at index 1, is Cancel
    // posted to the agreement page.
    CSetupDlg::OnOK();
    if (PageIndex == 1) PostMessageA(CurrentPage->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  }

 private:
  static void CALLBACK GiveUp(HWND frame, UINT, UINT_PTR, DWORD) { ::EndDialog(frame, -2); }
};

TEST_F(WizardPages, PagesHandOkAndCancelToTheFrame) {
  theSetupState.ProductVersion = {6, 10, 3, 0};
  PageGestures frame;
  // The position and whether its page was still shown, at each question.
  std::vector<std::pair<int, bool>> asked;
  // Worked: the close request asks at page 0 and is answered No while IDOK is posted to the
  // welcome page. The frame's OnOK moves to page 1 and posts Cancel, which asks again and is
  // answered Yes, so DoModal returns IDCANCEL rather than the timer's -2.
  const INT_PTR result = RunFrame(frame, [&](const fw::MessageBoxCall& call) {
    EXPECT_EQ(call.text, ResourceText(IDS_CANCEL_QUESTION));
    // The frame itself is shown once these first messages are handled.
    const HWND page = frame.CurrentPage->GetSafeHwnd();
    // The page's visibility is read from its style bit, because the frame itself may not be shown
    // when the first question comes.
    asked.emplace_back(frame.PageIndex, (GetWindowLongA(page, GWL_STYLE) & WS_VISIBLE) != 0);
    if (asked.size() == 1) {
      PostMessageA(frame.CurrentPage->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
      return IDNO;
    }
    return IDYES;
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(0, true)) << "the close request to the welcome page";
  EXPECT_EQ(asked[1], std::make_pair(1, true)) << "Cancel to the agreement page, after OK to the welcome page";
}

}  // namespace
