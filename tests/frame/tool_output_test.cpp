// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading a tool's output: a line longer than the line cap keeps its first part and is one
// line read; the lines after it are read as usual. Shown through the resource list, whose
// reader takes every line as a name.
#include <set>
#include <string>

#include "crm/crm_internal.h"
#include "frame/tool_output.h"
#include "harness/harness.h"

namespace kovaha::test {
namespace {

class ToolOutputTest : public SandboxTest {};

// Prints `count` copies of `byte` with no newline, then `rest`.
std::string Repeat(char byte, size_t count, const std::string &rest) {
  return "head -c " + std::to_string(count) + " /dev/zero | tr '\\0' '" + byte + "'; printf '" + rest + "'; ";
}

TEST_F(ToolOutputTest, LongLinesAreCutAtTheCapAndTheNextLineIsRead) {
  const size_t cap = kToolLineMax;
  struct Case {
    const char *name;
    std::string script;
    std::set<std::string> names;
  };
  const Case cases[] = {
      // The newline is the cap's last byte: nothing is cut.
      {"line exactly at the cap", Repeat('a', cap - 1, "\\nIP\\n"), {std::string(cap - 1, 'a'), "IP"}},
      // Cut: the instance suffix lies in the dropped part and is never seen.
      {"line one byte over the cap", Repeat('b', cap, ":0\\nIP\\n"), {std::string(cap - 1, 'b'), "IP"}},
      {"line of 8 MiB", Repeat('c', 8u << 20, ":0\\nFS\\nIP\\n"), {std::string(cap - 1, 'c'), "FS", "IP"}},
      {"last line without a newline, over the cap", "printf 'IP\\n'; " + Repeat('d', cap * 3, ""),
       {std::string(cap - 1, 'd'), "IP"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    InstallFakeTool(kPathCrmResource).Reset().RunShell(c.script + "exit 0");
    std::set<std::string> names;
    EXPECT_EQ(static_cast<int>(c.names.size()), CrmGetResourceList(&names));
    EXPECT_TRUE(names == c.names) << names.size() << " names";
  }
}

}  // namespace
}  // namespace kovaha::test
