// The program group page: the group's name and the Startup and desktop
// shortcuts. The name is checked whenever the page is left.
#pragma once
#include <string>

#include "framework/dialog.h"

class CGroupDlg : public CDialog {
 public:
  explicit CGroupDlg(HWND parent);

  // The leave hook: refuses, after string 23, 25 or 24, a name shorter than
  // three characters once trimmed, one with a character that no folder name
  // can hold, or the name of a Startup folder; otherwise stores the name
  // (trimmed) and both options, then closes.
  BOOL DestroyWindow() override;

  int AutoStartCheck = 0;
  int DesktopIconCheck = 0;
  std::string GroupText;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  BOOL OnInitDialog() override;

 private:
  CWnd NameBox;
};

// The name without white space (space, tab, line feed, vertical tab, form
// feed, carriage return) at either end.
std::string TrimWhiteSpace(const std::string& text);
