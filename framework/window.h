// A window the program talks to by handle: a control bound to an id of a
// dialog, or the dialog itself. It does not own the window.
#pragma once
#include <windows.h>

#include <string>

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND GetSafeHwnd() const { return hwnd_; }
  void Attach(HWND window) { hwnd_ = window; }
  HWND Detach() {
    HWND w = hwnd_;
    hwnd_ = nullptr;
    return w;
  }

  // Each does nothing (and gives an empty or zero result) while no window is bound.
  std::string GetWindowText() const;
  void SetWindowText(const std::string& text) const;
  void ShowWindow(int command) const;
  void EnableWindow(bool enable) const;
  void SetFocus() const;
  bool IsWindowVisible() const;

 protected:
  HWND hwnd_ = nullptr;
};

// The text of any window; empty for none.
std::string WindowText(HWND window);
