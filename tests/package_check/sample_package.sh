#!/usr/bin/env bash
# The package checker as a program, on the sample packages that
# tools/make_package.sh makes from the win32 build: clean, with the product's
# version; the one made to be refused; a broken copy, reported line by line;
# and the builder failing, with the checker's words, on a package with errors.
set -euo pipefail
: "${LM_WIN32_BUILD:?}" "${LM_PACKAGE_CHECK:?}" "${LM_SOURCE:?}" "${LM_WORK:?}"
fail() { echo "FAIL: $*"; exit 1; }
for input in setup.exe fixtures/6.10.3.1/LmShot6.exe fixtures/none/LmShot6.exe; do
  [ -f "$LM_WIN32_BUILD/$input" ] ||
    fail "no $LM_WIN32_BUILD/$input: build the win32 build first (scripts/test.sh builds it before these tests)"
done
export LM_PACKAGE_CHECK
work=$(mktemp -d "$LM_WORK/sample.XXXXXX")
trap 'rm -rf "$work"' EXIT
make_package() { "$LM_SOURCE/tools/make_package.sh" "$@"; }
check() { "$LM_PACKAGE_CHECK" "$@"; }

# The sample package: made in silence, checked clean.
for version in 6.10.3.1 6.10.3.2; do
  pkg=$work/$version
  out=$(make_package "$pkg" $version "$LM_WIN32_BUILD" 2>&1) || fail "builder failed for $version: $out"
  [ -z "$out" ] || fail "builder printed: $out"
  out=$(check "$pkg") || fail "errors in the sample package $version: $out"
  shown=$(printf '%s' "$version" | awk -F. '{ printf "%d.%02d.%02d.%02d", $1, $2, $3, $4 }')
  expected="$pkg/LmShot6.exe: file version $version (setup shows $shown)
$pkg/LmUnInst.log: 10 lines, 7 files placed on every system; no errors, no warnings"
  [ "$out" = "$expected" ] || fail "report of the sample package $version:
$out
expected:
$expected"
done

# The package made to be refused: the builder lets its one error pass, the
# checker alone does not.
none=$work/none
out=$(make_package "$none" none "$LM_WIN32_BUILD" 2>&1) || fail "builder failed for 'none': $out"
[ -z "$out" ] || fail "builder printed for 'none': $out"
if out=$(check "$none"); then fail "a product without version information passed: $out"; fi
no_version='no version information that setup can read (the program has no resources, so no version information): setup refuses the package as damaged (exit code 1) [no-version]'
grep -qxF "$none/LmShot6.exe: error: $no_version" <<<"$out" \
  || fail "no version error for 'none': $out"
out=$(check --allow no-version "$none") || fail "--allow no-version still fails: $out"
grep -qxF "$none/LmShot6.exe: warning: $no_version" <<<"$out" || fail "allowed error not shown: $out"

# A broken copy: each finding on the line it is about, with that line's text.
broken=$work/broken
cp -r "$work/6.10.3.1" "$broken"
printf '%s\r\n' 'Fle Copy: readme.txt' 'File Copy: Samples\*.bmp' >>"$broken/LmUnInst.log"
rc=0; out=$(check "$broken") || rc=$?
[ $rc = 1 ] || fail "exit code $rc for a package with errors: $out"
expected="$broken/LmUnInst.log:11: error: setup ignores this line, which looks meant to begin with \"File Copy: \": it is spelt differently [misspelt-prefix]
    Fle Copy: readme.txt
$broken/LmUnInst.log:12: error: \"Samples\\*.bmp\" matches nothing in the package: the line places nothing [missing-source]
    File Copy: Samples\\*.bmp"
[ "$(head -n 4 <<<"$out")" = "$expected" ] || fail "report of the broken package:
$out"
[ "$(tail -n 1 <<<"$out")" = "$broken/LmUnInst.log: 12 lines, 7 files placed on every system; 2 errors, no warnings" ] ||
  fail "wrong counts: $out"

# Warnings alone pass.
warned=$work/warned
cp -r "$work/6.10.3.1" "$warned"
printf '%s\r\n' 'Registry: HKLM\Software\Orvantic' >>"$warned/LmUnInst.log"
out=$(check "$warned") || fail "a warning failed the check: $out"
grep -qxF "$warned/LmUnInst.log:11: warning: setup ignores this line: it begins with none of the prefixes setup knows [unknown-line]" <<<"$out" || fail "no warning shown: $out"

# Called wrongly: exit code 2 and the usage.
rc=0; out=$(check 2>&1) || rc=$?
[ $rc = 2 ] && grep -qxF 'usage: package_check [--allow KIND]... PACKAGE_FOLDER' <<<"$out" || fail "no usage for no arguments ($rc): $out"
rc=0; out=$(check "$work/absent") || rc=$?
[ $rc = 1 ] && grep -qxF "$work/absent/: error: the package folder does not exist [no-package]" <<<"$out" \
  || fail "a missing folder ($rc): $out"

# The builder fails when its checker finds errors, and shows what it found.
fake=$work/fake_check
printf '#!/bin/sh\necho "$1/LmUnInst.log:3: error: planted finding [planted]"\nexit 1\n' >"$fake"
chmod +x "$fake"
if out=$(LM_PACKAGE_CHECK=$fake make_package "$work/refused" 6.10.3.1 "$LM_WIN32_BUILD" 2>&1); then
  fail "the builder passed a package with errors: $out"
fi
grep -qF "$work/refused/LmUnInst.log:3: error: planted finding [planted]" <<<"$out" || fail "finding not shown: $out"
if out=$(LM_PACKAGE_CHECK=$work/absent_checker make_package "$work/unchecked" 6.10.3.1 "$LM_WIN32_BUILD" 2>&1); then
  fail "the builder passed a package it could not check"
fi
grep -qxF "make_package.sh: no package checker at $work/absent_checker" <<<"$out" || fail "no reason given: $out"
echo "package checker: sample packages clean, broken ones reported"
