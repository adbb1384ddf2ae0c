#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# faults_opt_in.sh CMD...: runs CMD only when KOVAHA_FAULTS=1 is in the environment, else
# exits 77 (ctest's skip). The faults tier starts a cluster pair of its own and runs for
# minutes, so a bare ctest, as root too, must not start it.
if [ "${KOVAHA_FAULTS:-}" != 1 ]; then
  echo "faults tier: off (KOVAHA_FAULTS=1 runs it)"
  exit 77
fi
exec "$@"
