// SPDX-License-Identifier: LGPL-2.1-or-later
// A test root: a fresh directory that the testing build of the library and of the platform
// stand-in put under every fixed path (KOVAHA_SANDBOX_ROOT). The harness, the benchmarks,
// the fuzz targets and the demo all lay theirs out here, so that each sees the same tree.
//
// Every function that takes a root and a FIXED path ("/tmp/.ha.running") works on the
// fixed path's place under that root. Functions that cannot do their work return false (or
// "") with errno set; the caller reports it its own way (a test failure, an abort).
#ifndef KOVAHA_TESTS_KIT_TEST_ROOT_H
#define KOVAHA_TESTS_KIT_TEST_ROOT_H

#include <sys/types.h>

#include <string>

namespace kovaha::kit {

// $TMPDIR when it is set and not empty, else "/tmp".
std::string TempParent();

// Makes a fresh root "<parent>/<prefix>XXXXXX" (mode 0755, so that children that drop
// privileges still reach their files) holding the folders every system has: /tmp (mode
// 1777), /etc, /usr/bin, /var/lib and /var/run. Returns its path, or "" on failure.
std::string MakeTestRoot(const std::string &parent, const std::string &prefix);

// Lays out the folders of MakeTestRoot in an existing (or new) directory root.
bool LayOutTestRoot(const std::string &root);

// Creates every missing directory of path, path itself included, with mode.
bool MakeDirs(const std::string &path, mode_t mode = 0755);

// Writes content to the file at path (its missing parent directories made), following no
// link at the last component; the file then has exactly mode.
bool WriteFileAt(const std::string &path, const std::string &content, mode_t mode = 0644);

// Writes content to a fixed path under root, as WriteFileAt.
bool WriteFixed(const std::string &root, const std::string &fixed, const std::string &content, mode_t mode = 0644);

// Plants a symbolic link at path (its missing parent directories made) that points to target,
// e.g. a stand-in program at a tool's place.
bool SymlinkAt(const std::string &path, const std::string &target);

// Removes a file, link or whole directory tree, also where directories were left without
// write or search rights; nothing there is fine.
bool RemoveTree(const std::string &path);

}  // namespace kovaha::kit

#endif
