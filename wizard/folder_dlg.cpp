#include "wizard/folder_dlg.h"

#include <objbase.h>
#include <shlobj.h>

#include "app/path_rules.h"
#include "app/setup_state.h"
#include "framework/files.h"
#include "framework/handles.h"
#include "framework/message_box.h"
#include "framework/strings.h"
#include "resource_ids.h"

namespace {

// Only file-system folders, a box to type a name, typed names checked, the
// resizable browser with its own new-folder button.
constexpr UINT kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE;

struct ItemListTraits {
  using value_type = LPITEMIDLIST;
  static value_type none() { return nullptr; }
  static bool empty(LPITEMIDLIST p) { return p == nullptr; }
  static void close(LPITEMIDLIST p) {
    IMalloc* malloc = nullptr;
    if (SUCCEEDED(SHGetMalloc(&malloc)) && malloc) {
      malloc->Free(p);
      malloc->Release();
    }
  }
};
using UniqueItemList = fw::UniqueResource<ItemListTraits>;

std::string ResourceText(UINT id) { return fw::LoadResourceString(nullptr, id); }

}  // namespace

CFolderDlg::CFolderDlg(HWND parent) : CDialog(IDD_FOLDER, parent) {}

void CFolderDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Control(dx, IDC_FOLDER_TEXT, FolderText);
  DDX_Radio(dx, IDC_CURRENT_USER, InstallType);
}

BOOL CFolderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TemplateNote = WindowText(GetDlgItem(IDC_FOLDER_NOTE));
  UpdateFolderNote();
  FolderText.SetWindowText(theSetupState.InstallDir);
  InstallType = theSetupState.AllUsers;
  UpdateData(FALSE);
  return TRUE;
}

BOOL CFolderDlg::OnCommand(WORD id, WORD code, HWND control) {
  if (id == IDC_BROWSE && code == BN_CLICKED) {
    OnBrowse();
    return TRUE;
  }
  return CDialog::OnCommand(id, code, control);
}

BOOL CFolderDlg::DestroyWindow() {
  UpdateData(TRUE);
  theSetupState.AllUsers = InstallType;
  return CDialog::DestroyWindow();
}

void CFolderDlg::UpdateFolderNote() {
  const SetupState& s = theSetupState;
  const bool previousCopy = !s.IsNewInstall && fw::PathExists(s.InstallDir + product::kProductExe);
  ::SetWindowTextA(GetDlgItem(IDC_FOLDER_NOTE),
                 previousCopy ? ResourceText(IDS_PREVIOUS_COPY_FOLDER).c_str() : TemplateNote.c_str());
}

int CFolderDlg::CountFolderEntries(const std::string& folder) {
  WIN32_FIND_DATAA entry;
  fw::UniqueFind find(FindFirstFileA(JoinPath(folder, "*").c_str(), &entry));
  if (!find) return 0;
  int count = 0;
  do {
    const std::string name = entry.cFileName;
    if (name != "." && name != "..") ++count;
  } while (FindNextFileA(find.get(), &entry));
  return count;
}

int CALLBACK CFolderDlg::BrowseCallback(HWND browser, UINT event, LPARAM param, LPARAM data) {
  switch (event) {
    case BFFM_INITIALIZED:
      SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(theSetupState.InstallDir.c_str()));
      return 0;
    case BFFM_VALIDATEFAILEDA:
      AfxMessageBox(ResourceText(IDS_INVALID_FOLDER), MB_OK | MB_ICONEXCLAMATION);
      return 1;
    default:
      return 0;
  }
}

void CFolderDlg::OnBrowse() {
  SetupState& s = theSetupState;
  const std::string title = ResourceText(IDS_SELECT_FOLDER);
  char displayName[MAX_PATH] = "";
  BROWSEINFOA info{};
  info.hwndOwner = GetSafeHwnd();
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = kBrowseFlags;
  info.lpfn = BrowseCallback;
  info.lParam = 0;

  // The browser with its new-folder button runs on COM; once started, COM
  // stays for the rest of the process (the shortcuts use it too).
  CoInitialize(nullptr);

  // The destination is made for a moment so that the browser can open on it;
  // only a folder made here is removed again.
  const std::string shownFolder = s.InstallDir;
  const bool madeShownFolder = CreateDirectoryA(shownFolder.c_str(), nullptr) != FALSE;
  UniqueItemList chosenItem(SHBrowseForFolderA(&info));
  if (madeShownFolder) RemoveDirectoryA(shownFolder.c_str());
  if (!chosenItem) return;

  char path[MAX_PATH] = "";
  if (!SHGetPathFromIDListA(chosenItem.get(), path)) return;
  std::string chosen = path;

  // A folder made in the browser, or any other empty one, exists again only
  // when the installation makes it.
  RemoveDirectoryA(chosen.c_str());
  // A folder made in the browser inside the shown destination keeps that one
  // until now.
  if (madeShownFolder) RemoveDirectoryA(shownFolder.c_str());

  if (fw::PathExists(chosen + product::kOldProductExe4) || fw::PathExists(chosen + product::kOldProductExe5)) {
    AfxMessageBox(ResourceText(IDS_OLD_VERSION_FOLDER), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!fw::PathExists(JoinPath(chosen, product::kProductExeName)) && CountFolderEntries(chosen) != 0)
    chosen = JoinPath(chosen, product::kProductName);

  s.InstallDir = chosen;
  FolderText.SetWindowText(s.InstallDir);
  UpdateFolderNote();
}
