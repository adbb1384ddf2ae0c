// SPDX-License-Identifier: LGPL-2.1-or-later
#include "observe/metrics_textfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "base/atomic_rewrite.h"

namespace kovahactl {

// step is set before each attempt, so on an error return it names the one that failed.
int WriteMetricsTextfile(const std::string &dir, const std::string &page, const char **step) {
  const std::string path = dir + "/" + kMetricsTextfileName;
  kovaha::AtomicRewrite rewrite;
  *step = "create a temporary file beside";
  if (const int rc = rewrite.Create(path.c_str()); rc != 0) return rc;
  *step = "write";
  // The mode is set before Commit, so the page is already readable when it appears under its final
  // name; fchmod is not subject to the umask.
  if (fchmod(fileno(rewrite.stream()), 0644) != 0) return errno;
  if (const int rc = rewrite.Write(page.data(), page.size()); rc != 0) return rc;
  *step = "put in place";
  return rewrite.Commit();
}

}  // namespace kovahactl
