# The product's state as the end-to-end scripts compare it before and after a
# setup: its registry keys, its shortcuts, its files. Sourced after lib.sh.

# Exit code 1603 (the installation could not be completed) as the Linux status
# of setup.exe shows it: the status keeps only the low 8 bits of a Windows
# exit code.
STATUS_1603=$((1603 % 256))

# key_absent KEY: the key does not exist (in the view a 32-bit program sees)
key_absent() { ! reg_query "$1" >/dev/null; }
# The product's registry keys as a 32-bit program sees them, in one text.
product_registry() {
  local key values
  for key in "$PRODUCT_KEY" "$UNINSTALL_KEY" "$APP_PATHS_KEY"; do
    if values=$(reg_query "$key"); then
      echo "[$key]"
      grep -v -e '^HKEY' -e '^$' <<<"$values" | LC_ALL=C sort || true
    else
      echo "[$key] none"
    fi
  done
}
# The shortcuts of the product where setup makes them, as a list of names.
product_shortcuts() {
  local p folder
  for p in "HKLM:Common Programs" "HKLM:Common Desktop" "HKLM:Common Startup" HKCU:Programs HKCU:Desktop HKCU:Startup; do
    folder=$(shell_folder "${p%%:*}" "${p#*:}")
    (cd "$folder" && find . \( -path './Lumishot 6' -o -path './Lumishot 6/*' -o -path './Lumishot 6.lnk' \) \
       -printf "${p#*:}/%P\n" 2>/dev/null) || true
  done | LC_ALL=C sort
}

# fault_state FOLDER: the install folder, the product's keys and its shortcuts
fault_state() { tree_digest "$1" 2>/dev/null || true; product_registry; product_shortcuts; }

# whole_files WHEN FOLDER OLD NEW MANIFEST: every file in the install folder
# FOLDER is the one of its name in OLD or in NEW (folders as an installation
# left them), byte for byte; temporary files named *.lmtmp aside. The install
# log is OLD's, or a whole one of this setup: the package's MANIFEST, then
# lines each ended by CRLF (what it made besides, and its record of the files
# placed, which depends on what it could place); never empty.
whole_files() {
  local when=$1 folder=$2 old=$3 new=$4 manifest=$5 file name size
  while IFS= read -r -d '' file; do
    name=${file#"$folder"/}
    case $name in *.lmtmp) continue ;; esac
    if [ "$name" = LmUnInst.log ]; then
      size=$(stat -c %s "$file")
      [ "$size" -gt 0 ] || fail "$when: the install log is empty"
      cmp -s "$file" "$old/$name" && continue
      [ "$size" -gt "$(stat -c %s "$manifest")" ] && cmp -s -n "$(stat -c %s "$manifest")" "$file" "$manifest" &&
        [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] ||
        fail "$when: the install log is neither the old one nor a whole new one: $(cat -A "$file" | head -n 20)"
      continue
    fi
    cmp -s "$file" "$old/$name" || cmp -s "$file" "$new/$name" ||
      fail "$when: $name is neither the old file nor the new one ($(stat -c %s "$file") bytes)"
  done < <(find "$folder" -type f -print0)
}
