// Removal of an installed copy of the product.
#pragma once
#include <string>
#include <vector>

#include "framework/files.h"
#include "uninstall/log_removal.h"

// What an uninstallation did, for its closing message and exit code.
struct UninstallOutcome {
  // Files of the product that could not be removed: the uninstaller, its
  // log, the product's keys and its entry in the list of installed programs
  // stay with them, so that the uninstallation can be run again.
  std::vector<std::string> Remaining;
  // Files in use, deleted at the next restart.
  std::vector<std::string> AtRestart;
  // The install folder was given but is not a full path: no file was touched.
  bool FilesSkipped = false;
  bool Complete() const { return Remaining.empty(); }
};

// The installed uninstaller and the install log, as they are when the
// uninstallation starts: at the end they are deleted only when they are still
// those files (a setup that ran meanwhile may have put new ones in their place).
struct LastFiles {
  std::string Uninstaller;
  fw::FileId UninstallerId;
  fw::FileId LogId;
};
LastFiles NoteLastFiles(const std::string& folder, const std::string& uninstaller);

// The exit code of an uninstallation: 1603 when files of the product stay,
// 3010 when some go at the restart, 0 otherwise.
int ExitCodeOf(const UninstallOutcome& outcome);

// Removes the product installed in `folder` (full path, normally ending in a
// backslash; one is added when missing), in an order that can always be
// started again: the image file types it took over go back to their earlier
// handlers; restart-time operations that would act in the folder are taken
// back (a staged copy would put a file of the product back); the files,
// shortcuts and folders the install logs record, and the shortcuts and group
// under their default names in every scope; then, only when no file of the
// product stays, its registry keys with the entry in the list of installed
// programs last, and the installed `uninstaller`, the install log and the
// folder when nothing else is left in it. A file in use is deleted at the
// next restart. Files are touched only when `folder` is a full path (a drive
// letter and "\", or "\\server\share").
UninstallOutcome RunUninstallation(const std::string& folder, const std::string& uninstaller);

// The same in two steps, for an uninstaller that waits for the result: all
// but the last files (the keys and the list's entry included)...
UninstallOutcome RemoveProduct(const std::string& folder);
// ...and, once the installed uninstaller has ended, the last files: the
// uninstaller and the install log where they are still those `last` names,
// and the folder when nothing else is left in it. Nothing when the product
// was not removed completely. What goes at the restart is added to `outcome`.
void RemoveLastFiles(const std::string& folder, const LastFiles& last, UninstallOutcome& outcome);

// The files, shortcuts and folders of that removal, through `actions`, but
// for the uninstaller, the install log and the install folder: what the
// install logs record (exactly the recorded files where the log keeps a
// record), the partial copies of an interrupted installation, and the
// default-named shortcuts and group in every scope. A preview passes actions
// that only note them.
void RemoveInstalledFiles(const std::string& folder, RemovalActions& actions);

// The last of them: the installed uninstaller, the install log, and the
// install folder when it is empty.
void RemoveUninstallerAndLog(const std::string& folder, const std::string& uninstaller, RemovalActions& actions);
