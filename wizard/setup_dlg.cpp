#include "wizard/setup_dlg.h"

#include <utility>
#include <vector>

#include "app/disk_space.h"
#include "app/setup_state.h"
#include "framework/message_box.h"
#include "framework/strings.h"
#include "install/install_transaction.h"
#include "install/room_check.h"
#include "resource_ids.h"
#include "wizard/folder_dlg.h"
#include "wizard/group_dlg.h"
#include "wizard/saved_texts.h"
#include "wizard/start_dlg.h"
#include "wizard/welcome_pages.h"

namespace {

enum PagePosition {
  kWelcome = 0,
  kAgreement = 1,
  kDestination = 2,
  kProgramGroup = 3,
  kReady = 4,
  kInstalled = 5,
};

constexpr int kPageGap = 4;  // pixels between the picture and the page

std::string ResourceText(UINT id) { return fw::LoadResourceString(nullptr, id); }

// The first few names of what is missing, and how many more there are.
std::string MissingNames(const InstallOutcome& outcome) {
  constexpr size_t kShown = 3;
  std::vector<std::string> names = outcome.NotPlaced;
  if (outcome.Ran && !outcome.ProductPlaced && names.empty()) names.push_back(product::kProductExeName);
  for (const std::string& link : outcome.ShortcutsMissing) {
    const std::string::size_type slash = link.rfind('\\');
    names.push_back(slash == std::string::npos ? link : link.substr(slash + 1));
  }
  if (outcome.LogMissing) names.push_back(product::kInstallLogName);
  std::string text;
  for (size_t i = 0; i < names.size() && i < kShown; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > kShown) text += " (+" + std::to_string(names.size() - kShown) + ")";
  return text;
}

}  // namespace

CSetupDlg::CSetupDlg() : CDialog(IDD_SETUP, nullptr) {}

CSetupDlg::~CSetupDlg() = default;

void CSetupDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Control(dx, IDCANCEL, CancelButton);
  DDX_Control(dx, IDC_PICTURE, Picture);
  DDX_Control(dx, IDC_BACK, BackButton);
  DDX_Control(dx, IDOK, NextButton);
}

BOOL CSetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SavedNextText = NextButton.GetWindowText();
  SavedCancelText = CancelButton.GetWindowText();
  OnOK();
  return FALSE;  // the first page has set the focus
}

BOOL CSetupDlg::OnCommand(WORD id, WORD code, HWND control) {
  if (id == IDC_BACK && code == BN_CLICKED) {
    OnBack();
    return TRUE;
  }
  return CDialog::OnCommand(id, code, control);
}

bool CSetupDlg::LeaveCurrentPage() {
  if (!CurrentPage) return true;
  if (!CurrentPage->DestroyWindow()) return false;
  CurrentPage.reset();
  return true;
}

void CSetupDlg::OnOK() {
  // Enter (from the frame or, through it, from a page) is Next only while the
  // button can be pressed: not while the installation runs.
  if (!::IsWindowEnabled(NextButton.GetSafeHwnd())) return;
  // From the ready page on, the page stays through the install and Finish.
  if (PageIndex < kReady && !LeaveCurrentPage()) return;
  // Nothing is changed on a volume that cannot take the installation.
  if (PageIndex == kReady && !HasRoomToInstall()) return;
  ++PageIndex;
  EnterPage();
}

void CSetupDlg::OnBack() {
  // Back is hidden on the welcome page and disabled from the install on.
  if (PageIndex <= kWelcome || PageIndex > kReady) return;
  if (!LeaveCurrentPage()) return;
  --PageIndex;
  EnterPage();
}

void CSetupDlg::OnCancel() {
  // Once the installation has run, cancelling cannot leave the machine as it
  // was: Escape and the close box finish as the Finish button does.
  if (PageIndex >= kInstalled) {
    OnOK();
    return;
  }
  if (AfxMessageBox(ResourceText(IDS_CANCEL_QUESTION), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
    EndDialog(IDCANCEL);
}

void CSetupDlg::EnterPage() {
  if (SavedCaption.empty()) SavedCaption = WindowText(GetSafeHwnd());
  if (PageIndex != kAgreement) {
    NextButton.SetWindowText(SavedNextText);
    CancelButton.SetWindowText(SavedCancelText);
  }
  const HWND frame = GetSafeHwnd();
  switch (PageIndex) {
    case kWelcome:
      CurrentPage = std::make_unique<CIntoDlg>(frame);
      CurrentPage->Create();
      BackButton.ShowWindow(SW_HIDE);
      break;
    case kAgreement:
      NextButton.SetWindowText(ResourceText(IDS_YES));
      CancelButton.SetWindowText(ResourceText(IDS_NO));
      BackButton.ShowWindow(SW_SHOW);
      Picture.ShowWindow(SW_HIDE);
      CurrentPage = std::make_unique<CAgreementDlg>(frame);
      CurrentPage->Create();
      ::SetWindowTextA(frame, ResourceText(IDS_ACCEPT_AGREEMENT).c_str());
      return;  // the agreement page places itself; the focus stays
    case kDestination:
      CurrentPage = std::make_unique<CFolderDlg>(frame);
      CurrentPage->Create();
      break;
    case kProgramGroup:
      CurrentPage = std::make_unique<CGroupDlg>(frame);
      CurrentPage->Create();
      break;
    case kReady:
      CurrentPage = std::make_unique<CStartDlg>(frame);
      CurrentPage->Create();
      break;
    case kInstalled:
      Install();
      return;
    default:
      Finish();
      return;
  }
  PlaceCurrentPage();
}

void CSetupDlg::PlaceCurrentPage() {
  const HWND frame = GetSafeHwnd();
  ::SetWindowTextA(frame, SavedCaption.c_str());
  Picture.ShowWindow(SW_SHOW);
  NextButton.EnableWindow(true);
  NextButton.SetFocus();
  RECT picture{};
  GetWindowRect(Picture.GetSafeHwnd(), &picture);
  POINT corners[2] = {{picture.left, picture.top}, {picture.right, picture.bottom}};
  ScreenToClient(frame, &corners[0]);
  ScreenToClient(frame, &corners[1]);
  picture = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  // In a mirrored frame the conversion gives the right edge first.
  if (GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) std::swap(picture.left, picture.right);
  if (CurrentPage)
    SetWindowPos(CurrentPage->GetSafeHwnd(), HWND_TOP, picture.right + kPageGap, picture.top, 0, 0,
                 SWP_NOSIZE | SWP_SHOWWINDOW);
}

HWND CSetupDlg::ReadyPageItem(int id) const { return CurrentPage ? CurrentPage->GetDlgItem(id) : nullptr; }

void CSetupDlg::Install() {
  ::ShowWindow(ReadyPageItem(IDC_READY_TEXT), SW_HIDE);
  ::ShowWindow(ReadyPageItem(IDC_READY_HINT), SW_HIDE);
  ::ShowWindow(ReadyPageItem(IDC_INSTALLING), SW_SHOW);
  // No message is handled while the installation runs: paint the notice now.
  if (CurrentPage) UpdateWindow(CurrentPage->GetSafeHwnd());
  BackButton.EnableWindow(false);
  NextButton.EnableWindow(false);
  CancelButton.EnableWindow(false);
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));

  Outcome = RunInstallation();

  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  NextButton.EnableWindow(true);
  NextButton.SetWindowText(ResourceText(IDS_FINISH_BUTTON));
  ::ShowWindow(ReadyPageItem(IDC_INSTALLING), SW_HIDE);
  HWND run = ReadyPageItem(IDC_RUN_PRODUCT);
  SendMessageA(run, BM_SETCHECK, BST_UNCHECKED, 0);
  ::ShowWindow(run, SW_SHOW);
  if (Outcome.Succeeded()) {
    ::SetWindowTextA(ReadyPageItem(IDC_READY_TEXT), ResourceText(IDS_INSTALL_SUCCESS).c_str());
    ::SetWindowTextA(ReadyPageItem(IDC_READY_HINT), ResourceText(IDS_PRESS_FINISH).c_str());
  } else {
    ::SetWindowTextA(ReadyPageItem(IDC_READY_TEXT), ResourceText(IDS_INSTALL_FAILED).c_str());
    const std::string missing = fw::FillStrings(ResourceText(IDS_INSTALL_MISSING), {MissingNames(Outcome)});
    ::SetWindowTextA(ReadyPageItem(IDC_READY_HINT), missing.c_str());
  }
  ::ShowWindow(ReadyPageItem(IDC_READY_TEXT), SW_SHOW);
  ::ShowWindow(ReadyPageItem(IDC_READY_HINT), SW_SHOW);
  NextButton.SetFocus();
}

bool CSetupDlg::HasRoomToInstall() {
  const RoomCheck room = CheckRoomForInstallation();
  if (room.Enough) return true;
  AfxMessageBox(fw::FillStrings(ResourceText(IDS_NOT_ENOUGH_SPACE),
                                {theSetupState.InstallDir, FormatSize(room.Needed, Rounding::Up),
                                 FormatSize(room.Free, Rounding::Down)}),
                MB_OK | MB_ICONEXCLAMATION);
  return false;
}

void CSetupDlg::Finish() {
  theSetupState.RunAfterInstall =
      SendMessageA(ReadyPageItem(IDC_RUN_PRODUCT), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  CDialog::OnOK();
}
