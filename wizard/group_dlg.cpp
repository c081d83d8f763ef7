#include "wizard/group_dlg.h"

#include "app/path_rules.h"
#include "app/registry_access.h"
#include "app/setup_state.h"
#include "framework/message_box.h"
#include "framework/strings.h"
#include "resource_ids.h"

namespace {

constexpr std::string::size_type kShortestGroupName = 3;
constexpr char kWhiteSpace[] = " \t\n\v\f\r";

// Lower-case name of a Startup folder (all users' or the current user's): the
// part of its path after the last backslash; empty when the value is missing.
std::string StartupFolderName(bool allUsers) {
  std::string path = GetShellFolder(ShellFolder::Startup, allUsers);
  std::string::size_type slash = path.rfind('\\');
  if (slash != std::string::npos) path.erase(0, slash + 1);
  return fw::LowerCaseAnsi(path);
}

}  // namespace

std::string TrimWhiteSpace(const std::string& text) {
  std::string::size_type first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return std::string();
  std::string::size_type last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

CGroupDlg::CGroupDlg(HWND parent) : CDialog(IDD_GROUP, parent) {}

void CGroupDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Control(dx, IDC_GROUP_NAME, NameBox);
  DDX_Check(dx, IDC_AUTOSTART, AutoStartCheck);
  DDX_Check(dx, IDC_DESKTOP_ICON, DesktopIconCheck);
  DDX_Text(dx, IDC_GROUP_NAME, GroupText);
}

BOOL CGroupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const SetupState& s = theSetupState;
  AutoStartCheck = s.AutoStart;
  DesktopIconCheck = s.DesktopIcon;
  GroupText = s.GroupName;
  UpdateData(FALSE);
  return TRUE;
}

BOOL CGroupDlg::DestroyWindow() {
  if (!UpdateData(TRUE)) return FALSE;
  // The box keeps what the user typed; only the stored name is trimmed.
  const std::string name = TrimWhiteSpace(GroupText);
  if (name.size() < kShortestGroupName) {
    AfxMessageBox(fw::LoadResourceString(nullptr, IDS_GROUP_TOO_SHORT), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // The group is a folder: a name it cannot have would leave the Start menu
  // without the product's shortcuts.
  if (!IsUsableGroupName(name)) {
    AfxMessageBox(fw::LoadResourceString(nullptr, IDS_GROUP_BAD_CHARACTER), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // Shortcuts in a Startup folder would start with Windows: refused whichever
  // install type was chosen.
  const std::string lower = fw::LowerCaseAnsi(name);
  if (lower == StartupFolderName(false) || lower == StartupFolderName(true)) {
    AfxMessageBox(fw::LoadResourceString(nullptr, IDS_GROUP_UNUSABLE), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  SetupState& s = theSetupState;
  s.AutoStart = AutoStartCheck;
  s.DesktopIcon = DesktopIconCheck;
  s.GroupName = name;
  return CDialog::DestroyWindow();
}
