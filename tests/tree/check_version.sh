#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# check_version.sh VERSION CHANGELOG: fails unless the newest entry of the Debian changelog
# is of the project's VERSION (its upstream part: no epoch, no Debian revision).
set -eu
version=$1
changelog=$2
packaged=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$changelog")
upstream=${packaged#*:}
upstream=${upstream%-*}
if [ "$upstream" != "$version" ]; then
  echo "$changelog: the newest entry is version $packaged, the project's is $version" >&2
  exit 1
fi
echo "version $version, packaged as $packaged"
