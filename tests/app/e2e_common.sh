# Sourced first by the end-to-end scripts that run inside scripts/desktop-session.sh: how a
# script fails, and the clean-up that runs however it ends.
#
# fail MESSAGE: prints "FAIL: MESSAGE" (or "FAIL (label): MESSAGE") and ends the script with
# status 1. A script may set, before it can fail:
#   e2e_label  a word for its messages and its screenshot's name (the language it runs in)
#   e2e_out    a folder: the screen as it failed goes there as failure[-label].png
#   e2e_log    a file printed after the message (the program's output)
# When the script ends, every process it started in the background and has not waited for
# is killed (the program, a busy child), and so is the session bus that own_user_under_root
# (a11y_controls.sh) started under root, whose folder is removed.

fail() {
  echo "FAIL${e2e_label:+ ($e2e_label)}: $*" >&2
  if [ -n "${e2e_out:-}" ]; then
    import -window root "$e2e_out/failure${e2e_label:+-$e2e_label}.png" 2>/dev/null
  fi
  if [ -n "${e2e_log:-}" ]; then
    cat "$e2e_log" >&2 2>/dev/null
  fi
  exit 1
}

e2e_cleanup() {
  local job
  for job in $(jobs -p); do kill -KILL "$job" 2>/dev/null; wait "$job" 2>/dev/null; done
  if [ -n "${bus_pid:-}" ]; then kill "$bus_pid" 2>/dev/null; fi
  if [ -n "${user_dir:-}" ]; then rm -rf "$user_dir"; fi
  return 0
}
trap e2e_cleanup EXIT
