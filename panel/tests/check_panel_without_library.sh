#!/usr/bin/env bash
# Starts a copy of a panel program where the driver library it finds is
# missing or lacks an entry point, and checks that the loader refuses to
# start it (status 127) before any of its code runs:
#   check_panel_without_library.sh PROGRAM                      no library
#   check_panel_without_library.sh PROGRAM STUB_LIBRARY SYMBOL  a libK406.so.2
#                                                               without SYMBOL
# The program finds its library at $ORIGIN/../driver, so the copy sits in a
# fresh directory whose ../driver is empty or holds the stub.
set -euo pipefail
program=$1 stub=${2:-} symbol=${3:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/driver"
cp "$program" "$scratch/bin/"
[ -z "$stub" ] || cp "$stub" "$scratch/driver/libK406.so.2"

# Had the program started, it would have opened this simulated card and
# shown its window (and waited there until the timeout).
status=0
env -u LD_LIBRARY_PATH -u LD_PRELOAD QT_QPA_PLATFORM=offscreen PORTIO_SIM="$scratch/card.portsim" \
  timeout 60 "$scratch/bin/$(basename "$program")" >"$scratch/out" 2>&1 || status=$?
cat "$scratch/out"
[ "$status" -eq 127 ] || fail "exit status $status, expected the loader's 127"
if [ -z "$stub" ]; then
  grep -q 'libK406\.so\.2: cannot open shared object file' "$scratch/out" || fail "no loader message for the library"
else
  grep -q "symbol lookup error: .*undefined symbol: $symbol, version K406_X" "$scratch/out" ||
    fail "no loader message for $symbol"
fi
[ ! -e "$scratch/card.portsim" ] || fail "the program ran far enough to open its card"
echo "ok: the loader refused to start $(basename "$program")"
