// uninstall_preview.exe [INSTALL_FOLDER]: lists the files, shortcuts and folders
// that the uninstaller would remove for the product installed in INSTALL_FOLDER
// (by default the registered one), and removes nothing. It runs the
// uninstaller's own removal code with actions that only note each item, and
// answer what follows as if it had gone: a folder counts as empty once every
// entry in it is on the list. Run it on the machine (or in the Wine prefix)
// that holds the installation, with the rights the uninstaller would have.
//
// Output: one line per item, in the order the uninstaller removes them:
//   file C:\Program Files\Lumishot 6\LmShot6.exe
//   shortcut C:\...\Programs\Lumishot 6\Lumishot 6.lnk
//   folder C:\...\Programs\Lumishot 6
// Exit code 0; 1 when no installation is registered and no folder is given.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

#include "app/path_rules.h"
#include "app/registry_access.h"
#include "app/setup_state.h"
#include "framework/handles.h"
#include "framework/strings.h"
#include "uninstall/uninstall_transaction.h"

// The base's version look-up names the program-wide settings.
SetupState theSetupState;

namespace {

class PreviewActions : public RemovalActions {
 public:
  bool RemoveFile(const std::string& path) override {
    // DeleteFileA refuses a read-only file.
    return Remove(path, GetFileAttributesA(path.c_str()), false);
  }

  bool RemoveFoundFile(const std::string& path, unsigned long attributes) override {
    return Remove(path, attributes, true);
  }

  bool RemoveFolder(const std::string& path) override {
    if (Gone(path)) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    const std::string folder = FolderPrefix(path);
    WIN32_FIND_DATAA entry;
    fw::UniqueFind find(FindFirstFileA((folder + "*").c_str(), &entry));
    if (find) {
      do {
        const std::string name = entry.cFileName;
        if (name != "." && name != ".." && !Gone(folder + name)) return false;
      } while (FindNextFileA(find.get(), &entry));
    }
    if (!CanBeDeleted(path, FILE_FLAG_BACKUP_SEMANTICS)) return false;
    Note("folder", WithoutTrailingSeparator(path));
    return true;
  }

 private:
  bool Remove(const std::string& path, DWORD attributes, bool evenReadOnly) {
    if (Gone(path)) return false;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && !evenReadOnly) return false;
    // DeleteFileA also refuses a file that another program holds open without
    // sharing its deletion.
    if (!CanBeDeleted(path, 0)) return false;
    Note(IsShortcutPath(path) ? "shortcut" : "file", path);
    return true;
  }

  static std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
    return path;
  }

  // Names compare as the file system compares them: either separator, any case.
  static std::string Key(const std::string& path) {
    return fw::LowerCaseAnsi(WithoutTrailingSeparator(WithBackslashes(path)));
  }

  bool Gone(const std::string& path) const { return gone_.count(Key(path)) != 0; }

  static bool CanBeDeleted(const std::string& path, DWORD flags) {
    fw::UniqueHandle handle(CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, flags, nullptr));
    return static_cast<bool>(handle);
  }

  void Note(const char* kind, const std::string& path) {
    gone_.insert(Key(path));
    std::printf("%s %s\n", kind, path.c_str());
  }

  std::set<std::string> gone_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : FindInstalledFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "uninstall_preview: no installation of %s is registered; name its folder\n",
                 product::kProductName);
    return 1;
  }
  PreviewActions actions;
  RemoveInstalledFiles(folder, actions);
  // The uninstaller and its log go last, once everything else has gone.
  RemoveUninstallerAndLog(folder, JoinPath(folder, product::kUninstallerExeName), actions);
  return 0;
}
