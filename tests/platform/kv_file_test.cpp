// SPDX-License-Identifier: LGPL-2.1-or-later
// Key/value files: reading, rewriting in place, refusals, atomic and serialised writes,
// sections, marker files.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "base/trust_helpers.h"
#include "base/unique_fd.h"
#include "frame/sz_owners.h"
#include "harness/harness.h"
#include "kovacore.h"

namespace {

using kovaha::SzHash;
using kovaha::SzList;
using kovaha::UniqueFd;
using kovaha::test::ChildProcess;
using kovaha::test::LogCount;
using ::testing::ElementsAre;

// Exercises the key/value file functions on files in /tmp/kv: a test writes exact text, calls a
// reader or writer, and compares the result byte by byte. Most tests share test.conf, which File()
// turns into its real path for the functions while WriteFile and ReadFile take the sandbox path.
// After failed or concurrent writes the folder is listed too, because writers go through a
// temporary file that must not stay behind. Tests with resource limits, races or possible blocking
// run the writer in child processes.
class KvFileTest : public kovaha::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    MakeDir("/tmp/kv");
  }
  // The real place of the test file "/tmp/kv/<name>".
  std::string File(const std::string &name = "test.conf") const { return Path("/tmp/kv/" + name); }
  std::string Get(const std::string &key, int *rc = nullptr) const {
    // The starting text shows whether the reader wrote to the buffer at all: a key that is not
    // found must leave "untouched". Values longer than 63 characters would be cut here.
    char buf[64] = "untouched";
    int result = KVLIBFileGetKeyValue(File().c_str(), key.c_str(), buf, sizeof buf, 0);
    if (rc != nullptr) *rc = result;
    return buf;
  }
};

TEST_F(KvFileTest, ReadsPlainAndQuotedValues) {
  // The lines "plainer" and "notplain" stand before "plain", so a search by prefix or by part of
  // the name would return "no".
  WriteFile("/tmp/kv/test.conf",
            "# comment=no\n"
            "plainer=no\n"
            "other=plain\n"
            "notplain=no\n"
            "plain=value one\n"
            "quoted=\"two words\"\n"
            "  padded \t=x\n"
            "empty=\n"
            "lonequote=\"\n"
            "inner=a\"b\"\n"
            "[section=no]\n"
            "crlf=dos\r\n"
            "first=1\n"
            "first=2\n"
            "last=no newline");
  struct Case {
    const char *key;
    int rc;
    const char *value;
  };
  // Quotes are taken off only as a pair around the whole value: a lone quote and the quotes inside
  // a"b" stay. Of two lines with the same key the first counts, and comment and section lines are
  // no keys even if they hold an equals sign.
  for (const Case &c : std::vector<Case>{{"plain", 1, "value one"},
                                         {"quoted", 1, "two words"},
                                         {"padded", 1, "x"},
                                         {"empty", 1, ""},
                                         {"lonequote", 1, "\""},
                                         {"inner", 1, "a\"b\""},
                                         {"crlf", 1, "dos"},
                                         {"first", 1, "1"},
                                         {"last", 1, "no newline"},
                                         {"# comment", 0, "untouched"},
                                         {"[section", 0, "untouched"},
                                         {"missing", 0, "untouched"}}) {
    int rc;
    EXPECT_EQ(c.value, Get(c.key, &rc)) << c.key;
    EXPECT_EQ(c.rc, rc) << c.key;
  }

  // Four bytes hold three characters and the terminator, so "value one" becomes "val"; the result
  // is still 1.
  char small[4];
  EXPECT_EQ(1, KVLIBFileGetKeyValue(File().c_str(), "plain", small, sizeof small, 0));
  EXPECT_STREQ("val", small);
  // A missing file is an error with -1, while a missing key in a readable file gives 0.
  EXPECT_EQ(-1, KVLIBFileGetKeyValue(File("missing.conf").c_str(), "plain", small, sizeof small, 0));
  EXPECT_EQ(-1, KVLIBFileGetKeyValue(File().c_str(), "plain", small, 0, 0));

  EXPECT_EQ(1, KVLIBFileCheckKeyValue(File().c_str(), "quoted", "two words", 0));
  EXPECT_EQ(0, KVLIBFileCheckKeyValue(File().c_str(), "quoted", "two", 0));
  // A missing key does not equal an empty value, so callers can tell the two apart.
  EXPECT_EQ(0, KVLIBFileCheckKeyValue(File().c_str(), "missing", "", 0));
  EXPECT_EQ(-1, KVLIBFileCheckKeyValue(File("missing.conf").c_str(), "quoted", "two words", 0));
}

TEST_F(KvFileTest, SetRoundTripsThroughEitherFormat) {
  EXPECT_EQ(1, KVLIBFileSetKeyValue(File().c_str(), "host0", "node A", "%s=\"%s\"\n"));
  // A null format stands for plain key=value and a newline, without quotes.
  EXPECT_EQ(1, KVLIBFileSetKeyValue(File().c_str(), "runha", "yes", nullptr));
  EXPECT_EQ("host0=\"node A\"\nrunha=yes\n", ReadFile("/tmp/kv/test.conf"));
  // The first write created the file, and this is the mode it gives a new one.
  EXPECT_EQ(0644, FileMode("/tmp/kv/test.conf"));
  EXPECT_EQ("node A", Get("host0"));
  EXPECT_EQ("yes", Get("runha"));
}

TEST_F(KvFileTest, ReplacesInPlaceKeepingOtherLinesAndMode) {
  // The last line has no newline on purpose. A key appended later must start on a line of its own
  // and not run on from "c=3".
  WriteFile("/tmp/kv/test.conf", "# settings\na=1\n\nb=\"2\"\n[x]\n\tc=3", 0600);
  EXPECT_EQ(1, KVLIBFileSetKeyValue(File().c_str(), "b", "20", "%s=\"%s\"\n"));
  // The key is found despite the tab before it, but the new line is built from the format alone,
  // so the tab has to be in the format to be kept.
  EXPECT_EQ(1, KVLIBFileSetKeyValue(File().c_str(), "c", "30", "\t%s=%s\n"));
  EXPECT_EQ(1, KVLIBFileSetKeyValue(File().c_str(), "d", "4", nullptr));
  EXPECT_EQ("# settings\na=1\n\nb=\"20\"\n[x]\n\tc=30\nd=4\n", ReadFile("/tmp/kv/test.conf"));
  // The writer swaps in a new file, so the old mode has to be carried over; otherwise a private
  // file would become readable with 0644.
  EXPECT_EQ(0600, FileMode("/tmp/kv/test.conf"));

  // Only the key's first line changes; lines that merely hold its text stay.
  WriteFile("/tmp/kv/test.conf", "xb=9\n#b=no\nbb=8\nb=1\nb=2\nlast=x");
  EXPECT_EQ(1, KVLIBFileSetKeyValue(File().c_str(), "b", "5", nullptr));
  // The last line gains its missing newline even though its key was not the one being set.
  EXPECT_EQ("xb=9\n#b=no\nbb=8\nb=5\nb=2\nlast=x\n", ReadFile("/tmp/kv/test.conf"));
}

TEST_F(KvFileTest, RefusesWhatCannotBeReadBackAndLeavesFileAsItWas) {
  const std::string before = "a=1\n";
  WriteFile("/tmp/kv/test.conf", before);
  for (auto [key, value] : std::vector<std::pair<const char *, const char *>>{
           {"a", "x\ny"},
           {"a", "x\ry"},
           {"b", "\n"},
           {"", "v"},
           {"k=v", "v"},
           {"k\n", "v"},
           {"k\r", "v"},
           // keys a reader skips or trims: a comment, a section header, blanks around it
           {"#k", "v"},
           {"[k", "v"},
           {" k", "v"},
           {"k ", "v"},
           {"\tk", "v"},
           {"k\t", "v"}}) {
    EXPECT_EQ(-1, KVLIBFileSetKeyValue(File().c_str(), key, value, nullptr)) << key;

    SzHash hash(16);
    ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "good", "1"));
    ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), key, value));
    EXPECT_GT(1, KVLIBFileSetKeys(File().c_str(), hash.get(), 0, nullptr)) << key;
    EXPECT_EQ(-1, KVLIBFileAddSection(File().c_str(), "Information", hash.get(), nullptr)) << key;
  }
  EXPECT_EQ(before, ReadFile("/tmp/kv/test.conf"));
  EXPECT_THAT(ListDir("/tmp/kv"), ElementsAre("test.conf"));
}

// A format is given the key and the value and nothing else: one that would write through
// a pointer (%n) or read an argument that is not there is refused by every writer.
TEST_F(KvFileTest, FormatsTakeTheKeyAndTheValueOnly) {
  const std::string before = "a=1\n";
  WriteFile("/tmp/kv/test.conf", before);
  for (const char *format : {"%s=%n\n", "%n", "%s=%s%n", "%s=%s %s\n", "%d=%s\n", "%*s=%s\n", "%s=%ls\n", "%s=%p\n",
                             "%s=%", "%1$s=%2$s\n"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(-1, KVLIBFileSetKeyValue(File().c_str(), "k", "v", format));
    SzHash hash(16);
    ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "k", "v"));
    EXPECT_GT(1, KVLIBFileSetKeys(File().c_str(), hash.get(), 0, format));
    EXPECT_EQ(-1, KVLIBFileAddSection(File().c_str(), "Information", hash.get(), format));
  }
  EXPECT_EQ(before, ReadFile("/tmp/kv/test.conf"));

  const std::pair<const char *, const char *> accepted[] = {{"%s=\"%s\"\n", "k=\"v\"\n"},
                                                            {"\t%s=%s\n", "\tk=v\n"},
                                                            {"%-3s=%.1s\n", "k  =v\n"},
                                                            {"%s=%s 100%%\n", "k=v 100%\n"},
                                                            {"%s=1\n", "k=1\n"}};
  for (const auto &[format, line] : accepted) {
    SCOPED_TRACE(format);
    WriteFile("/tmp/kv/test.conf", "");
    EXPECT_EQ(1, KVLIBFileSetKeyValue(File().c_str(), "k", "v", format));
    EXPECT_EQ(line, ReadFile("/tmp/kv/test.conf"));
  }
}

TEST_F(KvFileTest, FailedWriteLeavesFileUnchangedAndNoTemporary) {
  const std::string before = "keep=me\n";
  WriteFile("/tmp/kv/test.conf", before);
  const std::string file = File();
  // In a child, because the limit holds for the whole process and an unprivileged process cannot
  // raise its hard limit again.
  ChildProcess child([&](ChildProcess::Control &) {
    // A file-size limit makes the temporary file's write fail part way.
    signal(SIGXFSZ, SIG_IGN);
    // With 64 bytes allowed, the value of 4096 cannot fit. As the signal is ignored, the write
    // returns an error instead of ending the child.
    struct rlimit limit = {64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    std::string big(4096, 'x');
    // The child exits with 0 when the write failed as expected; 100 is kept for a limit that could
    // not be set.
    return KVLIBFileSetKeyValue(file.c_str(), "big", big.c_str(), nullptr) == -1 ? 0 : 1;
  });
  EXPECT_EQ(0, child.Wait());
  // The target was not touched by the failed write, so a reader would still find the complete old
  // file.
  EXPECT_EQ(before, ReadFile("/tmp/kv/test.conf"));
  EXPECT_THAT(ListDir("/tmp/kv"), ElementsAre("test.conf"));
}

TEST_F(KvFileTest, ConcurrentWritersLoseNoKey) {
  constexpr int kWriters = 16;
  constexpr int kKeysEach = 50;
  const std::string file = File("shared.conf");
  // Nothing is ever sent through this pipe. Children block in read until the last write end is
  // closed, and the end-of-file starts them together.
  int barrier[2];
  ASSERT_EQ(0, pipe(barrier));
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<ChildProcess>([&, w](ChildProcess::Control &) {
      // Each child inherits a write end and must close it, or its own copy would keep the
      // end-of-file from coming.
      close(barrier[1]);
      char byte;
      if (read(barrier[0], &byte, 1) != 0) return 100;  // EOF once every writer is in place
      for (int k = 0; k < kKeysEach; ++k) {
        char key[32], value[32];
        // Key and value carry the same two numbers: writer 3 with key 7 writes "w03-k07=v0307", so
        // a line mixed from two writers can be recognised.
        snprintf(key, sizeof key, "w%02d-k%02d", w, k);
        snprintf(value, sizeof value, "v%02d%02d", w, k);
        if (KVLIBFileSetKeyValue(file.c_str(), key, value, nullptr) != 1) return 1;
      }
      return 0;
    }));
  }
  // The parent's read end is not used; closing the write end after it is what releases the
  // writers.
  close(barrier[0]);
  close(barrier[1]);  // all start at once
  for (auto &writer : writers) EXPECT_EQ(0, writer->Wait());

  std::string text = ReadFile("/tmp/kv/shared.conf");
  ASSERT_FALSE(text.empty());
  // The loop below relies on this. Without a final newline find would return npos, and npos + 1 is
  // 0, so the scan would start over without end.
  ASSERT_EQ('\n', text.back());
  std::set<std::string> keys;
  const std::regex line("w(\\d\\d)-k(\\d\\d)=v(\\d\\d)(\\d\\d)");
  size_t lines = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    std::string one = text.substr(pos, end - pos);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(one, m, line)) << one;
    EXPECT_EQ(m[1], m[3]) << one;
    EXPECT_EQ(m[2], m[4]) << one;
    // A failed insert means that the key stands in the file twice: two writers, or two updates,
    // each appended it.
    EXPECT_TRUE(keys.insert(one.substr(0, one.find('='))).second) << "twice: " << one;
    ++lines;
    pos = end + 1;
  }
  // 16 writers with 50 keys each give 800 lines. Fewer would mean that one writer replaced the
  // file from a copy read before another's update.
  EXPECT_EQ(size_t{kWriters * kKeysEach}, lines);
  EXPECT_EQ(size_t{kWriters * kKeysEach}, keys.size());
  // Neither temporary files nor the writers' lock file are left beside the data.
  EXPECT_THAT(ListDir("/tmp/kv"), ElementsAre("shared.conf"));
}

// A writer that holds the file's rewrite lock and never lets go (stopped, hung) holds the
// next writer off only until its bound: that write fails, logged, and the file is as it was.
TEST_F(KvFileTest, AWriterWaitsForAHeldRewriteLockOnlyUntilItsBound) {
  WriteFile("/tmp/kv/test.conf", "keep=me\n");
  ASSERT_EQ(1, KVLIBFileSetKeyValue(File().c_str(), "keep", "me", nullptr));  // makes the lock file
  const std::string folder = geteuid() == 0 ? std::string(kovaha::kPathPlatformRewriteLocks)
                                            : kovaha::kPathPlatformUserRewriteLocks + std::to_string(geteuid());
  const std::vector<std::string> locks = ListDir(folder);
  ASSERT_EQ(1u, locks.size());
  UniqueFd held(open(Path(folder + "/" + locks[0]).c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(0, flock(held.get(), LOCK_EX));  // another open file: it keeps the writer out
  EXPECT_EQ(-1, KVLIBFileSetKeyValue(File().c_str(), "new", "value", nullptr));
  EXPECT_EQ(ETIMEDOUT, errno);
  EXPECT_EQ(1, LogCount(LOG_ERR, "Gave up waiting for the rewrite lock of " + File() + " after 10 s"));
  EXPECT_EQ("keep=me\n", ReadFile("/tmp/kv/test.conf"));
  held.reset();
  EXPECT_EQ(1, KVLIBFileSetKeyValue(File().c_str(), "new", "value", nullptr));
}

// Another user took the folder name of a caller's rewrite locks first (a sticky /tmp lets
// nobody move it): the caller keeps its locks under the next name, and its writes go on.
TEST_F(KvFileTest, AnotherUsersFolderAtTheLockFolderNameDoesNotStopAWriter) {
  KOVAHA_REQUIRE_ROOT();
  const struct passwd *nobody = getpwnam("nobody");
  ASSERT_NE(nullptr, nobody);
  ASSERT_EQ(0, chmod(Root().c_str(), 0755));
  ASSERT_EQ(0, chmod(Path("/tmp").c_str(), 01777));
  const std::string taken = kovaha::kPathPlatformUserRewriteLocks + std::to_string(nobody->pw_uid);
  MakeDir(taken);
  WriteFile(taken + "/x", "", 0600);
  constexpr uid_t kAnotherUser = 4242;
  ASSERT_EQ(0, chown(Path(taken + "/x").c_str(), kAnotherUser, kAnotherUser));
  ASSERT_EQ(0, chown(Path(taken).c_str(), kAnotherUser, kAnotherUser));
  ASSERT_EQ(0, chown(Path("/tmp/kv").c_str(), nobody->pw_uid, nobody->pw_gid));
  const std::string file = File();
  const std::string warning = Path(taken) + " is not ours: rewrite locks are kept in " + Path(taken) + ".1";
  EXPECT_EQ(0, kovaha::test::AsNobody([&] {
              if (KVLIBFileSetKeyValue(file.c_str(), "k", "v", nullptr) != 1) return 1;
              if (KVLIBFileSetKeyValue(file.c_str(), "l", "w", nullptr) != 1) return 2;
              return LogCount(LOG_WARNING, warning) == 1 ? 0 : 3;
            }));
  EXPECT_EQ("k=v\nl=w\n", ReadFile("/tmp/kv/test.conf"));
  EXPECT_THAT(ListDir(taken), ElementsAre("x"));  // what the other user made stays as it was
}

TEST_F(KvFileTest, SetKeysWritesEveryPairInOneUpdate) {
  WriteFile("/tmp/kv/test.conf", "b=old\n# note\n");
  SzHash hash(1024);
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "a", "1"));
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "b", "new"));
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "c", "3 3"));
  // The result is the number of pairs written. The existing "b" is replaced where it stands, while
  // "a" and "c" go to the end in the order the hash received them.
  EXPECT_EQ(3, KVLIBFileSetKeys(File().c_str(), hash.get(), 0, "%s=\"%s\"\n"));
  EXPECT_EQ("b=\"new\"\n# note\na=\"1\"\nc=\"3 3\"\n", ReadFile("/tmp/kv/test.conf"));

  SzHash empty(16);
  // With no pairs nothing is written and the file is not created, in contrast to
  // KVLIBFileAddSection further down.
  EXPECT_GT(1, KVLIBFileSetKeys(File("none.conf").c_str(), empty.get(), 0, nullptr));
  EXPECT_FALSE(Exists("/tmp/kv/none.conf"));
}

TEST_F(KvFileTest, GetKeysAndGetPairFillTheHash) {
  WriteFile("/tmp/kv/test.conf", "a=1\nb=\"two\"\n#c=no\na=dup\n\td=4\n");
  SzList wanted(16);
  for (const char *key : {"b", "missing", "a"}) ASSERT_EQ(0, KVLIBSzListPush(wanted.addr(), key));
  SzHash found(16);
  // The result is a flag and not a count: 1 although two of the three keys were found.
  EXPECT_EQ(1, KVLIBFileGetKeys(File().c_str(), wanted.get(), found.addr(), "="));
  EXPECT_STREQ("two", KVLIBSzHashGetValue(found.get(), "b"));
  EXPECT_STREQ("1", KVLIBSzHashGetValue(found.get(), "a"));
  EXPECT_EQ(nullptr, KVLIBSzHashGetValue(found.get(), "missing"));

  SzList none(4);
  ASSERT_EQ(0, KVLIBSzListPush(none.addr(), "missing"));
  // None of the wanted keys is there, which gives 0; only an unreadable file gives -1.
  EXPECT_EQ(0, KVLIBFileGetKeys(File().c_str(), none.get(), found.addr(), "="));
  EXPECT_EQ(-1, KVLIBFileGetKeys(File("missing.conf").c_str(), wanted.get(), found.addr(), "="));

  SzHash all(16);
  // Here the result is a count of distinct keys: the second "a" and the comment do not add to it,
  // the indented "d" does.
  EXPECT_EQ(3, KVLIBFileGetPair(File().c_str(), all.addr()));
  SzList keys(16);
  EXPECT_EQ(3, KVLIBSzHashEnumKey(all.get(), keys.addr()));
  EXPECT_STREQ("a", KVLIBSzListGet(keys.get(), 0));
  EXPECT_STREQ("b", KVLIBSzListGet(keys.get(), 1));
  EXPECT_STREQ("d", KVLIBSzListGet(keys.get(), 2));
  EXPECT_STREQ("1", KVLIBSzHashGetValue(all.get(), "a"));  // the first line of a key wins
  EXPECT_EQ(-1, KVLIBFileGetPair(File("missing.conf").c_str(), all.addr()));
}

TEST_F(KvFileTest, GetPairIntoAFilledHashTakesEachKeysFirstLine) {
  // A key of the hash is overwritten by the file's first line of it, whatever came before;
  // a line whose key holds a NUL byte is no pair at all, as for the single-key reader: cut
  // at the NUL it would pass for the key before it and overwrite its value.
  const std::string text =
      std::string("old=file\nnew=1\nold=later\nnew=2\nnul=plain\nnul") + '\0' + "x=evil\n" + '\0' + "=none\n";
  WriteFile("/tmp/kv/test.conf", text);
  SzHash hash(4);
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "kept", "k"));
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "old", "hash"));
  EXPECT_EQ(3, KVLIBFileGetPair(File().c_str(), hash.addr()));
  SzList keys(8);
  EXPECT_EQ(4, KVLIBSzHashEnumKey(hash.get(), keys.addr()));
  std::vector<std::string> order;
  for (int i = 0; i < keys.get()->nCount; ++i) order.emplace_back(KVLIBSzListGet(keys.get(), i));
  EXPECT_EQ((std::vector<std::string>{"kept", "old", "new", "nul"}), order);
  EXPECT_STREQ("k", KVLIBSzHashGetValue(hash.get(), "kept"));
  EXPECT_STREQ("file", KVLIBSzHashGetValue(hash.get(), "old"));
  EXPECT_STREQ("1", KVLIBSzHashGetValue(hash.get(), "new"));
  EXPECT_STREQ("plain", KVLIBSzHashGetValue(hash.get(), "nul"));
  char single[16] = {0};
  EXPECT_EQ(1, KVLIBFileGetKeyValue(File().c_str(), "nul", single, sizeof single, 0));
  EXPECT_STREQ("plain", single);

  PKVSZHASH none = nullptr;
  WriteFile("/tmp/kv/test.conf", "# only a comment\n");
  EXPECT_EQ(0, KVLIBFileGetPair(File().c_str(), &none));
  EXPECT_EQ(nullptr, none);  // nothing to hold, nothing allocated
}

TEST_F(KvFileTest, ValuesReadFromAFileChangeAndReadAgainLikeAnyOther) {
  // The pairs of a file view the hash's copy of the text, terminated in place: a key ends
  // at its blanks or the separator, a value at its quote or the line end, the last line's
  // at the end of the file. Later values replace them shorter, longer, from a pair's own
  // value, and by reading the file again.
  WriteFile("/tmp/kv/test.conf", "a = \"quoted\"\r\nkey\t=mid\nempty=\nlast=end");
  SzHash hash;
  ASSERT_EQ(4, KVLIBFileGetPair(File().c_str(), hash.addr()));
  const std::vector<std::pair<const char *, const char *>> expected = {
      {"a", " \"quoted\""}, {"key", "mid"}, {"empty", ""}, {"last", "end"}};
  for (const auto &[key, value] : expected) EXPECT_STREQ(value, KVLIBSzHashGetValue(hash.get(), key)) << key;

  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "key", "m"));
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "empty", "now far longer than the line it came from"));
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "last", KVLIBSzHashGetValue(hash.get(), "last") + 1));
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "a", KVLIBSzHashGetValue(hash.get(), "empty")));
  EXPECT_STREQ("m", KVLIBSzHashGetValue(hash.get(), "key"));
  EXPECT_STREQ("now far longer than the line it came from", KVLIBSzHashGetValue(hash.get(), "empty"));
  EXPECT_STREQ("nd", KVLIBSzHashGetValue(hash.get(), "last"));
  EXPECT_STREQ("now far longer than the line it came from", KVLIBSzHashGetValue(hash.get(), "a"));

  WriteFile("/tmp/kv/test.conf", "key=again\nlast=\"the end\"\n");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(2, KVLIBFileGetPair(File().c_str(), hash.addr()));
  EXPECT_STREQ("again", KVLIBSzHashGetValue(hash.get(), "key"));
  EXPECT_STREQ("the end", KVLIBSzHashGetValue(hash.get(), "last"));
  EXPECT_STREQ("now far longer than the line it came from", KVLIBSzHashGetValue(hash.get(), "empty"));
  SzList keys(8);
  EXPECT_EQ(4, KVLIBSzHashEnumKey(hash.get(), keys.addr()));
}

TEST_F(KvFileTest, AddSectionAppendsOrReplacesWhereItStands) {
  ASSERT_EQ(0, KVLIBFileTouch(File().c_str()));
  SzHash hash(1024);
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "expandSpace", "/volume1"));
  EXPECT_EQ(0, KVLIBFileAddSection(File().c_str(), "Information", hash.get(), "\t%s=%s\n"));
  EXPECT_EQ("[Information]\n\texpandSpace=/volume1\n\n", ReadFile("/tmp/kv/test.conf"));
  // The single-key reader pays no heed to sections, so it finds the key inside one, tab and all.
  EXPECT_EQ("/volume1", Get("expandSpace"));

  // A section ends at a blank line or at the end of the file. "after=2" stands behind the blank
  // line, so it belongs to no section and must survive the replacement.
  WriteFile("/tmp/kv/test.conf", "top=1\n[Information]\n\told=x\n\nafter=2\n[Other]\n\tk=v\n");
  // Emptied for reuse, or expandSpace would be written into the new sections as well.
  KVLIBHashRemoveAll(hash.get());
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "a", "1"));
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "b", "2"));
  EXPECT_EQ(0, KVLIBFileAddSection(File().c_str(), "Information", hash.get(), "\t%s=%s\n"));
  EXPECT_EQ(0, KVLIBFileAddSection(File().c_str(), "Other", hash.get(), nullptr));
  // Each section stays where it stood. The first loses its old key, and the last gains the closing
  // blank line it did not have.
  EXPECT_EQ("top=1\n[Information]\n\ta=1\n\tb=2\n\nafter=2\n[Other]\na=1\nb=2\n\n", ReadFile("/tmp/kv/test.conf"));

  SzHash empty(16);
  // An empty hash still writes the header and the blank line, and the missing file is created for
  // them.
  EXPECT_EQ(0, KVLIBFileAddSection(File("new.conf").c_str(), "Information", empty.get(), "\t%s=%s\n"));
  EXPECT_EQ("[Information]\n\n", ReadFile("/tmp/kv/new.conf"));
  // A line break in the section's name would split the header line, so it is refused like one in a
  // key.
  EXPECT_EQ(-1, KVLIBFileAddSection(File().c_str(), "Bad\nName", hash.get(), nullptr));
}

TEST_F(KvFileTest, TouchCreatesMarkersAndReplacesPlantedLinks) {
  EXPECT_EQ(0, KVLIBFileExist(File("marker").c_str()));
  EXPECT_EQ(0, KVLIBFileTouch(File("marker").c_str()));
  EXPECT_EQ(1, KVLIBFileExist(File("marker").c_str()));
  EXPECT_EQ("", ReadFile("/tmp/kv/marker"));

  // The file has content and is read-only, so touching it must neither empty it nor fail for want
  // of write permission.
  WriteFile("/tmp/kv/full", "content\n", 0444);
  EXPECT_EQ(0, KVLIBFileTouch(File("full").c_str()));
  EXPECT_EQ("content\n", ReadFile("/tmp/kv/full"));

  // Under /tmp a link is not ours: it gives way to a marker of our own.
  Symlink("/tmp/kv/link", Path("/tmp/kv/elsewhere"));
  EXPECT_EQ(0, KVLIBFileTouch(File("link").c_str()));
  EXPECT_FALSE(Exists("/tmp/kv/elsewhere"));
  EXPECT_EQ(1, KVLIBFileExist(File("link").c_str()));
  // Missing folders on the way are not created.
  EXPECT_EQ(-1, KVLIBFileTouch(Path("/no/such/dir/marker").c_str()));
}

// No other user can hold up a writer: the rewrite lock is neither the file's folder (which
// anyone may open and lock) nor anything another user may open, but a lock file in a
// folder that only the writing user can enter.
TEST_F(KvFileTest, ALockHeldOnTheFoldersDoesNotHoldAWriter) {
  const std::string etc = Path("/usr/kova/kovaha/etc");
  MakeDir("/usr/kova/kovaha/etc");
  WriteFile("/tmp/kv/test.conf", "");
  // Held by this process; the writers run in children, whose opens are locks of their own.
  kovaha::UniqueFd holdEtc(open(etc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // These folders lie above or beside the files being written, so a writer that locked one of them
  // would block on the lock held here.
  kovaha::UniqueFd holdTmp(open(Path("/tmp").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  kovaha::UniqueFd holdKv(open(Path("/tmp/kv").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(0, flock(holdEtc.get(), LOCK_EX));
  ASSERT_EQ(0, flock(holdTmp.get(), LOCK_EX));
  ASSERT_EQ(0, flock(holdKv.get(), LOCK_EX));
  for (const std::string &file : {etc + "/ha.conf", File()}) {
    SCOPED_TRACE(file);
    // A blocked writer fails the test after five seconds instead of hanging it.
    EXPECT_EQ(0, kovaha::test::WithinSeconds(
                     5, [&] { return KVLIBFileSetKeyValue(file.c_str(), "k", "v", nullptr) == 1 ? 0 : 1; }));
  }
  // The folder checked next is looked for only when running as root.
  if (geteuid() != 0) return;
  struct stat st;
  ASSERT_EQ(0, stat(Path("/var/run/kovacore").c_str(), &st));
  // The mask drops the file type and keeps the permission and special bits, so mode 0700 must
  // match exactly: its owner may enter, group and others may not.
  EXPECT_EQ(0700u, st.st_mode & 07777);
}

}  // namespace
