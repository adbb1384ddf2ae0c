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
      {"last line without a newline, over the cap",
       "printf 'IP\\n'; " + Repeat('d', cap * 3, ""),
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

// The whole output is bounded as well as each line: a tool printing many long lines is cut
// at the output cap (the reading counts as incomplete, so the list fails) and the rest is
// read and dropped; below the cap every line counts.
TEST_F(ToolOutputTest, OutputPastTheTotalCapIsDropped) {
  const size_t lineBytes = 60 * 1024;
  const size_t overCap = kToolOutputMax / lineBytes + 10;
  const size_t underCap = kToolOutputMax / lineBytes - 10;
  for (size_t lines : {underCap, overCap}) {
    SCOPED_TRACE(lines);
    InstallFakeTool(kPathCrmResource)
        .Reset()
        .RunShell("i=0; while [ $i -lt " + std::to_string(lines) + " ]; do head -c " + std::to_string(lineBytes - 8) +
                  " /dev/zero | tr '\\0' 'n'; printf '%07d\\n' $i; i=$((i+1)); done; exit 0");
    std::set<std::string> names;
    const int result = CrmGetResourceList(&names);
    if (lines == underCap) {
      EXPECT_EQ(static_cast<int>(lines), result);
    } else {
      EXPECT_EQ(-1, result);
      EXPECT_LE(names.size(), kToolOutputMax / lineBytes + 1);
    }
  }
}

}  // namespace
}  // namespace kovaha::test
