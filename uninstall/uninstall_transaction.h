// Removal of an installed copy of the product.
#pragma once
#include <string>

#include "uninstall/log_removal.h"

// Removes the product installed in `folder` (full path, normally ending in a
// backslash; one is added when missing): its registry keys, the image file
// types it took over (given back to their earlier handlers), what the install
// logs record, the install log, the install folder when nothing is left in it,
// and the shortcuts and program group under their default names in every scope.
// Reports nothing; whatever cannot be removed stays. Files are touched only
// when `folder` is a full path (a drive letter and "\", or "\\server\share").
void RunUninstallation(const std::string& folder);

// The files, shortcuts and folders of that removal alone, through `actions`:
// what the install logs record, the install log, the install folder when
// nothing is left in it, and the default-named shortcuts and group in every
// scope. RunUninstallation removes them with SystemRemoval(); a preview passes
// actions that only note them.
void RemoveInstalledFiles(const std::string& folder, RemovalActions& actions);
