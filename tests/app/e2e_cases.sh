# Sourced by the end-to-end scripts made of named cases (fault_test.sh, hostile_start_test.sh),
# inside scripts/desktop-session.sh: each case is a function case_<name> that runs in turn;
# a failed check counts and the next check goes on, so one run reports every fault.
#
# fail MESSAGE   counts a failure of the current case and prints it
# note MESSAGE   prints a finding of the current case
# pid, helpers   the case's program and the other processes it started: killed after the case
# cleanup_more   a function the script may define for its own clean-up (mounts, say)
# run_cases TITLE CASE...   runs the cases, each in $root/<case>, and ends the script

failures=0
pid=""
helpers=()

fail() { echo "FAIL [$current]: $*" >&2; failures=$((failures + 1)); }
note() { echo "  [$current] $*"; }

cleanup_case() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=""
  for h in "${helpers[@]}"; do kill -KILL "$h" 2>/dev/null; wait "$h" 2>/dev/null; done
  helpers=()
  if declare -F cleanup_more >/dev/null; then cleanup_more; fi
  return 0
}
trap cleanup_case EXIT

run_cases() {
  local title="$1"
  shift
  for current in "$@"; do
    echo "$title case: $current"
    mkdir -p "$root/$current"
    "case_$current"
    cleanup_case
  done
  [ "$failures" -eq 0 ] || { echo "$title: $failures failure(s)" >&2; exit 1; }
  echo "$title: ok"
}
