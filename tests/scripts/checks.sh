# Counted checks for the script tests, sourced: `check WHAT COMMAND...` runs the command and counts
# it in `passes` or, saying WHAT on standard error, in `failures`.
failures=0 passes=0
check() {  # <what> <command...>
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $what" >&2
  fi
}
