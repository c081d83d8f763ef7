#!/usr/bin/env python3
"""bench-peers.py PACKAGE OUT_DIR: the benchmark's two peers of setup.

Writes OUT_DIR/lumishot6.nsi (for makensis) and OUT_DIR/lumishot6.wxs (for
wixl): installers of the package folder's files as setup places them
(LmShot6.exe, setup.exe as LmUnInst.exe, readme.txt, LmShot6Man.chm and the
DataNN folders), each into a folder of its own beside setup's under the
32-bit Program Files, with the shortcuts setup makes in a silent install: in
the all-users programs folder the group "Lumishot 6" with "Lumishot 6",
"Lumishot 6 Help", "Read about Lumishot 6" and "Uninstall Lumishot 6", and
"Lumishot 6" on the all-users desktop. Both register the product as setup
does (its key, App Paths, an Uninstall entry) and take all of it away again
on uninstall: the NSIS uninstaller file by file from the list written here,
the MSI by its components. Prints the MSI's product code.
"""
import os
import sys
import uuid
from xml.sax.saxutils import quoteattr

GROUP = "Lumishot 6"
PRODUCT_EXE = "LmShot6.exe"
# The files setup places from the package folder's top, by their installed
# name, with the name they have in the package.
TOP_FILES = [("LmShot6.exe", "LmShot6.exe"), ("LmUnInst.exe", "setup.exe"),
             ("readme.txt", "readme.txt"), ("LmShot6Man.chm", "LmShot6Man.chm")]
# The group's shortcuts: name and the installed file they open.
GROUP_LINKS = [("Lumishot 6", "LmShot6.exe"), ("Lumishot 6 Help", "LmShot6Man.chm"),
               ("Read about Lumishot 6", "readme.txt")]
UNINSTALL_LINK = "Uninstall Lumishot 6"
NSIS_FOLDER = "Lumishot 6 NSIS"
MSI_FOLDER = "Lumishot 6 MSI"
NSIS_UNINSTALLER = "uninst.exe"
PUBLISHER = "Orvantic Technology LLC"
UNINSTALL_PARENT = r"SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
APP_PATHS_KEY = r"SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\LmShot6.exe"
VENDOR_KEY = r"SOFTWARE\Orvantic"
# The MSI's product code, fixed: the benchmark removes the product by it.
PRODUCT_CODE = "1d7e0c56-3b0e-4d0f-9b55-2c5a4f3e6b01"


def payload(package):
    """The package's DataNN folders and their files, sorted: [(folder, [names])]."""
    folders = sorted(d for d in os.listdir(package)
                     if d.startswith("Data") and os.path.isdir(os.path.join(package, d)))
    return [(d, sorted(os.listdir(os.path.join(package, d)))) for d in folders]


def nsis_str(text):
    """A quoted NSIS string, whose variables ($INSTDIR, ...) NSIS expands."""
    return '"' + text.replace('"', '$\\"') + '"'


def lit(text):
    """Text that NSIS takes as it is: a package path may hold a $."""
    return text.replace("$", "$$")


def nsis_script(package, out_exe):
    product_key = VENDOR_KEY + "\\" + NSIS_FOLDER
    uninstall_key = UNINSTALL_PARENT + "\\" + NSIS_FOLDER
    data = payload(package)
    lines = [
        "Unicode true",
        "Name " + nsis_str(GROUP),
        "OutFile " + nsis_str(lit(out_exe)),
        "InstallDir " + nsis_str("$PROGRAMFILES\\" + NSIS_FOLDER),
        "RequestExecutionLevel admin",
        # The payload is random data and setup's package is not compressed
        # either: the installer copies stored bytes, as setup copies files.
        "SetCompress off",
        # Setup checks no checksum of its package; NSIS would read the whole
        # installer once more before it starts.
        "CRCCheck off",
        "Page instfiles",
        "UninstPage instfiles",
        "",
        "Section",
        "  SetShellVarContext all",
        "  SetOutPath $INSTDIR",
    ]
    for installed, source in TOP_FILES:
        lines.append("  File " + nsis_str("/oname=" + installed) + " " + nsis_str(lit(os.path.join(package, source))))
    for folder, names in data:
        lines.append("  SetOutPath " + nsis_str("$INSTDIR\\" + folder))
        lines.extend("  File " + nsis_str(lit(os.path.join(package, folder, n))) for n in names)
    lines += [
        "  SetOutPath $INSTDIR",
        "  WriteUninstaller " + nsis_str("$INSTDIR\\" + NSIS_UNINSTALLER),
        "  CreateDirectory " + nsis_str("$SMPROGRAMS\\" + GROUP),
    ]
    for name, target in GROUP_LINKS:
        lines.append("  CreateShortCut " + nsis_str("$SMPROGRAMS\\%s\\%s.lnk" % (GROUP, name))
                     + " " + nsis_str("$INSTDIR\\" + target))
    lines += [
        "  CreateShortCut " + nsis_str("$SMPROGRAMS\\%s\\%s.lnk" % (GROUP, UNINSTALL_LINK))
        + " " + nsis_str("$INSTDIR\\" + NSIS_UNINSTALLER),
        "  CreateShortCut " + nsis_str("$DESKTOP\\%s.lnk" % GROUP) + " " + nsis_str("$INSTDIR\\" + PRODUCT_EXE),
        "  WriteRegStr HKLM %s AllUsers 1" % nsis_str(product_key),
        "  WriteRegStr HKLM %s InstalledPath $INSTDIR" % nsis_str(product_key),
        "  WriteRegStr HKLM %s \"\" %s" % (nsis_str(APP_PATHS_KEY), nsis_str("$INSTDIR\\" + PRODUCT_EXE)),
        "  WriteRegStr HKLM %s Contact Support" % nsis_str(uninstall_key),
        "  WriteRegStr HKLM %s DisplayName %s" % (nsis_str(uninstall_key), nsis_str(GROUP)),
        "  WriteRegStr HKLM %s DisplayVersion 6.10.03" % nsis_str(uninstall_key),
        "  WriteRegStr HKLM %s Publisher %s" % (nsis_str(uninstall_key), nsis_str(PUBLISHER)),
        "  WriteRegStr HKLM %s UninstallString %s" % (nsis_str(uninstall_key),
                                                       nsis_str('"$INSTDIR\\%s"' % NSIS_UNINSTALLER)),
        "  WriteRegStr HKLM %s URLInfoAbout http://www.orvantic.example" % nsis_str(uninstall_key),
        "SectionEnd",
        "",
        # What was installed, file by file, as setup's uninstaller removes
        # what its log names; no recursive removal of the folder.
        "Section Uninstall",
        "  SetShellVarContext all",
        "  Delete " + nsis_str("$INSTDIR\\" + NSIS_UNINSTALLER),
    ]
    for name, _ in GROUP_LINKS + [(UNINSTALL_LINK, None)]:
        lines.append("  Delete " + nsis_str("$SMPROGRAMS\\%s\\%s.lnk" % (GROUP, name)))
    lines += [
        "  RMDir " + nsis_str("$SMPROGRAMS\\" + GROUP),
        "  Delete " + nsis_str("$DESKTOP\\%s.lnk" % GROUP),
    ]
    lines.extend("  Delete " + nsis_str("$INSTDIR\\" + installed) for installed, _ in TOP_FILES)
    for folder, names in data:
        lines.extend("  Delete " + nsis_str("$INSTDIR\\%s\\%s" % (folder, n)) for n in names)
        lines.append("  RMDir " + nsis_str("$INSTDIR\\" + folder))
    lines += [
        "  RMDir $INSTDIR",
        "  DeleteRegKey HKLM " + nsis_str(uninstall_key),
        "  DeleteRegKey HKLM " + nsis_str(APP_PATHS_KEY),
        "  DeleteRegKey HKLM " + nsis_str(product_key),
        "  DeleteRegKey /ifempty HKLM " + nsis_str(VENDOR_KEY),
        "SectionEnd",
    ]
    return "\n".join(lines) + "\n"


def wix_source(package, product_code):
    """The WiX source; its file sources are relative to the package folder,
    where wixl is run."""
    # Component GUIDs follow from the product code and the file, so that the
    # same package makes the same MSI.
    def guid(name):
        return "{%s}" % str(uuid.uuid5(uuid.UUID(product_code), name)).upper()

    a = quoteattr
    components = []
    out = []

    def component(indent, cid, key, body):
        components.append(cid)
        out.append('%s<Component Id=%s Guid=%s>' % (indent, a(cid), a(guid(key))))
        out.extend(indent + "  " + line for line in body)
        out.append(indent + '</Component>')

    out += ['<?xml version="1.0" encoding="utf-8"?>',
            '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
            '  <Product Id=%s Name=%s Language="1033" Version="6.10.3.1" Manufacturer=%s UpgradeCode=%s>'
            % (a("{%s}" % product_code.upper()), a(GROUP), a(PUBLISHER), a(guid("upgrade"))),
            '    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>',
            # wixl packs the files into one cabinet inside the .msi, as a
            # package carried as one file is made.
            '    <Media Id="1" Cabinet="payload.cab" EmbedCab="yes"/>',
            '    <Directory Id="TARGETDIR" Name="SourceDir">',
            '      <Directory Id="ProgramFilesFolder">',
            '        <Directory Id="INSTALLDIR" Name=%s>' % a(MSI_FOLDER)]
    file_ids = {}
    for n, (installed, source) in enumerate(TOP_FILES):
        file_ids[installed] = "top%d" % n
        component("          ", "ctop%d" % n, installed,
                  ['<File Id=%s Name=%s Source=%s KeyPath="yes"/>' % (a(file_ids[installed]), a(installed), a(source))])
    for d, (folder, names) in enumerate(payload(package)):
        out.append('          <Directory Id="data%d" Name=%s>' % (d, a(folder)))
        for n, name in enumerate(names):
            component("            ", "c%d_%d" % (d, n), folder + "\\" + name,
                      ['<File Id="f%d_%d" Name=%s Source=%s KeyPath="yes"/>' % (d, n, a(name), a(folder + "/" + name))])
        out.append('          </Directory>')
    out += ['        </Directory>',
            '      </Directory>',
            '      <Directory Id="ProgramMenuFolder">',
            '        <Directory Id="ProgramGroup" Name=%s>' % a(GROUP)]
    # The shortcuts and the registry in one component of the group's folder,
    # whose key path is a machine-wide value: a per-machine installation.
    product_key = VENDOR_KEY + "\\" + MSI_FOLDER
    body = ['<RegistryValue Root="HKLM" Key=%s Name="AllUsers" Type="string" Value="1" KeyPath="yes"/>'
            % a(product_key),
            '<RegistryValue Root="HKLM" Key=%s Name="InstalledPath" Type="string" Value="[INSTALLDIR]"/>'
            % a(product_key),
            '<RegistryValue Root="HKLM" Key=%s Type="string" Value="[#%s]"/>' % (a(APP_PATHS_KEY), file_ids[PRODUCT_EXE])]
    for n, (name, target) in enumerate(GROUP_LINKS):
        body.append('<Shortcut Id="link%d" Name=%s Target="[#%s]" WorkingDirectory="INSTALLDIR"/>'
                    % (n, a(name), file_ids[target]))
    body += ['<Shortcut Id="linkuninstall" Name=%s Target="[SystemFolder]msiexec.exe" Arguments="/x [ProductCode]"/>'
             % a(UNINSTALL_LINK),
             '<Shortcut Id="linkdesktop" Directory="DesktopFolder" Name=%s Target="[#%s]" WorkingDirectory="INSTALLDIR"/>'
             % (a(GROUP), file_ids[PRODUCT_EXE]),
             '<RemoveFolder Id="removegroup" On="uninstall"/>']
    component("          ", "registration", "registration", body)
    out += ['        </Directory>',
            '      </Directory>',
            '      <Directory Id="DesktopFolder"/>',
            '    </Directory>',
            '    <Feature Id="Complete" Level="1">']
    out.extend('      <ComponentRef Id=%s/>' % a(c) for c in components)
    out += ['    </Feature>',
            # Wine's Windows Installer takes the current user's programs and
            # desktop folders whatever ALLUSERS says; Windows takes the
            # all-users ones for a per-machine installation, set here as
            # Windows resolves them.
            '    <CustomAction Id="AllUsersPrograms" Property="ProgramMenuFolder"'
            ' Value="[CommonAppDataFolder]Microsoft\\Windows\\Start Menu\\Programs\\"/>',
            '    <CustomAction Id="AllUsersDesktop" Property="DesktopFolder" Value="[%PUBLIC]\\Desktop\\"/>',
            '    <InstallExecuteSequence>',
            '      <Custom Action="AllUsersPrograms" Before="CostFinalize"/>',
            '      <Custom Action="AllUsersDesktop" Before="CostFinalize"/>',
            '    </InstallExecuteSequence>',
            '  </Product>', '</Wix>']
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: bench-peers.py PACKAGE OUT_DIR")
    package, out_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "lumishot6.nsi"), "w", encoding="utf-8") as f:
        f.write(nsis_script(package, os.path.join(out_dir, "lumishot6-nsis.exe")))
    with open(os.path.join(out_dir, "lumishot6.wxs"), "w", encoding="utf-8") as f:
        f.write(wix_source(package, PRODUCT_CODE))
    print("{%s}" % PRODUCT_CODE.upper())


if __name__ == "__main__":
    main()
