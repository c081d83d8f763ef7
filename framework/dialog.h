// Dialogs built from the program's templates: run modally (the wizard's frame)
// or created as a modeless child of another window (its pages), with command
// dispatch and a small data exchange between members and controls.
#pragma once
#include <windows.h>

#include <string>

#include "framework/window.h"

class CDialog;

// One pass of the data exchange: towards the controls (SaveAndValidate false)
// or from them into the members. A control id the dialog does not have marks
// the pass as failed.
class CDataExchange {
 public:
  CDataExchange(CDialog& dialog, bool saveAndValidate) : Dialog(dialog), SaveAndValidate(saveAndValidate) {}
  // The control of that id, or null (and the pass failed).
  HWND PrepareCtrl(int id);

  CDialog& Dialog;
  const bool SaveAndValidate;
  bool Failed = false;
};

// Binds the control object to the dialog's control of that id, once.
void DDX_Control(CDataExchange& dx, int id, CWnd& control);
// The text of a control: in the ANSI code page, or as the control holds it,
// whatever the code page can show.
void DDX_Text(CDataExchange& dx, int id, std::string& value);
void DDX_Text(CDataExchange& dx, int id, std::wstring& value);
// The state of a check box: 0 unticked, 1 ticked (2 indeterminate).
void DDX_Check(CDataExchange& dx, int id, int& value);
// The position of the selected radio button in the group that starts at the
// control of that id (radio buttons only counted, up to the next control that
// starts a group); -1 when none is selected.
void DDX_Radio(CDataExchange& dx, int id, int& value);

class CDialog : public CWnd {
 public:
  // templateId: the dialog template in the application's resources.
  explicit CDialog(UINT templateId, HWND parent = nullptr) : templateId_(templateId), parent_(parent) {}
  ~CDialog() override;

  // Runs the dialog modally; the value given to EndDialog, or -1 when the
  // window could not be made.
  INT_PTR DoModal();
  // Creates the window as a modeless dialog (a child when the template says
  // so) of the parent given at construction. True when it exists.
  bool Create();
  // Closes the window. Pages override it to store their input first and to
  // refuse (return false, nothing closed) when it is not acceptable.
  virtual BOOL DestroyWindow();
  void EndDialog(INT_PTR result);

  // Runs the data exchange; false when a pass failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  HWND GetDlgItem(int id) const { return hwnd_ ? ::GetDlgItem(hwnd_, id) : nullptr; }
  UINT TemplateId() const { return templateId_; }

 protected:
  // Runs the data exchange towards the controls; true lets the system set the focus.
  virtual BOOL OnInitDialog();
  // IDOK: the data exchange from the controls, then the end of a modal run with IDOK.
  virtual void OnOK();
  // IDCANCEL: the end of a modal run with IDCANCEL.
  virtual void OnCancel();
  // A command from a control or an accelerator; true when handled. The base
  // handles IDOK and IDCANCEL: a child dialog hands them to its parent.
  virtual BOOL OnCommand(WORD id, WORD code, HWND control);
  virtual void DoDataExchange(CDataExchange& dx) {}

  HWND Parent() const { return parent_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  UINT templateId_;
  HWND parent_;
};
