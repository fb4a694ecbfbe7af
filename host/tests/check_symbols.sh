#!/usr/bin/env bash
# The Linux ABI of the given stand-in plug-ins: each exports only
# mexFunction, at version MEX, imports each 64-bit-index operation of
# libmx at version v7.3, and imports no LAPACK, thread-count or OpenMP entry.
set -u
index_ops='mxCreateDoubleMatrix|mxCreateNumericMatrix|mxCreateLogicalMatrix|mxCreateSparse|mxGetIr|mxGetJc|mxGetField|mxGetNumberOfDimensions'
status=0
[ $# -gt 0 ] || { echo "no plug-ins given"; exit 1; }
for p in "$@"; do
  [ -f "$p" ] || { echo "$p: missing"; status=1; continue; }
  # Section symbols (LOCAL, which aarch64's linker puts in the table) are not
  # exports; every other entry is global or weak. A bracketed note after the
  # visibility ("[VARIANT_PCS]": aarch64's vector functions) is not a column.
  syms=$(readelf --dyn-syms -W "$p" | sed -E 's/ \[[A-Z_|: ]+\] / /' |
         awk 'NR > 3 && $8 != "" && $5 != "LOCAL" { print $7, $8 }')
  exports=$(echo "$syms" | awk '$1 != "UND" && $1 != "ABS" { print $2 }' | grep -v -E '^(_init|_fini)$')
  if [ "$exports" != "mexFunction@@MEX" ]; then
    echo "$p: exports other than mexFunction@@MEX:"; echo "$exports"; status=1
  fi
  imports=$(echo "$syms" | awk '$1 == "UND" { print $2 }')
  bad=$(echo "$imports" | grep -E "^($index_ops)(@|$)" | grep -v '@v7\.3' || true)
  if [ -n "$bad" ]; then
    echo "$p: 64-bit-index operations not bound at v7.3:"; echo "$bad"; status=1
  fi
  stray=$(echo "$imports" | grep -E '^mx' | grep '@v7\.3' | grep -v -E "^($index_ops|mxCreateNumericArray|mxCreateLogicalArray|mxCreateSparseLogicalMatrix|mxCreateCharArray|mxCreateStructMatrix|mxGetNzmax|mxSetField|mxGetDimensions)@" || true)
  if [ -n "$stray" ]; then
    echo "$p: unexpected v7.3 imports:"; echo "$stray"; status=1
  fi
  # The eigen plug-ins' LAPACK, its thread-count calls and the OpenMP entries
  # its parallel regions call all resolve inside the plug-in.
  foreign=$(echo "$imports" | grep -E '^((openblas|goto)_[a-z_]+|omp_[a-z_]+|GOMP_[A-Za-z_]+|[sdcz](syev|gemm|gemv|symv|potrf|trsm)[a-z]*_)(@|$)' || true)
  if [ -n "$foreign" ]; then
    echo "$p: imports LAPACK, thread-count or OpenMP entries:"; echo "$foreign"; status=1
  fi
  echo "$p: $(echo "$imports" | grep -c -E "^($index_ops)@v7\.3") index operations at v7.3"
done
exit $status
