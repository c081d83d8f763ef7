// The ready page: no logic of its own; the frame drives its controls.
#pragma once
#include "framework/dialog.h"
#include "resource_ids.h"

class CStartDlg : public CDialog {
 public:
  explicit CStartDlg(HWND parent) : CDialog(IDD_START, parent) {}
};
