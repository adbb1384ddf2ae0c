# SPDX-License-Identifier: LGPL-2.1-or-later
# Sourced by the scripts here as the first thing they do: with -h or --help as its first
# argument a script prints its usage, the comment block at its top, and does nothing else.
#   . "$(dirname "$0")/usage.sh" "$@"
case "${1:-}" in
  -h | --help)
    sed -n '2,/^[^#]/p' "$0" | sed -n '/^#/p' | sed -e '/SPDX-License-Identifier/d' -e 's/^# \{0,1\}//'
    exit 0
    ;;
esac
