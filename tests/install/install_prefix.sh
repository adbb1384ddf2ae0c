#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# install_prefix.sh BUILD_DIR PREFIX: a fresh default `cmake --install` of BUILD_DIR into PREFIX.
set -euo pipefail
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
