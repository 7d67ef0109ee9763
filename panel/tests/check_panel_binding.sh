#!/usr/bin/env bash
# Checks how a panel program binds to the driver library:
#   check_panel_binding.sh PROGRAM FAMILY        (FAMILY: K408 or K406)
# - it needs libK406.so.2;
# - its imports from it are exactly FAMILY's five entry points, each under
#   the version node K406_X, and no other entry point of either family;
# - it is marked for immediate binding, so a missing entry point stops the
#   loader before the program runs.
set -euo pipefail
program=$1 family=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

readelf -d "$program" | grep -q '(NEEDED).*\[libK406\.so\.2\]' || fail "does not need libK406.so.2"

expected=$(for e in DriverInit DriverClose DaFloat DO DI; do echo "${family}_$e@K406_X"; done | sort)
actual=$(nm -D --undefined-only "$program" | awk '{print $2}' | grep -E '@K406_X$|^K40[68]_' | sort || true)
[ "$actual" = "$expected" ] || fail "imports differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

dynamic=$(readelf -d "$program")
grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "not marked for immediate binding"
echo "ok: $program imports ${family}'s five entry points, bound at start"
