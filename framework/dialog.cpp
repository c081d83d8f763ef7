/*
 * Connects template-based dialogs to their CDialog objects and moves data between members and
 * controls. DialogProc stores the object pointer in the window's DWLP_USER slot on WM_INITDIALOG,
 * routes WM_COMMAND to OnCommand and clears the link on WM_NCDESTROY, so hwnd_ is set only while
 * the window exists. UpdateData runs DoDataExchange with a CDataExchange whose direction the DDX_
 * functions follow; a missing control fails the pass, and a failed pass keeps OnOK from ending the
 * dialog.
 */
#include "framework/dialog.h"

#include "framework/app.h"

namespace {

HINSTANCE Resources() {
  CWinApp* app = AfxGetApp();
  return app && app->ResourceInstance ? app->ResourceInstance : GetModuleHandleA(nullptr);
}

// A group may hold other controls; only those that answer WM_GETDLGCODE as radio buttons get a
// position.
bool IsRadioButton(HWND control) {
  return (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = Dialog.GetDlgItem(id);
  if (!control) Failed = true;
  return control;
}

void DDX_Control(CDataExchange& dx, int id, CWnd& control) {
  // An object already attached is left as it is, so repeated passes bind it once.
  if (control.GetSafeHwnd()) return;
  if (HWND window = dx.PrepareCtrl(id)) control.Attach(window);
}

void DDX_Text(CDataExchange& dx, int id, std::string& value) {
  HWND control = dx.PrepareCtrl(id);
  if (!control) return;
  if (dx.SaveAndValidate) value = WindowText(control);
  else SetWindowTextA(control, value.c_str());
}

void DDX_Text(CDataExchange& dx, int id, std::wstring& value) {
  HWND control = dx.PrepareCtrl(id);
  if (!control) return;
  if (dx.SaveAndValidate) {
    // One extra character for the terminating null; the string is then cut to the length actually
    // copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, &text[0], static_cast<int>(text.size()))));
    value = text;
  } else {
    SetWindowTextW(control, value.c_str());
  }
}

void DDX_Check(CDataExchange& dx, int id, int& value) {
  HWND control = dx.PrepareCtrl(id);
  if (!control) return;
  if (dx.SaveAndValidate) value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
  else SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange& dx, int id, int& value) {
  HWND control = dx.PrepareCtrl(id);
  if (!control) return;
  // Starting at -1 makes a group with nothing checked read as -1.
  if (dx.SaveAndValidate) value = -1;
  int position = 0;
  do {
    if (IsRadioButton(control)) {
      if (dx.SaveAndValidate) {
        if (SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) value = position;
      } else {
        SendMessageA(control, BM_SETCHECK, position == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      ++position;
    }
    // The walk ends at the next sibling with WS_GROUP or after the last sibling; the first control
    // starts the group itself and is never tested. With three radios and the second checked, the
    // result is 1.
    control = GetWindow(control, GW_HWNDNEXT);
  } while (control && !(GetWindowLongA(control, GWL_STYLE) & WS_GROUP));
}

CDialog::~CDialog() {
  // A page whose window still exists is closed without its leave hook.
  if (hwnd_) ::DestroyWindow(hwnd_);
}

INT_PTR CDialog::DoModal() {
  return DialogBoxParamA(Resources(), MAKEINTRESOURCEA(templateId_), parent_, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

bool CDialog::Create() {
  if (hwnd_) return true;
  return CreateDialogParamA(Resources(), MAKEINTRESOURCEA(templateId_), parent_, DialogProc,
                            reinterpret_cast<LPARAM>(this)) != nullptr;
}

BOOL CDialog::DestroyWindow() { return hwnd_ ? ::DestroyWindow(hwnd_) : FALSE; }

void CDialog::EndDialog(INT_PTR result) {
  if (hwnd_) ::EndDialog(hwnd_, result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  if (!hwnd_) return FALSE;
  CDataExchange dx(*this, saveAndValidate != FALSE);
  DoDataExchange(dx);
  return dx.Failed ? FALSE : TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange leaves the dialog open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WORD id, WORD code, HWND control) {
  // Buttons report clicks; Enter and Escape arrive as commands without a
  // notification code of their own.
  if (code != BN_CLICKED && control) return FALSE;
  if (id != IDOK && id != IDCANCEL) return FALSE;
  // A dialog inside another (a page of a wizard) never ends itself: OK and
  // Cancel that reach it are its parent's. They come from the keyboard in
  // its controls, and from the close request a multi-line edit sends its
  // dialog on Escape (the system turns it into Cancel).
  if (hwnd_ && parent_ && (GetWindowLongA(hwnd_, GWL_STYLE) & WS_CHILD)) {
    // Sent with no notification code and no control handle, so the parent's OnCommand takes it as
    // a keyboard OK or Cancel.
    SendMessageA(parent_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return TRUE;
  }
  if (id == IDOK) OnOK();
  else OnCancel();
  return TRUE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    dialog->hwnd_ = window;
    return dialog->OnInitDialog();
  }
  auto* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG or after WM_NCDESTROY find no object and are left to
  // the system.
  if (!dialog) return FALSE;
  switch (message) {
    case WM_COMMAND:
      return dialog->OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_NCDESTROY:
      // Clearing both links keeps later messages and the destructor away from a window that is
      // gone.
      SetWindowLongPtrA(window, DWLP_USER, 0);
      dialog->hwnd_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}
