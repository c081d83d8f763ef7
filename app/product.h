// The product's fixed names: files, folders, registry keys, the instance list,
// the vendor's pages, and the exit codes. Portable (no Win32): the package
// checker judges packages by the same names. Paths that begin with a backslash
// are appended to a folder that has none.
#pragma once
#include <cstddef>

namespace product {
inline constexpr char kSetupExeName[] = "setup.exe";
inline constexpr char kProductExe[] = "\\LmShot6.exe";
inline constexpr char kProductExeName[] = "LmShot6.exe";
inline constexpr char kOldProductExe4[] = "\\LmShot.exe";
inline constexpr char kOldProductExe5[] = "\\LmShot5.exe";
inline constexpr char kOldHandlerValue[] = "LmShotOld";
inline constexpr char kUninstallerExe[] = "\\LmUnInst.exe";
inline constexpr char kUninstallerExeName[] = "LmUnInst.exe";
inline constexpr char kInstallLog[] = "\\LmUnInst.log";
inline constexpr char kInstallLogName[] = "LmUnInst.log";
inline constexpr char kOlderInstallLog[] = "\\install.log";
inline constexpr char kOlderInstallLogName[] = "install.log";
inline constexpr char kHomePageUrl[] = "\\HomePage.url";
inline constexpr char kHelpFile[] = "\\LmShot6Man.chm";
inline constexpr char kReadmeFile[] = "\\readme.txt";
inline constexpr char kSettingsFileName[] = "LmShot6.ini";
inline constexpr char kAgreementFileName[] = "agreement.txt";
// The most of the agreement the wizard shows: far beyond any licence a person
// reads, small enough for the box to take in at once.
inline constexpr std::size_t kLargestAgreement = 1024 * 1024;
inline constexpr char kLinkExtension[] = ".lnk";
inline constexpr char kProbeSuffix[] = ".toinst";
inline constexpr char kOldSuffix[] = ".old";
inline constexpr char kNewSuffix[] = ".new";
// A copy being written, before it takes the name of the file it becomes:
// never a product name. An installation writes its copies into a folder of
// this name in the install folder; other placements beside the destination.
inline constexpr char kPartialSuffix[] = ".lmtmp";
inline constexpr char kPartialFolderName[] = "LmSetup.lmtmp";
inline constexpr char kProductFolder[] = "\\Lumishot 6";
inline constexpr char kProductName[] = "Lumishot 6";
inline constexpr char kWininitFile[] = "WININIT.INI";
inline constexpr char kRenameSection[] = "rename";
inline constexpr char kDeleteKeyPrefix[] = "NUL=";
inline constexpr char kTempPrefix[] = "uni";

inline constexpr char kVendorName[] = "Orvantic";
inline constexpr char kProductKey[] = "SOFTWARE\\Orvantic\\Lumishot 6";
inline constexpr char kAppPathsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LmShot6.exe";
inline constexpr char kAppPathsParent[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
inline constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumishot 6";
inline constexpr char kUninstallParent[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr char kFileExtsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
inline constexpr char kDocumentType[] = "LS6.Document";
inline constexpr char kHandlerValue[] = "Application";
inline constexpr char kPublisher[] = "Orvantic Technology LLC";

inline constexpr char kInstanceAppName[] = "Orvantic.Lumishot-XR.v4";
inline constexpr char kWindowTitlePrefix[] = "Lumishot";
inline constexpr char kSfxVariable[] = "sfxname";
inline constexpr char kAppDataReference[] = "%APPDATA%";
inline constexpr char kVendorUrl[] = LM_VENDOR_URL;
inline constexpr char kInstallScriptPage[] = "/lsxr/InstScript.asp";
inline constexpr char kInstalledPage[] = "/lsxr/installed.asp";

inline constexpr unsigned kCloseRequestParam = 1001;  // wParam of the WM_CLOSE posted to running instances

// Exit codes, as deployment tools read them, the same for setup, the
// uninstaller and its temporary copy, silent or not: 0 done; 1 the package is
// damaged; 3010 done, but something takes effect only at the next restart (a
// staged file, a file left for deletion); 1602 the user cancelled or declined;
// 1603 failed: an installation that changed nothing for want of room, could
// not place a file of the manifest, its shortcuts or its log, or has no
// product executable in place, or an uninstallation that left files of the
// product; 1618 another setup or uninstaller of the product is running.
inline constexpr int kExitDamagedPackage = 1;
inline constexpr int kExitRestartNeeded = 3010;
inline constexpr int kExitCancelled = 1602;
inline constexpr int kExitFailed = 1603;
inline constexpr int kExitAnotherRunning = 1618;
}  // namespace product
