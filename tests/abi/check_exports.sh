#!/usr/bin/env bash
# check_exports.sh LIBRARY EXPORTS_DIR
# Compares the library's defined dynamic symbols (less std:: and __gnu_cxx:: template
# instantiations) with the expected list gathered from EXPORTS_DIR/*.txt.
set -euo pipefail
lib=$1 dir=$2
actual=$(mktemp) expected=$(mktemp)
trap 'rm -f "$actual" "$expected"' EXIT

nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u | while read -r sym; do
  # Instantiations of standard-library templates are emitted weak wherever they are used;
  # a sanitizer build adds its own markers beside exported data.
  case "$sym" in
    __odr_asan.*|__asan_*|__ubsan_*) ;;
    _ZNSt*|_ZNKSt*|_ZSt*|_ZN9__gnu_cxx*|_ZNK9__gnu_cxx*|_ZT[ISV]St*|_ZT[ISV]NSt*|_ZT[ISV]N9__gnu_cxx*) ;;
    *) echo "$sym" ;;
  esac
done >"$actual"

cat "$dir"/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u >"$expected"

if diff -u "$expected" "$actual" >/dev/null; then
  echo "abi: $(wc -l <"$actual") exports match"
  exit 0
fi
echo "abi: exported symbols differ from the expected list (- expected only, + exported only):"
diff -u "$expected" "$actual" | tail -n +3 | grep '^[-+]' | while read -r line; do
  echo "  $line    ($(c++filt "${line:1}"))"
done
exit 1
