#include "framework/message_box.h"

#include "framework/app.h"
#include "framework/window.h"

namespace fw {
namespace {
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}
}  // namespace

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT style) {
  if (Hook()) return Hook()(MessageBoxCall{owner, text, caption, style});
  return MessageBoxA(owner, text.c_str(), caption.c_str(), style);
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

}  // namespace fw

int AfxMessageBox(const std::string& text, UINT style) {
  if ((style & MB_TYPEMASK) == MB_OK && (style & MB_ICONMASK) == 0) style |= MB_ICONEXCLAMATION;
  std::string caption;
  HWND owner = nullptr;
  if (CWinApp* app = AfxGetApp()) {
    caption = app->AppTitle();
    // The box belongs to the main window's open dialog (the folder browser),
    // so that it is that dialog the box disables while it is up.
    if (app->MainWnd && app->MainWnd->GetSafeHwnd()) owner = GetLastActivePopup(app->MainWnd->GetSafeHwnd());
  }
  return fw::ShowMessageBox(owner, text, caption, style);
}
