#include "wizard/welcome_pages.h"

#include <cstdio>
#include <vector>

#include "app/setup_state.h"
#include "app/text_encoding.h"
#include "framework/handles.h"
#include "framework/strings.h"
#include "resource_ids.h"

namespace {

constexpr int kAgreementMargin = 4;  // pixels from the frame's client corner

struct FileTraits {
  using value_type = std::FILE*;
  static value_type none() { return nullptr; }
  static bool empty(std::FILE* f) { return f == nullptr; }
  static void close(std::FILE* f) { std::fclose(f); }
};
using UniqueFile = fw::UniqueResource<FileTraits>;

// The edit control's own window procedure, kept on the agreement box.
constexpr char kEditProcedure[] = "LmEditProcedure";

// A multi-line edit keeps Enter and Escape for itself: Escape becomes a close
// request to its page, Enter looks for a default button in the page, which
// has none. The agreement box gives both up, so that the frame's keyboard
// handling takes them as everywhere else: Enter presses the default button,
// Escape is Cancel. A Unicode procedure, so that the text passes unconverted.
LRESULT CALLBACK LeaveEnterAndEscape(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto edit = reinterpret_cast<WNDPROC>(GetPropA(box, kEditProcedure));
  LRESULT code =
      edit ? CallWindowProcW(edit, box, message, wParam, lParam) : DefWindowProcW(box, message, wParam, lParam);
  if (message == WM_NCDESTROY) RemovePropA(box, kEditProcedure);
  if (message == WM_GETDLGCODE && lParam) {
    const MSG* key = reinterpret_cast<const MSG*>(lParam);
    if (key->message == WM_KEYDOWN && (key->wParam == VK_RETURN || key->wParam == VK_ESCAPE))
      code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
  }
  return code;
}

}  // namespace

std::string FormatWelcomeVersion(const std::string& format, uint32_t major, uint32_t minor, uint32_t release,
                                 uint32_t build) {
  std::string suffix;
  if (build != 0) suffix = "Beta " + std::to_string(build);
  const int a = static_cast<int>(major), b = static_cast<int>(minor), c = static_cast<int>(release);
  int n = std::snprintf(nullptr, 0, format.c_str(), a, b, c, suffix.c_str());
  if (n < 0) return format;
  std::vector<char> text(static_cast<size_t>(n) + 1);
  std::snprintf(text.data(), text.size(), format.c_str(), a, b, c, suffix.c_str());
  return std::string(text.data(), static_cast<size_t>(n));
}

CIntoDlg::CIntoDlg(HWND parent) : CDialog(IDD_INTO, parent) {}

void CIntoDlg::DoDataExchange(CDataExchange& dx) { DDX_Control(dx, IDC_VERSION_TEXT, VersionText); }

BOOL CIntoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const VersionNumber& v = theSetupState.ProductVersion;
  VersionText.SetWindowText(FormatWelcomeVersion(VersionText.GetWindowText(), v.Major, v.Minor, v.Release, v.Build));
  return TRUE;
}

std::string ReadAgreementText(const std::string& path, std::size_t limit) {
  UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::string();
  std::string text(limit, '\0');
  size_t n = std::fread(&text[0], 1, limit, file.get());
  text.resize(n);
  if (n == limit && std::fgetc(file.get()) != EOF) {
    // Cut after a whole line, so that no character of a multi-byte code page
    // is split.
    std::string::size_type end = text.rfind('\n');
    if (end != std::string::npos) text.resize(end + 1);
  }
  return text;
}

std::wstring DecodeAgreementText(const std::string& bytes) {
  if (StartsWithUtf8Mark(bytes)) return fw::DecodeText(bytes.substr(sizeof kUtf8Mark - 1), CP_UTF8);
  // Bytes of an ANSI text beyond ASCII seldom form valid UTF-8, and ASCII
  // reads the same either way.
  return fw::DecodeText(bytes, IsValidUtf8(bytes) ? CP_UTF8 : CP_ACP);
}

CAgreementDlg::CAgreementDlg(HWND parent) : CDialog(IDD_AGREEMENT, parent) {}

void CAgreementDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Control(dx, IDC_AGREEMENT_TEXT, AgreementBox);
  DDX_Text(dx, IDC_AGREEMENT_TEXT, AgreementText);
}

BOOL CAgreementDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // By its bare name: setup runs in the package folder it was started from.
  AgreementText = DecodeAgreementText(ReadAgreementText(product::kAgreementFileName, kAgreementLimit));
  UpdateData(FALSE);
  HWND box = AgreementBox.GetSafeHwnd();
  // With user32's calls: comctl32's subclassing would add an import, one more
  // library that a copy planted beside setup could stand in for.
  SetPropA(box, kEditProcedure, reinterpret_cast<HANDLE>(GetWindowLongPtrW(box, GWLP_WNDPROC)));
  SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LeaveEnterAndEscape));
  SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  SendMessageA(box, EM_SCROLLCARET, 0, 0);
  SetWindowPos(GetSafeHwnd(), HWND_TOP, kAgreementMargin, kAgreementMargin, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateData(FALSE);
  return FALSE;
}
