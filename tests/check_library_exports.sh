#!/usr/bin/env bash
# Checks a built library's boundary:
#   check_library_exports.sh LIB SONAME VERSION_NODE ENTRY...
# - it exports exactly ENTRY... under VERSION_NODE and nothing else;
# - its SONAME is SONAME;
# - it needs only the C and C++ runtimes, no library of this project;
# - its only writable data is the port layer's backend choice.
set -euo pipefail
lib=$1 soname=$2 node=$3
shift 3
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=$( { printf '%s\n' "$node"; for e in "$@"; do printf '%s@@%s\n' "$e" "$node"; done; } | sort)
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
[ "$actual" = "$expected" ] || fail "exports differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

actual_soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$actual_soname" = "$soname" ] || fail "SONAME is '$actual_soname', expected '$soname'"

runtimes='^(libc\.so\.6|ld-linux(-x86-64)?\.so\.2|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1)$'
while read -r needed; do
  [[ "$needed" =~ $runtimes ]] || fail "depends on $needed"
done < <(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

# Writable data symbols, less what every toolchain adds to a shared object.
toolchain='^(_DYNAMIC|_GLOBAL_OFFSET_TABLE_|__TMC_END__|__dso_handle|completed\.[0-9]+|__do_global_dtors_aux_fini_array_entry|__frame_dummy_init_array_entry)$'
while read -r name; do
  [[ "$name" =~ $toolchain || "$name" == portio::* ]] || fail "global data outside the port layer: $name"
done < <(nm -C "$lib" | awk '$2 ~ /^[bBdD]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }')
echo "ok: $lib"
