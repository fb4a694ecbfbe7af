#!/usr/bin/env bash
# A table of plug-ins that does not match the tree stops the configure step
# with a message naming the fault: a row removed, a kernel source, a gateway
# or a help file that does not exist, a malformed row. Each case configures
# the tree (without Octave, tests or benchmarks) against an altered copy of
# plugins.tsv, and the shell reader (scripts/plugin-table) is held to the same.
#
#   plugin_table_test.sh <cmake> <top of the tree> <scratch dir>
set -uo pipefail
cmake=$1 top=$2 scratch=$3
mkdir -p "$scratch"
work=$(mktemp -d "$scratch/plugin_table.XXXXXX")
trap 'rm -rf "$work"' EXIT
table=$top/plugins.tsv
failed=0

# expect <case> <expected message (grep -E)> <sed script applied to the table>
expect() {
  local name=$1 message=$2 edit=$3 altered=$work/$1.tsv out
  sed -E "$edit" "$table" >"$altered"
  if cmp -s "$table" "$altered"; then
    echo "FAIL $name: the edit changed nothing"; failed=1; return
  fi
  if out=$("$cmake" -S "$top" -B "$work/$name" -DMEXTOOLBOX_PLUGIN_TABLE="$altered" \
      -DMEXTOOLBOX_OCTAVE=OFF -DMEXTOOLBOX_TESTS=OFF -DMEXTOOLBOX_BENCH=OFF 2>&1); then
    echo "FAIL $name: configured without an error"; failed=1
  elif ! grep -qE "$message" <<<"$(tr -s ' \n' ' ' <<<"$out")"; then
    echo "FAIL $name: failed without the message /$message/:"; echo "$out" | head -20; failed=1
  else
    echo "PASS cmake, $name"
  fi
  if [ "$name" != row-removed ]; then
    if out=$(MEXTOOLBOX_PLUGIN_TABLE=$altered "$top/scripts/plugin-table" names 2>&1); then
      echo "FAIL $name: scripts/plugin-table read the table without an error"; failed=1
    else
      echo "PASS scripts/plugin-table, $name: $out"
    fi
  fi
}

expect row-removed 'reductions/CMakeLists.txt: commonFactors has no row in' '/^commonFactors /d'
expect kernel-missing 'groupIsoFit: source .*/isotone/pooling_gone.cpp does not exist' 's/pooling\.cpp/pooling_gone.cpp/'
expect gateway-missing 'listSubsets: gateway .*/combinations/listSubsetsGone.cpp does not exist' 's/ listSubsets\.cpp / listSubsetsGone.cpp /'
expect help-missing 'matrixMagnitude2: help file .*/toolbox/matrixMagnitude2.m does not exist' 's/^matrixMagnitude /matrixMagnitude2 /'
expect host-missing '\*: source .*/host/entry_gone.cpp does not exist' 's/ entry\.cpp / entry_gone.cpp /'
expect malformed '5 columns, not 6' 's/^(blockSpectrum .*) yes$/\1/'

[ $failed -eq 0 ] && echo "plugin table: every altered table refused with its message"
exit $failed
