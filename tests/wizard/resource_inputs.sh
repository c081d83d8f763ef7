#!/usr/bin/env bash
# Every source of the resources rebuilds them: each file under resources/ is
# read by the resource compiler's step itself, by a step before it (the
# picture's script), or by the configuring that writes a script it reads
# (NAME.in gives NAME; resource_ids.h is copied as it is). Read from the build
# graph of the build folder.
#   resource_inputs.sh NINJA BUILD_DIR RESOURCE_OBJECT SOURCE_DIR
set -euo pipefail
ninja=$1 build=$2 object=$3 source=$4
object=${object#"$build/"}

# The inputs whose change reruns a step: explicit and implicit ones, followed
# through the steps that make them; not the order-only ones, which only come first.
direct_inputs() {
  "$ninja" -C "$build" -t query "$1" | awk '/^  input:/ {on = 1; next} /^  outputs:/ {on = 0}
    on && !/^    \|\|/ {sub(/^    (\| )?/, ""); print}'
}
inputs=
todo=("$object")
while [ ${#todo[@]} -gt 0 ]; do
  node=${todo[0]}
  todo=("${todo[@]:1}")
  while IFS= read -r input; do
    [ -n "$input" ] || continue
    grep -qxF -- "$input" <<<"$inputs" && continue
    inputs+=$input$'\n'
    todo+=("$input")
  done < <(direct_inputs "$node")
done
configured=$(direct_inputs build.ninja)
reaches() {  # reaches FILE: FILE, as a path in the source or the build folder, is an input of the object
  grep -qxF -e "$1" -e "${1#"$build/"}" <<<"$inputs"
}

failed=0
while IFS= read -r file; do
  rel=${file#"$source/"}
  if reaches "$file"; then continue; fi
  generated="$build/resources/${rel#resources/}"
  generated=${generated%.in}
  if grep -qxF -- "$file" <<<"$configured" && reaches "$generated"; then continue; fi
  echo "FAIL: a change to $rel does not rebuild the resources"
  failed=1
done < <(find "$source/resources" -type f ! -name CMakeLists.txt ! -name '*.pyc' | sort)
[ $failed = 0 ] && echo "every file under resources/ rebuilds $object"
exit $failed
