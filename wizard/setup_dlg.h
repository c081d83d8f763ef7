// The wizard's frame: the picture, the Back, Next and Cancel buttons, and one
// page at a time inside it. It runs the installation from the ready page.
#pragma once
#include <memory>
#include <string>

#include "framework/dialog.h"
#include "install/install_transaction.h"

class CSetupDlg : public CDialog {
 public:
  CSetupDlg();
  ~CSetupDlg() override;

  // Position in the page sequence: 0 welcome, 1 agreement, 2 destination,
  // 3 program group, 4 ready, 5 installed (the ready page shows the result),
  // 6 finished; -1 before the frame opens.
  int PageIndex = -1;
  // The page now shown; the frame owns it.
  std::unique_ptr<CDialog> CurrentPage;
  // The frame's caption as first shown.
  std::string SavedCaption;
  // What the installation did, once it has run.
  InstallOutcome Outcome;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  BOOL OnInitDialog() override;
  // The Next step, the install step and Finish.
  void OnOK() override;
  // Asks before the wizard ends with IDCANCEL; after the installation, Finish.
  void OnCancel() override;
  BOOL OnCommand(WORD id, WORD code, HWND control) override;
  void OnBack();

 private:
  // Asks the current page to close; false when it refuses.
  bool LeaveCurrentPage();
  // Builds and shows the page at PageIndex (or installs, or finishes).
  void EnterPage();
  void PlaceCurrentPage();
  // False, after saying so, when the volume has too little room.
  bool HasRoomToInstall();
  void Install();
  void Finish();
  HWND ReadyPageItem(int id) const;

  CWnd CancelButton;
  CWnd Picture;
  CWnd BackButton;
  CWnd NextButton;
};
