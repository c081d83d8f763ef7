// The application object: chooses the run mode and hands over to setup, the
// uninstaller's relaunch, or the self-deleting removal.
#pragma once
#include <string>

#include "framework/app.h"
#include "uninstall/uninstall_transaction.h"

class CSetupApp : public CWinApp {
 public:
  CSetupApp() = default;
  BOOL InitInstance() override;

 protected:
  // The hand-overs of the three run modes. Tests of the mode choice replace them.
  // Both return the exit code of the run.
  virtual int EnterSetup();
  virtual int EnterRelaunch();
  // The temporary copy's work before its closing message: wait for the installed
  // uninstaller to end, schedule the own file for deletion, remove the
  // product, the installed uninstaller last. True when the removal ran, with
  // what it did in `outcome`; false, with nothing done, for an empty path.
  virtual bool RemoveAsTemporaryCopy(const std::string& installedUninstaller, UninstallOutcome& outcome);
};
