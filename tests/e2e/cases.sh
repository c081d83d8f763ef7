# A script's table of cases: each case runs in a subshell of its own, so that
# a failing one is reported and the next one still runs; the script fails at
# the end (case_summary) when any did. Sourced after lib.sh.

# Programs a case started in the background (their process ids), ended with it.
declare -a CASE_PIDS=()
stop_case_programs() {
  local pid
  for pid in "${CASE_PIDS[@]}"; do
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  CASE_PIDS=()
}

# run_case DESCRIPTION COMMAND...: one case.
declare -a FAILED_CASES=()
run_case() {
  local description=$1 status=0; shift
  echo "--- $description"
  set +e
  (
    set -e
    trap stop_case_programs EXIT
    "$@"
  )
  status=$?
  set -e
  if [ "$status" = 0 ]; then ok "$description"; else FAILED_CASES+=("$description"); fi
}
case_summary() {
  [ ${#FAILED_CASES[@]} -eq 0 ] || fail "$(printf '%s\n' "${#FAILED_CASES[@]} case(s) failed:" "${FAILED_CASES[@]}")"
}
