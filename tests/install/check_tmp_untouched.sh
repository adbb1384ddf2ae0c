#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# check_tmp_untouched.sh PKG_CONFIG_DIR LIB_DIR PLATFORM_DIR WORK_DIR [FLAG...]
# The C consumer's build and run (build_c_consumer.sh) leave /tmp as they found it. Proved
# under an empty private /tmp that stands for the machine's own: whatever is in it
# afterwards came from the consumer, e.g. the HA-disabled marker of a library run that was
# not kept under a /tmp of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Everything the build reads stays visible when it lies under /tmp (a clone there): the
# sources, the installed prefix (its headers too, not only the libraries), the stand-in, the
# work folder.
kept() { echo "$here"; PKG_CONFIG_PATH=$1 pkg-config --variable=prefix kovahacore; echo "$2"; echo "$3"; echo "$4"; }
if [ "${1:-}" != --inside ]; then
  mkdir -p "$4"
  mapfile -t dirs < <(kept "$@")
  exec "$here/with_private_tmp.sh" "${dirs[@]}" -- "$0" --inside "$@"
fi
shift
"$here/build_c_consumer.sh" "$@"
# What is in /tmp now, but for the kept folders (bound back at their paths, with the folders
# that lead to them).
mapfile -t dirs < <(kept "$@" | xargs -r realpath)
left=$(find /tmp -mindepth 1 | while read -r path; do
  for dir in "${dirs[@]}"; do
    case $dir/ in "$path"/*) continue 2 ;; esac
    case $path/ in "$dir"/*) continue 2 ;; esac
  done
  echo "$path"
done)
if [ -n "$left" ]; then
  echo "install: the C consumer left in /tmp:"
  echo "$left"
  exit 1
fi
echo "install: /tmp as it was"
