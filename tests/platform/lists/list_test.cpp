#include "platform/lists/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/records/errors.h"
#include "platform/text/fixed.h"

namespace tmb::lists {
namespace {

struct Row {
  Text<3> name;
  Num32 number;
};

// One operation on a list of Rows; `value` is what the buffer holds before an add, and what
// it must hold after a get.
struct Op {
  enum Kind { kAdd, kGet, kDelete, kFree } kind;
  // For an add the position counted from 1, with 0 meaning the end; for a get the number of the
  // entry. Delete and free do not use it.
  long arg = 0;
  std::string value = {};
  int code = 0;
};

// Reads the list through its own buffer, so `buffer` must be the one the list was made with. The
// row is put back afterwards, but the last get leaves another entry current, so this belongs after
// the operations under test.
std::string entries(List& list, Row& buffer) {
  const Row saved = buffer;
  std::string out;
  for (std::size_t i = 1; i <= list_count(list); ++i) {
    get_list_entry(list, static_cast<long>(i));
    out += buffer.name.str() + (i < list_count(list) ? "," : "");
  }
  buffer = saved;
  return out;
}

struct Case {
  const char* what;
  std::vector<Op> ops;
  std::string after;  // entries in order once all ops ran
};

TEST(List, OperationsInSequence) {
  using K = Op::Kind;
  const Case cases[] = {
      {"appends in order", {{K::kAdd, 0, "A"}, {K::kAdd, 0, "B"}, {K::kAdd, 0, "C"}}, "A,B,C"},
      {"position 1 inserts first",
       {{K::kAdd, 0, "A"}, {K::kAdd, 1, "B"}, {K::kAdd, 1, "C"}},
       "C,B,A"},
      {"a middle position and one past the end",
       {{K::kAdd, 0, "A"},
        {K::kAdd, 0, "C"},
        {K::kAdd, 2, "B"},
        {K::kAdd, 4, "D"},
        {K::kAdd, 9, "E"}},
       "A,B,C,D,E"},
      {"get copies the entry to the buffer",
       {{K::kAdd, 0, "A"}, {K::kAdd, 0, "B"}, {K::kGet, 1, "A"}, {K::kGet, 2, "B"}},
       "A,B"},
      {"delete after get removes that entry",
       {{K::kAdd, 0, "A"}, {K::kAdd, 0, "B"}, {K::kAdd, 0, "C"}, {K::kGet, 2, "B"}, {K::kDelete}},
       "A,C"},
      {"delete after add removes the entry just added",
       {{K::kAdd, 0, "A"}, {K::kAdd, 0, "B"}, {K::kAdd, 1, "C"}, {K::kDelete}},
       "A,B"},
      {"a second delete removes nothing",
       {{K::kAdd, 0, "A"}, {K::kAdd, 0, "B"}, {K::kDelete}, {K::kDelete}},
       "A"},
      {"get 0 fails with 30 and leaves nothing to delete",
       {{K::kAdd, 0, "A"}, {K::kGet, 0, "A", kNoSuchEntry}, {K::kDelete}},
       "A"},
      {"get past the end fails with 30 and leaves nothing to delete",
       {{K::kAdd, 0, "A"}, {K::kAdd, 0, "B"}, {K::kGet, 3, "B", kNoSuchEntry}, {K::kDelete}},
       "A,B"},
      {"a negative number fails with 30",
       {{K::kAdd, 0, "A"}, {K::kGet, -1, "A", kNoSuchEntry}, {K::kDelete}},
       "A"},
      {"get on an empty list fails with 30", {{K::kGet, 1, "", kNoSuchEntry}, {K::kDelete}}, ""},
      {"free empties it and leaves nothing current",
       {{K::kAdd, 0, "A"}, {K::kAdd, 0, "B"}, {K::kFree}, {K::kDelete}, {K::kAdd, 0, "C"}},
       "C"},
      {"delete on a fresh list removes nothing", {{K::kDelete}}, ""},
  };
  for (const auto& c : cases) {
    Row buffer;
    List list(buffer);
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      const Op& op = c.ops[i];
      const std::string where = std::string(c.what) + ", op " + std::to_string(i + 1);
      switch (op.kind) {
        case K::kAdd:
          buffer.name = op.value;
          buffer.number = static_cast<int32_t>(i);
          add_list_entry(list, static_cast<std::size_t>(op.arg));
          break;
        case K::kGet: {
          buffer.name = "???";
          records::set_error(99);
          const int code = get_list_entry(list, op.arg);
          EXPECT_EQ(code, op.code) << where << ": get_list_entry(" << op.arg << ")";
          EXPECT_EQ(records::error_code(), op.code) << where << ": error_code()";
          if (op.code == 0) {
            EXPECT_EQ(buffer.name.str(), op.value) << where;
          } else {
            EXPECT_EQ(buffer.name.str(), "???") << where << ": a failed get changed the buffer";
          }
          break;
        }
        case K::kDelete:
          delete_list_entry(list);
          break;
        case K::kFree:
          free_list(list);
          break;
      }
    }
    EXPECT_EQ(entries(list, buffer), c.after) << c.what;
  }
}

TEST(List, EntriesAreWholeBufferCopies) {
  Row buffer;
  List list(buffer);
  buffer.name = "ONE";
  buffer.number = -5;
  add_list_entry(list);
  buffer.name = "TWO";
  buffer.number = 70000;
  add_list_entry(list);
  // Cleared so that the values read next can only come from the list.
  buffer = Row{};
  ASSERT_EQ(get_list_entry(list, 1), 0);
  EXPECT_EQ(buffer.name.str(), "ONE");
  EXPECT_EQ(int32_t(buffer.number), -5);
  ASSERT_EQ(get_list_entry(list, 2), 0);
  // 70000 does not fit into 16 bits, so a number cut short in the copy would show here.
  EXPECT_EQ(int32_t(buffer.number), 70000);
  EXPECT_EQ(list_count(list), 2u);
}

TEST(List, ReadOutsideReportsEntryNotFound) {
  Row buffer;
  List list(buffer);
  // The plain number and not kNoSuchEntry: this pins the value itself along with its text.
  EXPECT_EQ(get_list_entry(list, 1), 30);
  EXPECT_EQ(records::error_code(), 30);
  EXPECT_EQ(records::error_text(), "ENTRY NOT FOUND");
}

}  // namespace
}  // namespace tmb::lists
