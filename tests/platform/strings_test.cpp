// SPDX-License-Identifier: LGPL-2.1-or-later
// String hash, string list, field splitting and trimming.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "frame/sz_owners.h"
#include "kovacore.h"

namespace {

using kovaha::SzHash;
using kovaha::SzList;
using ::testing::ElementsAreArray;

// Exercises the string containers and the splitting and trimming calls through their C interface.
// The owners hand out addr() to calls that add entries and get() to calls that read or empty them,
// and list items are copied into standard strings so that order and content are compared in one
// step. Enumeration and splitting append to a list the caller supplies, which is why two tests
// seed it first.
std::vector<std::string> Items(PKVSZLIST list) {
  std::vector<std::string> items;
  for (int i = 0; i < list->nCount; ++i) items.emplace_back(list->ppItems[i]);
  return items;
}

TEST(SzHashTest, KeepsInsertionOrderAndCopies) {
  SzHash hash(1024);
  ASSERT_TRUE(hash);
  std::string value = "one";
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "b", value.c_str()));
  value = "changed";
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "a", "two"));
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "c", "three"));
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "b", "uno"));  // new value, same place
  EXPECT_STREQ("uno", KVLIBSzHashGetValue(hash.get(), "b"));
  EXPECT_STREQ("two", KVLIBSzHashGetValue(hash.get(), "a"));
  EXPECT_EQ(nullptr, KVLIBSzHashGetValue(hash.get(), "missing"));

  SzList keys(1);
  ASSERT_EQ(0, KVLIBSzListPush(keys.addr(), "before"));
  EXPECT_EQ(3, KVLIBSzHashEnumKey(hash.get(), keys.addr()));
  // The key b keeps the place it took first although its value was set again last, and the seeded
  // item stays in front.
  EXPECT_THAT(Items(keys.get()), ElementsAreArray({"before", "b", "a", "c"}));

  KVLIBHashRemoveAll(hash.get());
  EXPECT_EQ(nullptr, KVLIBSzHashGetValue(hash.get(), "b"));
  // The result counts the keys pushed by this call, not the list's length: it is 0 here while the
  // list still holds four items.
  EXPECT_EQ(0, KVLIBSzHashEnumKey(hash.get(), keys.addr()));
  EXPECT_EQ(-1, KVLIBSzHashSetValue(hash.addr(), nullptr, "v"));
}

TEST(SzHashTest, GrowsPastItsCapacityHintKeepingOrderAndValues) {
  SzHash hash(2);
  ASSERT_TRUE(hash);
  std::vector<std::string> expected;
  // Far more keys than the hint, and one longer than any block of key storage.
  for (int i = 0; i < 5000; ++i) expected.push_back("key" + std::to_string(i));
  expected.push_back(std::string(100000, 'k'));
  for (const auto &key : expected) ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), key.c_str(), ("v" + key).c_str()));
  for (const auto &key : expected) ASSERT_STREQ(("v" + key).c_str(), KVLIBSzHashGetValue(hash.get(), key.c_str()));
  SzList keys(1);
  EXPECT_EQ(5001, KVLIBSzHashEnumKey(hash.get(), keys.addr()));
  EXPECT_THAT(Items(keys.get()), ElementsAreArray(expected));

  KVLIBHashRemoveAll(hash.get());
  // An emptied hash must accept keys again; key8, stored before the emptying and not since, must
  // stay unknown.
  ASSERT_EQ(0, KVLIBSzHashSetValue(hash.addr(), "key7", "again"));
  EXPECT_STREQ("again", KVLIBSzHashGetValue(hash.get(), "key7"));
  EXPECT_EQ(nullptr, KVLIBSzHashGetValue(hash.get(), "key8"));
}

TEST(SzListTest, GrowsPastItsCapacityAndEmpties) {
  SzList list(2);
  ASSERT_TRUE(list);
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i) {
    expected.push_back("item" + std::to_string(i));
    ASSERT_EQ(0, KVLIBSzListPush(list.addr(), expected.back().c_str()));
  }
  EXPECT_EQ(100, list.get()->nCount);
  EXPECT_THAT(Items(list.get()), ElementsAreArray(expected));
  EXPECT_STREQ("item0", KVLIBSzListGet(list.get(), 0));
  // Valid indexes run from 0 to nCount - 1, so 100 is the first past the end; it gives null, as a
  // negative index does.
  EXPECT_EQ(nullptr, KVLIBSzListGet(list.get(), 100));
  EXPECT_EQ(nullptr, KVLIBSzListGet(list.get(), -1));
  KVLIBSzListRemoveAll(list.get());
  EXPECT_EQ(0, list.get()->nCount);
  EXPECT_EQ(nullptr, KVLIBSzListGet(list.get(), 0));
  EXPECT_EQ(-1, KVLIBSzListPush(list.addr(), nullptr));
}

TEST(StrSepTest, PushesTheNonEmptyFields) {
  struct Case {
    const char *s;
    // Each character separates on its own: ",;" cuts "a,b;;c" at three places, and the empty field
    // between the semicolons is dropped, leaving three fields.
    const char *sep;
    std::vector<std::string> fields;
  };
  for (const Case &c : std::vector<Case>{
           {"1 nodeA member", " ", {"1", "nodeA", "member"}},
           {"  lead  and   trail ", " ", {"lead", "and", "trail"}},
           {"a,b;;c", ",;", {"a", "b", "c"}},
           {"", " ", {}},
           {"   ", " ", {}},
           {"whole", " ", {"whole"}},
       }) {
    SzList list(4);
    ASSERT_EQ(0, KVLIBSzListPush(list.addr(), "kept"));
    // The seeded item is not counted: "1 nodeA member" returns 3 while the list then holds 4.
    EXPECT_EQ(static_cast<int>(c.fields.size()), KVLIBStrSep(c.s, c.sep, list.addr())) << c.s;
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.fields.begin(), c.fields.end());
    EXPECT_THAT(Items(list.get()), ElementsAreArray(expected)) << c.s;
  }
  SzList list(4);
  EXPECT_EQ(-1, KVLIBStrSep(nullptr, " ", list.addr()));
}

TEST(StrTrimTest, StripsSurroundingWhiteSpaceIncludingLineEnds) {
  struct Case {
    const char *in;
    const char *out;
  };
  for (const Case &c : std::vector<Case>{
           {"  resource DRBD is running on: nodeA \n", "resource DRBD is running on: nodeA"},
           {"\t\r\nx y\r\n", "x y"},
           {"plain", "plain"},
           {" \t\n", ""},
           {"", ""},
       }) {
    std::string inPlace = c.in;
    EXPECT_EQ(static_cast<int>(strlen(c.out)), KVLIBStrTrimSpace(&inPlace[0], 0)) << c.in;
    // Compared as a C string because the std::string keeps its old size when trimming writes an
    // earlier terminator.
    EXPECT_STREQ(c.out, inPlace.c_str());

    // Room for the untrimmed text and its terminator. The z filling means that even the empty
    // input passes only if a terminator is written.
    std::vector<char> dst(strlen(c.in) + 1, 'z');
    EXPECT_EQ(static_cast<int>(strlen(c.out)), KVLIBStrTrim(c.in, dst.data(), 0)) << c.in;
    EXPECT_STREQ(c.out, dst.data());
  }
}

}  // namespace
