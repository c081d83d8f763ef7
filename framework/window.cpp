#include "framework/window.h"

#include <vector>

std::string WindowText(HWND window) {
  if (!window) return std::string();
  int n = GetWindowTextLengthA(window);
  if (n <= 0) return std::string();
  // The length may count more than the text turns out to hold (it is measured
  // before a conversion of character sets); the copy's own count is the one used.
  std::vector<char> text(static_cast<size_t>(n) + 1, '\0');
  int copied = GetWindowTextA(window, text.data(), n + 1);
  return std::string(text.data(), copied > 0 ? static_cast<size_t>(copied) : 0u);
}

std::string CWnd::GetWindowText() const { return WindowText(hwnd_); }

void CWnd::SetWindowText(const std::string& text) const {
  if (hwnd_) ::SetWindowTextA(hwnd_, text.c_str());
}

void CWnd::ShowWindow(int command) const {
  if (hwnd_) ::ShowWindow(hwnd_, command);
}

void CWnd::EnableWindow(bool enable) const {
  if (hwnd_) ::EnableWindow(hwnd_, enable ? TRUE : FALSE);
}

void CWnd::SetFocus() const {
  if (hwnd_) ::SetFocus(hwnd_);
}

bool CWnd::IsWindowVisible() const { return hwnd_ && ::IsWindowVisible(hwnd_); }
