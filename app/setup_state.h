// The program-wide settings, and the product's fixed names (app/product.h).
#pragma once
#include <windows.h>
#include <string>

#include "app/product.h"
#include "app/version_number.h"

struct SetupState {
  std::string InstallDir;
  std::string SourceDir;
  std::string GroupName;
  int IsNewInstall = 0;
  int IsUpgrade = 0;
  int RunAfterInstall = 0;
  int AllUsers = 0;
  int AutoStart = 0;
  int DesktopIcon = 1;
  int Silent = 0;
  VersionNumber ProductVersion;
};

extern SetupState theSetupState;
