// SPDX-License-Identifier: LGPL-2.1-or-later
// kovaha_make_test_node ROOT NODE HA_CONF [FIXED_DIR...]: lays out ROOT as one node of an HA
// pair for the testing build, as the harness lays out its sandboxes: the folders every
// system has, the HA-enabled marker, NODE as this node's own host name and a copy of the
// file HA_CONF as ha.conf; then each further fixed folder (e.g. "/var/lib/ha"). For the
// shell's users of the kit (the demo). Exits 0, or 1 with the reason on standard error.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/fixed_paths.h"
#include "kit/file_io.h"
#include "kit/ha_node.h"
#include "kit/test_root.h"

namespace {

int Fail(const std::string &what) {
  fprintf(stderr, "kovaha_make_test_node: %s: %s\n", what.c_str(), strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: kovaha_make_test_node ROOT NODE HA_CONF [FIXED_DIR...]\n");
    return 64;
  }
  const std::string root = argv[1];
  std::string conf;
  if (!kovaha::kit::fileio::ReadAll(argv[3], &conf)) return Fail(std::string("read ") + argv[3]);
  if (!kovaha::kit::LayOutTestRoot(root)) return Fail("lay out " + root);
  if (!kovaha::kit::EnableHa(root) || !kovaha::kit::SetOwnHostname(root, argv[2]) ||
      !kovaha::kit::WriteFixed(root, kovaha::kPathHaConf, conf))
    return Fail("write the node's files under " + root);
  for (int i = 4; i < argc; ++i) {
    if (!kovaha::kit::MakeDirs(root + argv[i])) return Fail(std::string("mkdir ") + root + argv[i]);
  }
  return 0;
}
