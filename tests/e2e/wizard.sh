#!/usr/bin/env bash
# The interactive setup as a person meets it, driven through the real windows
# of setup.exe under Xvfb, in a Wine desktop of its own (one X window the size
# of the screen, in which Wine draws every window with its frame and title
# bar). Where it matters how a key or click arrives, it comes through the X
# server as a person's does (xdotool). Three runs:
#   1. cancelled on the program group page (Escape, then Yes): nothing installed,
#      no web page, the product not started although -runafter asked for it;
#   2. a new installation from end to end: the frame in the middle of the
#      screen, every page, Cancel answered No on each, Escape and Enter with the
#      focus in the licence text (the cancel question, then Yes), Back and Next
#      keeping the choices, the folder browser's rules with real folders, the
#      group-name refusals on Next and on Back, "Installing ..." before the
#      work, the result read back as the silent tests read it, Escape on the
#      finished page finishing: the after-install page with the query of
#      HomePage.url, and "Run Lumishot" left unticked winning over -runafter;
#   3. the same version again: string 17, the destination page's note for the
#      installed copy, a group from the old install log that no folder can be
#      named giving way to the default, a group name that climbs out of the
#      programs folder, "Run Lumishot" ticked and the close box starting the
#      installed product, no web page.
# With LM_SCREENS_DIR set, a picture of the frame on each page, title bar
# included, is kept there (see scripts/refresh-screens.sh).
source "$(dirname "$0")/lib.sh"

pkg=$LM_WORK/e2e-wizard/pkg
browsed=$LM_WORK/e2e-wizard/browsed.txt
work_win='C:\WizardTest'
work=$(unix_path "$work_win")
FRAME='Lumishot Setup'
AGREEMENT='Please accept the License Agreement'
BROWSER='Browse for Folder'
PRODUCT_WINDOW='Lumishot 6 - fixture'
programs_win=$(shell_folder_win HKLM 'Common Programs')
programs=$(unix_path "$programs_win")
user_programs=$(shell_folder HKCU Programs)
string_11='Do you really want to cancel Lumishot setup?'
string_14='Lumishot ver. 6 can not be installed into the same folder where the old version 4 or 5 is installed. Please select a different folder.'
string_17='Lumishot ver. 6.10.03.01 is already installed on this machine.\n\nWould you like to run this setup again to select different options or repair the files?'
string_19='This folder already contains a previous copy of Lumishot 6. To upgrade or re-install that copy, please do not change the destination folder.'
string_23='Error: Please enter a valid group name, minimum 3 letters'
string_24='Error: Can not install shortcuts into this group, please select a different name.'
string_25='Error: A group name can not contain any of the characters < > : " | ? *, please enter a different name.'
template_note='To install into a different folder, Click Browse, and select another one.'
version_lines='Lumishot ver. 6.10.03 Beta 1\nOrvantic Technology LLC\nAll rights reserved. Licensed, not sold.'
current_user='Install for the Current User only'
all_users='Install for All Users of this computer (you should be an Administrator to install that way)'
autostart='Auto-start Lumishot when Windows starts'
desktop_icon='Add Lumishot icon to the desktop'

# The wizard's own desktop, the size of the screen: the driver works there and
# starts setup there. Its size is in the registry before any program opens it,
# since Wine reads it when the desktop is first used.
DESKTOP=LmWizard
read -r screen_w screen_h < <(xdotool getdisplaygeometry) || fail "no X display for xdotool"
WT reg.exe add 'HKCU\Software\Wine\Explorer\Desktops' /v "$DESKTOP" /d "${screen_w}x${screen_h}" /f >/dev/null 2>&1 \
  || fail "cannot give the desktop its size"
export LM_DESKTOP=$DESKTOP

cleanup() {
  driver close "$PRODUCT_WINDOW" 1001 >/dev/null 2>&1 || true
  # The driver that started setup, and setup itself, which would otherwise
  # hold the test's output open.
  [ -n "${setup_pid:-}" ] && kill "$setup_pid" 2>/dev/null || true
  local pid
  for pid in $(prefix_pgrep 'e2e-wizard.pkg.setup\.exe' || true); do kill "$pid" 2>/dev/null || true; done
  reset_product
  rm -rf "$work" "$programs/../../Escape" "$user_programs/../../Escape" "$programs/My Tools" "$user_programs/My Tools"
  WT reg.exe delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
cleanup
mkdir -p "$LM_WORK/e2e-wizard"
record_browser "$browsed"
driver_start

make_package "$pkg" 6.10.3.1
printf 'URL=http://www.orvantic.example/start?id=7\r\n' > "$pkg/HomePage.url"
printf 'File Copy: HomePage.url\r\n' >> "$pkg/LmUnInst.log"
mkdir -p "$work/Empty" "$work/Full" "$work/Other" "$work/Has6" "$work/Old5" "$work/Old4And6" "$work/Parent"
echo note > "$work/Full/a.txt"
echo note > "$work/Other/b.txt"
echo product > "$work/Has6/LmShot6.exe"
echo old > "$work/Old5/LmShot5.exe"
echo old > "$work/Old4And6/LmShot.exe" && echo product > "$work/Old4And6/LmShot6.exe"

# --- helpers ------------------------------------------------------------------

# Started by the driver on the wizard's desktop, in the package folder; the
# driver ends with setup's exit code. Wine's own complaints (drive Z: in the
# browser's tree) go to a file.
setup_exit=$LM_WORK/e2e-wizard/setup-exit.txt
start_setup() {
  : > "$setup_exit"
  (cd "$pkg" && exec "$LM_SOURCE/tests/wine-run.sh" "$LM_BUILD/windriver.exe" run "$(win_path_of_unix "$pkg")\setup.exe" \
     "$@" >"$setup_exit" 2>>"$LM_WORK/e2e-wizard/setup-stderr.txt") &
  setup_pid=$!
}
setup_ended() { ! kill -0 "$setup_pid" 2>/dev/null; }
# finish_setup EXPECTED_EXIT_CODE: the whole code, as the driver reports it
finish_setup() {
  wait_for 30 setup_ended || fail "setup did not end; it shows: $(driver dump "$FRAME")"
  wait "$setup_pid" || true
  setup_pid=
  local rc
  rc=$(tr -d '\r' <"$setup_exit" | sed -n 's/^exit code //p')
  [ "$rc" = "$1" ] || fail "setup ended with exit code ${rc:-(none)}, not $1"
}
# page CAPTION ID TEXT: wait until the control shows TEXT; keep the dump in $shown
page() { shown=$(driver waittext "$1" "$2" "$3" 15000) || fail "no '$3' in control $2 of '$1': $(driver dump "$1")"; }
# has LINE: the last dump holds that line
has() { holds_line "$shown" "$1" || fail "no line '$1' in:
$shown"; }
# picture visible|hidden: the frame's picture in the last dump (a bitmap: its
# text is whatever the system keeps of the template's resource number)
picture() {
  local line
  while IFS= read -r line; do [[ $line == "control 1002 Static $1 "* ]] && return 0; done <<<"$shown"
  fail "the picture is not $1 in:
$shown"
}
control_text() {
  sed -En "s/^control $1 [^ ]+ visible( (disabled|default|checked|unchecked))* (.*)\$/\\3/p" <<<"$shown" | head -1
}
# box TEXT: a message box of setup with that text is up; keep its dump
box() { page "$FRAME" 65535 "$1"; }
# answer ID: press a button of the message box that is up, and wait until it is gone
answer() { driver choose "$FRAME" "$1" || fail "cannot press button $1 of the box, or it stayed"; }
question_box() {  # the cancel question: Yes and No, No the default, an icon
  box "$string_11"
  has 'control 6 Button visible &Yes'
  has 'control 7 Button visible default &No'
  has 'control 1088 Static visible '
}
# Real input: the X server's pointer and keyboard, into the X window of the
# wizard's desktop, whose corner is read again each time (Wine makes it anew
# when a desktop has stood empty).
desktop_window() { xdotool search --name "^$DESKTOP - Wine desktop\$" | head -n1; }
# to_screen X Y: X server coordinates of a point of the wizard's desktop
to_screen() {
  local window corner
  window=$(desktop_window)
  [ -n "$window" ] || fail "no X window of the desktop $DESKTOP"
  corner=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^[XY]=//p' | paste -sd' ')
  read -r dx dy <<<"$corner"
  echo "$(($1 + dx)) $(($2 + dy))"
}
# real_click CAPTION ID|close: a click of the left button on the control, or
# on the window's close box
real_click() {
  local x y
  read -r x y < <(driver spot "$1" "$2") || fail "no '$2' of '$1' to click: $(driver dump "$1")"
  read -r x y < <(to_screen "$x" "$y")
  xdotool mousemove "$x" "$y" click 1
}
# real_key KEY: a key pressed on the keyboard, with the desktop's X window in focus
real_key() { xdotool windowfocus "$(desktop_window)" key "$1"; }
focus_is() { driver dump "$1" | grep -qx "focus $2"; }
# tab_to CAPTION ID: Tab pressed until the control has the focus
tab_to() {
  local n
  for n in 1 2 3 4 5 6; do
    focus_is "$1" "$2" && return 0
    real_key Tab
    sleep 0.2
  done
  focus_is "$1" "$2" || fail "Tab did not bring the focus to control $2 of '$1': $(driver dump "$1" | grep focus)"
}

# shot NAME [CAPTION]: the screen for the test's artefacts and, when asked, the
# window with its frame and title bar for the README
shot() {
  local caption=${2:-$FRAME}
  # The desktop in focus, so that the frame's title bar is drawn as active.
  xdotool windowfocus "$(desktop_window)"
  driver paint "$caption" >/dev/null || true
  screenshot "wizard-$1"
  if [ -n "${LM_SCREENS_DIR:-}" ]; then
    local x y w h
    read -r x y w h _ < <(driver place "$caption") || fail "no frame to take a picture of"
    read -r x y < <(to_screen "$x" "$y")
    mkdir -p "$LM_SCREENS_DIR"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$LM_SCREENS_DIR/$1.png"
  fi
}
# browse_pick PATH: Browse, click PATH in the browser's tree, OK
browse_pick() {
  driver click "$FRAME" 1005 >/dev/null
  driver wait "$BROWSER" 15000 >/dev/null || fail "no folder browser"
  driver pick "$BROWSER" "$1" || fail "cannot pick $1 in the browser"
  driver choose "$BROWSER" 1 || fail "the browser stayed open"
}
folder_is() {  # folder_is PATH NOTE: the destination page shows them
  page "$FRAME" 1013 "$1"
  [ "$(control_text 1006)" = "$2" ] || fail "note '$(control_text 1006)' with the folder $1"
}
browser_idle() { ! prefix_pgrep winebrowser >/dev/null; }
absent() { [ ! -e "$1" ]; }
not_empty() { compgen -G "$1/*" >/dev/null; }
product_running() { prefix_pgrep 'WizardTest.*LmShot6\.exe' >/dev/null; }

# --- 1. Cancelled on the program group page -----------------------------------

start_setup -runafter
page "$FRAME" 1003 "$version_lines"
driver click "$FRAME" 1 >/dev/null
page "$AGREEMENT" 1 Yes
driver click "$AGREEMENT" 1 >/dev/null
page "$FRAME" 1005 'B&rowse...'
browse_pick "$work_win\\Full"
folder_is "$work_win\\Full\\Lumishot 6" "$template_note"
driver check "$FRAME" 1002 1 || fail "cannot choose All Users"
driver click "$FRAME" 1 >/dev/null
page "$FRAME" 1000 'Lumishot 6'
driver settext "$FRAME" 1000 'Cancelled Group'
driver key "$FRAME" 1000 escape || fail "cannot press Escape"
question_box
answer 6
finish_setup 1602
[ ! -e "$work/Full/Lumishot 6" ] && [ ! -e "$(unix_path "$PROGRAM_FILES_WIN\\Lumishot 6")" ] \
  || fail "the cancelled setup left a folder"
[ -z "$(reg_value "$PRODUCT_KEY" Path)" ] || fail "the cancelled setup registered the product"
[ ! -e "$programs/Cancelled Group" ] && [ ! -e "$user_programs/Cancelled Group" ] || fail "a group was made"
! product_running || fail "the product was started after a cancelled setup"
wait_for 10 browser_idle || true
[ ! -s "$browsed" ] || fail "a web page was opened after a cancelled setup: $(cat "$browsed")"
ok "Escape on the group page, Yes: exit code 1602 (cancelled), nothing installed, no web page, no product start despite -runafter"

# --- 2. A new installation, page by page -------------------------------------

start_setup -runafter
page "$FRAME" 1003 "$version_lines"
has 'control 3 Button hidden < &Back'
has 'control 1 Button visible default &Next >'
has 'focus 1'
has 'control 2 Button visible Cancel'
picture visible
has "control 65535 Static visible $VENDOR_URL"
shot 1-welcome
ok "welcome page: version line 6.10.03 Beta 1, vendor, address; Back hidden, the focus on Next"

# In the middle of the screen's work area (to a pixel: the halves are rounded).
read -r x y w h area_x area_y area_w area_h < <(driver place "$FRAME") || fail "cannot read where the frame is"
off_centre() { local d=$(( 2 * ($1 - $2) - ($3 - $4) )); echo "${d#-}"; }
[ "$(off_centre "$x" "$area_x" "$area_w" "$w")" -le 1 ] && [ "$(off_centre "$y" "$area_y" "$area_h" "$h")" -le 1 ] \
  || fail "the frame ($w x $h) is at $x,$y of a work area of $area_w x $area_h at $area_x,$area_y"
ok "the frame opens in the middle of the screen: $x,$y, $w x $h in $area_w x $area_h"

# Cancel answered No changes nothing, whichever gesture asks.
driver click "$FRAME" 2 >/dev/null
question_box
answer 7
page "$FRAME" 1003 "$version_lines"
has 'control 3 Button hidden < &Back'

driver click "$FRAME" 1 >/dev/null
page "$AGREEMENT" 1 Yes
has 'control 3 Button visible < &Back'
has 'control 2 Button visible No'
picture hidden
[ "$(control_text 1000)" = "$(sed 's/\r/\\r/g' "$pkg/agreement.txt" | sed ':a;N;$!ba;s/\n/\\n/g')\\n" ] \
  || fail "the agreement box does not hold agreement.txt: $(control_text 1000)"
read -r _ sel_start sel_end _ first _ length < <(driver edit "$AGREEMENT" 1000)
[ "$sel_start" = "$sel_end" ] && [ "$first" = 0 ] || fail "agreement box: selection $sel_start-$sel_end, first line $first"
[ "$length" = "$(stat -c %s "$pkg/agreement.txt")" ] || fail "agreement box holds $length bytes"
shot 2-agreement "$AGREEMENT"
driver click "$AGREEMENT" 2 >/dev/null   # "No" asks the same question
question_box
answer 7
page "$AGREEMENT" 1 Yes
# Escape with the focus in the licence text, put there by a click: the same
# question, and the page is still there after No.
agreement_text=$(control_text 1000)
real_click "$AGREEMENT" 1000
wait_for 10 focus_is "$AGREEMENT" 1000 || fail "a click into the licence text left the focus elsewhere"
real_key Escape
question_box
answer 7
page "$AGREEMENT" 1000 "$agreement_text"
has 'control 1 Button visible default Yes'
has 'control 2 Button visible No'
ok "Escape in the licence text (focus from a click) asks string 11; No keeps the agreement page"
driver click "$AGREEMENT" 3 >/dev/null   # Back to the welcome page
page "$FRAME" 1 '&Next >'
has 'control 2 Button visible Cancel'
has 'control 3 Button hidden < &Back'
picture visible
has "control 1003 Static visible $version_lines"
driver click "$FRAME" 1 >/dev/null
page "$AGREEMENT" 1 Yes
ok "agreement page: agreement.txt whole, nothing selected, first line shown; Yes/No/Back; picture hidden; Back and Next restore the welcome page"
# Enter with the focus in the licence text, put there from the keyboard: Yes.
tab_to "$AGREEMENT" 1000
real_key Return
page "$FRAME" 1005 'B&rowse...'
ok "Enter in the licence text (focus from Tab) presses Yes"

page "$FRAME" 1005 'B&rowse...'
has 'control 1 Button visible default &Next >'
has 'focus 1'
has 'control 2 Button visible Cancel'
has "control 1001 Button visible checked $current_user"
has "control 1002 Button visible unchecked $all_users"
# The default folder under the system's Program Files folder for a 32-bit
# program ("C:\Program Files (x86)" on 64-bit Windows).
default_dir="$PROGRAM_FILES_WIN\\Lumishot 6"
folder_is "$default_dir" "$template_note"
shot 3-destination
driver check "$FRAME" 1002 1 || fail "cannot choose All Users"
driver close "$FRAME" >/dev/null   # the close box asks too
question_box
answer 7
page "$FRAME" 1005 'B&rowse...'
has "control 1002 Button visible checked $all_users"
folder_is "$default_dir" "$template_note"
ok "destination page: install type from the settings, the default folder, template note; close box answered No keeps both"

# The browser's rules, with real folders.
browse_pick "$work_win\\Old5"
box "$string_14"
has 'control 1 Button visible default OK'
answer 1
folder_is "$default_dir" "$template_note"
browse_pick "$work_win\\Old4And6"
box "$string_14"
answer 1
folder_is "$default_dir" "$template_note"
[ ! -e "$(unix_path "$default_dir")" ] || fail "the default folder, made for the browser, is still there"
ok "a folder holding LmShot5.exe, or LmShot.exe beside LmShot6.exe: string 14, the pick dropped"

browse_pick "$work_win\\Full"
folder_is "$work_win\\Full\\Lumishot 6" "$template_note"
[ -f "$work/Full/a.txt" ] && [ ! -e "$work/Full/Lumishot 6" ] || fail "the non-empty folder was changed"
browse_pick "$work_win\\Has6"
folder_is "$work_win\\Has6" "$template_note"
browse_pick "$work_win\\Empty"
folder_is "$work_win\\Empty" "$template_note"
[ ! -e "$work/Empty" ] || fail "the empty folder was not removed after the pick"
ok "non-empty folder gets \\Lumishot 6; one holding LmShot6.exe and an empty one are taken as they are; the empty one removed"

# A folder made with the browser's own button is taken and removed again; the
# destination made for the browser (C:\WizardTest\Empty, gone since) goes too.
driver click "$FRAME" 1005 >/dev/null
driver wait "$BROWSER" 15000 >/dev/null || fail "no folder browser"
[ -d "$work/Empty" ] || fail "the destination was not made for the browser to show"
driver pick "$BROWSER" "$work_win\\Parent" || fail "cannot pick Parent"
driver click "$BROWSER" 14150 >/dev/null
wait_for 10 not_empty "$work/Parent" || fail "the new-folder button made no folder"
made=$(cd "$work/Parent" && ls)
driver choose "$BROWSER" 1 || fail "the browser stayed open"
folder_is "$work_win\\Parent\\$made" "$template_note"
[ ! -e "$work/Parent/$made" ] && [ ! -e "$work/Empty" ] || fail "the new folder or the shown destination is still there"
# Cancelling the browser changes nothing and leaves nothing behind.
driver click "$FRAME" 1005 >/dev/null
driver wait "$BROWSER" 15000 >/dev/null || fail "no folder browser"
driver choose "$BROWSER" 2 || fail "the browser stayed open"
folder_is "$work_win\\Parent\\$made" "$template_note"
wait_for 10 absent "$work/Parent/$made" || fail "cancelling the browser left the destination behind"
ok "a folder made with '$made' is taken as it is and removed; Cancel in the browser changes nothing"

browse_pick "$work_win\\Full"
folder_is "$work_win\\Full\\Lumishot 6" "$template_note"
install_dir_win="$work_win\\Full\\Lumishot 6"
install_dir=$(unix_path "$install_dir_win")

# Program group page: the refusals on Next and on Back.
driver click "$FRAME" 1 >/dev/null
page "$FRAME" 1000 'Lumishot 6'
has "control 1008 Button visible unchecked $autostart"
has "control 1009 Button visible checked $desktop_icon"
shot 4-group
driver settext "$FRAME" 1000 '  ab  '
driver click "$FRAME" 1 >/dev/null
box "$string_23"
answer 1
page "$FRAME" 1000 '  ab  '
driver settext "$FRAME" 1000 ' STARTUP '
driver click "$FRAME" 1 >/dev/null
box "$string_24"
answer 1
driver settext "$FRAME" 1000 ''
driver click "$FRAME" 3 >/dev/null
box "$string_23"
answer 1
page "$FRAME" 1008 "$autostart"
driver settext "$FRAME" 1000 ' Startup'
driver click "$FRAME" 3 >/dev/null
box "$string_24"
answer 1
page "$FRAME" 1000 ' Startup'
driver settext "$FRAME" 1000 'Tools | Extras?'
driver click "$FRAME" 1 >/dev/null
box "$string_25"
has 'control 1 Button visible default OK'
answer 1
page "$FRAME" 1000 'Tools | Extras?'
driver settext "$FRAME" 1000 'My: Tools'
driver click "$FRAME" 3 >/dev/null
box "$string_25"
answer 1
page "$FRAME" 1000 'My: Tools'
ok "group page: a short name, a Startup folder's name and names no folder can have refused on Next and on Back, the page kept with the text as typed"

driver settext "$FRAME" 1000 '  My Tools  '
driver check "$FRAME" 1008 1 && driver check "$FRAME" 1009 0 || fail "cannot set the options"
driver key "$FRAME" 1000 escape   # Escape asks too
question_box
answer 7
page "$FRAME" 1000 '  My Tools  '
driver click "$FRAME" 1 >/dev/null
page "$FRAME" 1010 'You are now ready to install Lumishot.'
has 'control 1011 Static visible Press the Next button to begin the installation or the Back button to change your selections.'
has 'control 1009 Static hidden Installing Lumishot, please wait...'
has 'control 1012 Button hidden unchecked Run Lumishot'
has 'control 3 Button visible < &Back'
shot 5-ready
driver click "$FRAME" 2 >/dev/null
question_box
answer 7
page "$FRAME" 1010 'You are now ready to install Lumishot.'
ok "Cancel answered No on every page (button, No, close box, Escape) keeps the page and its input"

# Back and Next keep the choices: they live in the settings, not in the pages.
driver click "$FRAME" 3 >/dev/null
page "$FRAME" 1000 'My Tools'
has "control 1008 Button visible checked $autostart"
has "control 1009 Button visible unchecked $desktop_icon"
driver click "$FRAME" 3 >/dev/null
folder_is "$install_dir_win" "$template_note"
has "control 1002 Button visible checked $all_users"
has "control 1001 Button visible unchecked $current_user"
driver click "$FRAME" 3 >/dev/null
page "$AGREEMENT" 1 Yes
driver click "$AGREEMENT" 1 >/dev/null
folder_is "$install_dir_win" "$template_note"
driver click "$FRAME" 1 >/dev/null
page "$FRAME" 1000 'My Tools'
driver click "$FRAME" 1 >/dev/null
page "$FRAME" 1010 'You are now ready to install Lumishot.'
ok "Back to the agreement and Next again: the group (trimmed), the options, the folder and the install type kept"

# The install step: the notice and three disabled buttons before the work starts.
during=$(driver watch "$FRAME" 2 60000 1) || fail "the Cancel button was never disabled"
for line in 'control 1009 visible enabled' 'control 1010 hidden enabled' 'control 1011 hidden enabled' \
            'control 3 visible disabled' 'control 1 visible disabled' 'control 2 visible disabled'; do
  holds_line "$during" "$line" || fail "while installing, no '$line' in:
$during"
done
page "$FRAME" 1 '&Finish >'
has 'control 1010 Static visible Lumishot 6 has been successfully installed.'
has 'control 1011 Static visible Press the Finish button to exit this installation.'
has 'control 1009 Static hidden Installing Lumishot, please wait...'
has 'control 1012 Button visible unchecked Run Lumishot'
has 'control 3 Button visible disabled < &Back'
has 'control 2 Button visible disabled Cancel'
has 'control 1 Button visible default &Finish >'
has 'focus 1'
shot 6-finished
ok "install step: 'Installing Lumishot, please wait...' with the buttons disabled first; then strings 9 and 10, Run Lumishot unticked, Finish"

# Escape now finishes: nothing is left to cancel.
real_key Escape
finish_setup 0
wait_for 20 grep -qxF "$VENDOR_URL/lsxr/InstScript.asp?id=7" "$browsed" || fail "after-install page: $(cat "$browsed")"
! product_running || fail "the product was started with Run Lumishot unticked"
ok "Escape on the finished page finishes, unasked: the install-script page with HomePage.url's query; Run Lumishot unticked wins over -runafter"

# What the wizard installed, read back as the silent installation is.
# The 64-bit library goes only where the 32-bit setup runs on 64-bit Windows.
x64_file=
[ "$LM_WINE_SYSTEM" = wow64 ] && x64_file=$'\nLmShotFx64.dll'
expected_files="HomePage.url
LmShot6.exe
LmShot6.ini
LmShot6Man.chm
LmShotFx.dll$x64_file
LmUnInst.exe
LmUnInst.log
Samples/
Samples/Shapes.ls6
Samples/Welcome.ls6
readme.txt"
actual_files=$(cd "$install_dir" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | LC_ALL=C sort)
[ "$actual_files" = "$expected_files" ] || fail "installed files:
$actual_files"
startup_win=$(shell_folder_win HKLM 'Common Startup')
group_win="$programs_win\\My Tools"
expected_log="$(tr -d '\r' < "$pkg/LmUnInst.log")

Made Dir: $group_win
Shell Link: $group_win\\Lumishot 6.lnk
Shell Link: $group_win\\Lumishot 6 Help.lnk
Shell Link: $group_win\\Read about Lumishot 6.lnk
Shell Link: $group_win\\Uninstall Lumishot 6.lnk
Shell Link: $startup_win\\Lumishot 6.lnk"
[ "$(tr -d '\r' < "$install_dir/LmUnInst.log" | grep -v '^Installed File: ')" = "$expected_log" ] || fail "install log:
$(cat "$install_dir/LmUnInst.log")"
local_path() { lnkinfo "$(unix_path "$1")" 2>/dev/null | sed -n 's/^\tLocal path\t*: //p'; }
[ "$(local_path "$group_win\\Lumishot 6.lnk")" = "$install_dir_win\\LmShot6.exe" ] || fail "group shortcut target"
[ "$(local_path "$startup_win\\Lumishot 6.lnk")" = "$install_dir_win\\LmShot6.exe" ] || fail "Startup shortcut target"
[ ! -e "$(shell_folder HKLM 'Common Desktop')/Lumishot 6.lnk" ] || fail "a desktop shortcut although unticked"
[ "$(reg_value "$PRODUCT_KEY" Path)" = "$install_dir_win" ] || fail "Path is $(reg_value "$PRODUCT_KEY" Path)"
[ "$(reg_value "$PRODUCT_KEY" AllUsers)" = B ] || fail "AllUsers is $(reg_value "$PRODUCT_KEY" AllUsers)"
[ "$(reg_value "$UNINSTALL_KEY" DisplayVersion)" = 6.10.03 ] || fail "DisplayVersion"
[ "$(reg_value "$APP_PATHS_KEY" '')" = "$install_dir_win\\LmShot6.exe" ] || fail "App Paths"
ok "installed as chosen: files, install log (group My Tools, Startup shortcut, no desktop shortcut), shortcuts, registry (all users)"

# --- 3. The same version again ------------------------------------------------

: > "$browsed"
# The old install log names a group that no folder can be named (as a setup
# that took any name once left it): the default group takes its place.
sed -i '/^Shell Link: /s/\\My Tools\\/\\Tools | Extras?\\/' "$install_dir/LmUnInst.log"
grep -q 'Tools | Extras?\\Lumishot 6\.lnk' "$install_dir/LmUnInst.log" || fail "could not prepare the old install log"
start_setup
box "$string_17"
answer 6
page "$FRAME" 1003 "$version_lines"
driver click "$FRAME" 1 >/dev/null
page "$AGREEMENT" 1 Yes
driver click "$AGREEMENT" 1 >/dev/null
folder_is "$install_dir_win" "$string_19"
has "control 1002 Button visible checked $all_users"
browse_pick "$work_win\\Other"
folder_is "$work_win\\Other\\Lumishot 6" "$template_note"
browse_pick "$work_win\\Full"
folder_is "$install_dir_win" "$string_19"
browse_pick "$work_win\\Has6"
folder_is "$work_win\\Has6" "$string_19"
browse_pick "$work_win\\Full"
folder_is "$install_dir_win" "$string_19"
ok "repeat setup: string 19 for a folder holding the product, the template's note elsewhere and back"

driver click "$FRAME" 1 >/dev/null
page "$FRAME" 1000 'Lumishot 6'
has "control 1008 Button visible unchecked $autostart"
has "control 1009 Button visible checked $desktop_icon"
ok "a group 'Tools | Extras?' from the old install log gives way to the default 'Lumishot 6'"
driver settext "$FRAME" 1000 '..\..\Escape'
driver check "$FRAME" 1009 0 || fail "cannot untick the desktop icon"
driver click "$FRAME" 1 >/dev/null
page "$FRAME" 1010 'You are now ready to install Lumishot.'
driver click "$FRAME" 1 >/dev/null
page "$FRAME" 1 '&Finish >'
driver check "$FRAME" 1012 1 || fail "cannot tick Run Lumishot"
real_click "$FRAME" close   # finishes as Finish does
started=$(driver wait "$PRODUCT_WINDOW" 30000) || fail "Run Lumishot did not start the product"
product=$(driver process "$PRODUCT_WINDOW")
[ "${product#* exe }" = "$install_dir_win\\LmShot6.exe" ] || fail "the product started from elsewhere: $product"
driver close "$PRODUCT_WINDOW" 1001 >/dev/null
finish_setup 0
wait_for 10 browser_idle || true
[ ! -s "$browsed" ] || fail "a web page was opened for a setup of the same version: $(cat "$browsed")"
ok "the close box on the finished page finishes, unasked: Run Lumishot ticked starts $install_dir_win\\LmShot6.exe; same version: no web page"

# A group name that climbs out of the programs folder makes nothing outside it.
outside=$(cd "$WINEPREFIX/drive_c" && find . -iname 'Escape*' | grep -vF "./${programs#"$WINEPREFIX/drive_c/"}/" || true)
[ -z "$outside" ] || fail "the group '..\\..\\Escape' made something outside the programs folder: $outside"
made=$(grep '^Made Dir: ' "$install_dir/LmUnInst.log" || true)
! grep -qF '\..\' <<<"$made" || fail "the install log records a folder outside: $made"
ok "the group '..\\..\\Escape' made nothing outside the programs folder"
