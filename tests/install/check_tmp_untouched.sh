#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# check_tmp_untouched.sh PKG_CONFIG_DIR LIB_DIR PLATFORM_DIR WORK_DIR [FLAG...]
# The C consumer's build and run (build_c_consumer.sh) leave /tmp as they found it. Proved
# under an empty private /tmp that stands for the machine's own: whatever is in it
# afterwards came from the consumer, e.g. the HA-disabled marker of a library run that was
# not kept under a /tmp of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --inside ]; then
  mkdir -p "$4"
  # Everything the build reads stays visible when it lies under /tmp (a clone there): the
  # sources, the installed prefix (its headers too, not only the libraries), the stand-in.
  prefix=$(PKG_CONFIG_PATH=$1 pkg-config --variable=prefix kovahacore)
  exec "$here/with_private_tmp.sh" "$here" "$prefix" "$2" "$3" "$4" -- "$0" --inside "$@"
fi
shift
"$here/build_c_consumer.sh" "$@"
left=$(ls -A /tmp)
if [ -n "$left" ]; then
  echo "install: the C consumer left in /tmp:"
  ls -lA /tmp
  exit 1
fi
echo "install: /tmp as it was"
