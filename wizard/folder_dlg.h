// The install type and destination page. The folder is changed only through
// the shell's folder browser; every rule on it applies to the browser's pick.
#pragma once
#include <windows.h>

#include <string>

#include "framework/dialog.h"

class CFolderDlg : public CDialog {
 public:
  explicit CFolderDlg(HWND parent);

  // Stores the install type into the settings, then closes. Never refuses.
  BOOL DestroyWindow() override;

  // Opens the folder browser on the destination and takes the pick by the
  // page's rules: refused for a folder of the older product line (string 14);
  // a non-empty folder without the product gets "\Lumishot 6" appended.
  void OnBrowse();
  // The browser's callback: preselects the destination, and keeps the browser
  // open (after string 13) for a typed name that is no folder.
  static int CALLBACK BrowseCallback(HWND browser, UINT event, LPARAM param, LPARAM data);
  // Shows string 19 in the note when a repeat setup's destination holds the
  // product, otherwise the template's note.
  void UpdateFolderNote();
  // Files and folders in `folder` (hidden ones too, not "." and ".."); 0 when
  // it cannot be listed.
  static int CountFolderEntries(const std::string& folder);

  std::string TemplateNote;
  // 0 current user only, 1 all users, -1 none selected.
  int InstallType = -1;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WORD id, WORD code, HWND control) override;

 private:
  CWnd FolderText;
};
