#!/usr/bin/env bash
# The exports of the given Octave plug-ins: mexFunction at version MEX and,
# for an Octave that keeps its MEX interface in liboctmex (10 and later),
# __octave_mex_soversion__ holding that library's soname version, which the
# plug-in must also need; nothing else.
#
#   check_octave_symbols.sh <soversion or "none"> <plug-in>...
set -u
want=${1:-}
shift || true
[ -n "$want" ] && [ $# -gt 0 ] || { echo "usage: check_octave_symbols.sh <soversion|none> <plug-in>..."; exit 1; }
status=0
for p in "$@"; do
  [ -f "$p" ] || { echo "$p: missing"; status=1; continue; }
  exports=$(readelf --dyn-syms -W "$p" | awk 'NR > 3 && $8 != "" && $7 != "UND" && $7 != "ABS" { print $8 }' |
    grep -v -E '^(_init|_fini)$' | sort)
  if [ "$want" = none ]; then
    expected="mexFunction@@MEX"
  else
    expected=$(printf '%s\n' __octave_mex_soversion__@@MEX mexFunction@@MEX | sort)
  fi
  if [ "$exports" != "$expected" ]; then
    echo "$p: exports"; echo "$exports"; echo "instead of"; echo "$expected"; status=1; continue
  fi
  if [ "$want" != none ]; then
    # The value: four bytes at the symbol's address, little-endian.
    read -r addr size < <(readelf --dyn-syms -W "$p" | awk '$8 == "__octave_mex_soversion__@@MEX" { print $2, $3 }')
    if [ "$size" != 4 ]; then echo "$p: __octave_mex_soversion__ has size $size, not 4"; status=1; continue; fi
    hex=$(objdump -s --start-address=0x$addr --stop-address=$((0x$addr + 4)) "$p" |
      awk '/^ [0-9a-f]+ / { print $2; exit }')
    value=$((16#${hex:6:2}${hex:4:2}${hex:2:2}${hex:0:2}))
    if [ "$value" != "$want" ]; then
      echo "$p: __octave_mex_soversion__ is $value, the installed liboctmex is $want"; status=1; continue
    fi
    if ! readelf -d "$p" | grep -q "Shared library: \[liboctmex\.so\.$want\]"; then
      echo "$p: does not need liboctmex.so.$want"; status=1; continue
    fi
  fi
  echo "$p: exports ${exports//$'\n'/ }${want:+ (liboctmex: $want)}"
done
exit $status
