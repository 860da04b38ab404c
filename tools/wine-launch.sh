#!/usr/bin/env bash
# Runs a Windows program under Wine and passes on its output and exit status; when Wine itself could not start the
# program ("Application could not be started", printed by Wine's launcher before any of the program's code runs,
# seen now and then on a freshly made 64-bit prefix), it tries once more a second later. Failures of the program
# itself are never retried.
# Usage: tools/wine-launch.sh WINE PROGRAM [ARG...]
set -uo pipefail
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
for attempt in 1 2; do
  "$@" >"$output" 2>&1
  status=$?
  if [ "$status" -eq 0 ] || ! grep -q "Application could not be started" "$output" || [ "$attempt" -eq 2 ]; then
    cat "$output"
    exit "$status"
  fi
  echo "wine-launch: Wine could not start $2; once more" >&2
  sleep 1
done
