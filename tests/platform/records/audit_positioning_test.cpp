// Positioning at a record whose entry has gone, the ends of the order after each kind of
// positioning, rereading after SKIP(-1), the unique-key test and slot reuse across sessions.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "records_fixture.h"

namespace tmb::records {
namespace {

using testing::fill;
using testing::Person;
using testing::person_decl;

// Records 1..5; by name (case ignored, then record number): 1 3 5 2 4.
class Audit : public ::testing::Test {
 protected:
  // The order of these members matters: file_ is built from the storage and the bytes of rec_, and
  // the key references are taken from file_.
  storage::MemoryStorage storage_;
  Person rec_;
  File file_{person_decl(), rec_.bytes(), FileOptions{&storage_, {}}};
  Key& name_ = file_.key(testing::kNameKey);
  Key& tag_ = file_.key(testing::kTagKey);

  void SetUp() override {
    // The records get numbers 1 to 5 in the order added, with NUMBER ten times the record number.
    // Records 3 and 5 have a blank tag.
    ASSERT_EQ(CREATE(file_), 0) << error_detail();
    add("ADAMS", 10, "A");
    add("baker", 20, "b");
    add("Adams", 30, "");
    add("CLARK", 40, "C");
    add("adams", 50, "");
  }

  // Returns the number the new record was given. The record's fields stay in the buffer, so tests
  // that go on to search must set their value first.
  int32_t add(std::string_view name, int32_t number, std::string_view tag) {
    fill(rec_, name, number, tag, "about " + std::string(name));
    EXPECT_EQ(ADD(file_), 0) << name << ": " << error_detail();
    return POINTER(file_);
  }

  void remove(int32_t recno) {
    // DELETE works on the current record, so the record is read first. This also replaces what was
    // in the buffer.
    ASSERT_EQ(GET(file_, recno), 0) << recno;
    ASSERT_EQ(DELETE(file_), 0) << recno << ": " << error_detail();
  }

  // What a read gave: the record number, or e and the code.
  std::string read(int code) { return code == 0 ? std::to_string(POINTER(file_)) : "e" + std::to_string(code); }
  std::string next() { return read(NEXT(file_)); }
  std::string prev() { return read(PREVIOUS(file_)); }
  // Both flags in one text, so that a single comparison covers them: E1B0 is the end reached and
  // the beginning not.
  std::string ends() { return std::string(EOF_(file_) ? "E1" : "E0") + (BOF(file_) ? "B1" : "B0"); }

  void set_at(std::string_view name, int32_t recno) {
    // SET takes the value from the buffer, so the name has to be there before the call.
    rec_.NAME = name;
    SET(name_, name_, recno);
  }
};

struct GoneCase {
  const char* what;
  std::function<void(Audit&)> make_gone;  // what happens to record 3 (ADAMS, 3) or another
  const char* name;                       // the value SET is given
  int32_t recno;
  // Expected results are in the form read() gives: a record number, or e33 where no record lies in
  // that direction.
  const char* next;  // NEXT right after the SET
  const char* prev;  // PREVIOUS right after the same SET
};

// Public forwarders, since the lambdas in the table stand outside the class and cannot call the
// protected members of Audit. They get an Audit& and cast it down, which holds because only this
// suite's tests run them.
class GoneEntry : public Audit, public ::testing::WithParamInterface<GoneCase> {
 public:
  void remove_record(int32_t n) { remove(n); }
  void rename(int32_t n, std::string_view name) {
    ASSERT_EQ(GET(file_, n), 0);
    rec_.NAME = name;
    ASSERT_EQ(PUT(file_), 0) << error_detail();
  }
  // Neither 99 nor a blank tag clashes with the five records, so the ADD succeeds.
  void add_record(std::string_view name) { add(name, 99, ""); }
};

TEST_P(GoneEntry, SetAtRecordStandsWhereTheEntryStood) {
  const GoneCase& c = GetParam();
  c.make_gone(*this);
  set_at(c.name, c.recno);
  EXPECT_EQ(ends(), "E0B0") << c.what;
  EXPECT_EQ(next(), c.next) << c.what << ": NEXT after SET(" << c.name << ", " << c.recno << ")";
  // Positioned anew, because the NEXT above has already moved on.
  set_at(c.name, c.recno);
  EXPECT_EQ(prev(), c.prev) << c.what << ": PREVIOUS after SET(" << c.name << ", " << c.recno << ")";
}

// In the last row (BAKER, 4) was never an entry. It falls between (baker, 2) and (CLARK, 4), so
// NEXT gives 4 and PREVIOUS gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoneEntry,
    ::testing::Values(
        GoneCase{"deleted in the middle of equal values",
                 [](Audit& a) { static_cast<GoneEntry&>(a).remove_record(3); }, "ADAMS", 3, "5", "1"},
        GoneCase{"moved away by a change of its value",
                 [](Audit& a) { static_cast<GoneEntry&>(a).rename(3, "ZED"); }, "ADAMS", 3, "5", "1"},
        GoneCase{"its slot reused by a record of a lower value",
                 [](Audit& a) {
                   // Record 3 exists again, but as AARON at the front of the order. The position
                   // must come from the value and number given: following record 3 to its new
                   // entry would make NEXT read 1 instead of 5.
                   auto& g = static_cast<GoneEntry&>(a);
                   g.remove_record(3);
                   g.add_record("AARON");
                 },
                 "ADAMS", 3, "5", "1"},
        GoneCase{"the last of its value: the first of the next value",
                 [](Audit& a) { static_cast<GoneEntry&>(a).remove_record(5); }, "adams", 5, "2", "3"},
        GoneCase{"the last of the order: nothing follows",
                 [](Audit& a) { static_cast<GoneEntry&>(a).remove_record(4); }, "CLARK", 4, "e33", "2"},
        GoneCase{"the first of the order: nothing before",
                 [](Audit& a) { static_cast<GoneEntry&>(a).remove_record(1); }, "ADAMS", 1, "3", "e33"},
        GoneCase{"a record number the value never had", [](Audit&) {}, "BAKER", 4, "4", "2"}),
    [](const ::testing::TestParamInfo<GoneCase>& i) {
      // gtest allows only letters, digits and underscores in names, so everything else becomes an
      // underscore. The cast is needed because isalnum is undefined for negative char values.
      std::string n;
      for (const char* p = i.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

// The reads a list makes at a page's edge row: the row's record once more, then its neighbour,
// with EOF (BOF) set once the row's record was the last (first) of the order.
TEST_F(Audit, SetAtRecordReadsItBothWaysAndMarksTheEnds) {
  struct Case {
    const char* name;
    int32_t recno;
    const char* forward;   // NEXT, ends, NEXT, ends
    const char* backward;  // PREVIOUS, ends, PREVIOUS, ends
  };
  // EOF comes with the last record itself, not with the failed read after it: for CLARK the first
  // NEXT already gives "4 E1B0", and the second fails with 33 and leaves the flag set. BOF does
  // the same backwards.
  const Case cases[] = {
      {"ADAMS", 3, "3 E0B0 5 E0B0", "3 E0B0 1 E0B1"},
      {"CLARK", 4, "4 E1B0 e33 E1B0", "4 E0B0 2 E0B0"},
      {"adams", 1, "1 E0B0 3 E0B0", "1 E0B1 e33 E0B1"},
  };
  for (const Case& c : cases) {
    // Each read and each look at the ends in turn.
    auto trace = [&](bool forward) {
      std::string t;
      for (int i = 0; i < 2; ++i) {
        // The read and the look at the flags are separate statements, as the operands of one +
        // could be evaluated in either order.
        t += forward ? next() : prev();
        t += " " + ends() + (i == 0 ? " " : "");
      }
      return t;
    };
    set_at(c.name, c.recno);
    const std::string forward = trace(true);
    EXPECT_EQ(forward, c.forward) << "SET(" << c.name << ", " << c.recno << ") then NEXT twice";
    set_at(c.name, c.recno);
    const std::string backward = trace(false);
    EXPECT_EQ(backward, c.backward) << "SET(" << c.name << ", " << c.recno << ") then PREVIOUS twice";
  }
}

TEST_F(Audit, EveryPositioningOnAFileWithRecordsClearsBothEnds) {
  struct Case {
    const char* what;
    std::function<void()> position;
  };
  const Case cases[] = {
      {"SET(key)", [&] { SET(name_); }},
      {"SET(key, key) above every value", [&] { rec_.NAME = "ZZZ"; SET(name_, name_); }},
      {"SET(key, key) below every value", [&] { rec_.NAME = ""; SET(name_, name_); }},
      {"SET(key, key, n)", [&] { set_at("CLARK", 4); }},
      {"SKIP(file, -1)", [&] { SKIP(file_, -1); }},
      {"SKIP(file, 1)", [&] { SKIP(file_, 1); }},
  };
  for (const Case& c : cases) {
    // Both ends reached first: forwards past the last, then backwards past the first.
    SET(name_);
    // Going back does not clear EOF: after both loops the two flags are set together, so each
    // positioning has both to clear.
    while (NEXT(file_) == 0) {
    }
    while (PREVIOUS(file_) == 0) {
    }
    ASSERT_EQ(ends(), "E1B1") << c.what;
    c.position();
    EXPECT_EQ(ends(), "E0B0") << c.what;
  }
}

TEST_F(Audit, SkipBackMakesNextReadTheRecordJustReadAgain) {
  struct Case {
    const char* what;
    std::function<void()> reads;
    const char* again;  // NEXT after SKIP(file, -1)
  };
  // The last row goes backwards from the end: SET(key) then PREVIOUS reads 4, the next PREVIOUS
  // reads 2, and NEXT after the SKIP gives 2 again.
  const Case cases[] = {
      {"after SET(key, key, n) and NEXT", [&] { set_at("ADAMS", 3); NEXT(file_); }, "3"},
      {"after the first record", [&] { SET(name_); NEXT(file_); }, "1"},
      {"after the last record, which set EOF", [&] { set_at("CLARK", 4); NEXT(file_); }, "4"},
      {"after SET(key, key) and NEXT", [&] { rec_.NAME = "B"; SET(name_, name_); NEXT(file_); }, "2"},
      {"after two PREVIOUS", [&] { SET(name_); PREVIOUS(file_); PREVIOUS(file_); }, "2"},
  };
  for (const Case& c : cases) {
    c.reads();
    // SKIP moves only the position. The current record must be the same before and after it.
    const int32_t read = POINTER(file_);
    SKIP(file_, -1);
    EXPECT_EQ(POINTER(file_), read) << c.what << ": SKIP reads nothing";
    EXPECT_EQ(next(), c.again) << c.what;
  }
}

TEST_F(Audit, GetZeroLeavesNoCurrentRecordAndTheBufferAsItWas) {
  SET(name_);
  ASSERT_EQ(next(), "1");
  // There is no record 0, so the read fails, and it also gives up the current record 1. The checks
  // below follow from that.
  EXPECT_EQ(GET(file_, 0), kRecordNotFound);
  EXPECT_FALSE(error_text().empty());
  EXPECT_EQ(POINTER(file_), 0);
  EXPECT_EQ(rec_.NAME.str(), "ADAMS") << "the buffer is kept";
  EXPECT_NE(PUT(file_), 0) << "a rewrite needs a current record";
  EXPECT_NE(DELETE(file_), 0) << "a delete needs a current record";
  // Still five: the refused DELETE took nothing away.
  EXPECT_EQ(file_.record_count(), 5u);
  // The buffer's own value now belongs to another record.
  EXPECT_EQ(DUPLICATE(file_.key(testing::kNumberKey)), 1);
}

TEST_F(Audit, DuplicateLooksAtOtherRecordsOnly) {
  Key& number = file_.key(testing::kNumberKey);
  struct Case {
    const char* what;
    int32_t current;  // record made current first, 0 none
    int32_t number;   // value put in the buffer
    const char* tag;
    int expect_number, expect_tag;
  };
  // Only a match in another record counts. With record 4 current, number 20 and tag B both belong
  // to record 2 and give 1. With none current, record 4's own values count as someone else's.
  const Case cases[] = {
      {"the current record's own values", 4, 40, "C", 0, 0},
      {"own values typed in the other case", 4, 40, "c", 0, 0},
      {"another record's values", 4, 20, "B", 1, 1},
      {"another record's tag in the other case", 1, 10, "b", 0, 1},
      {"no current record: its own values count", 0, 40, "c", 1, 1},
      {"values no record has", 2, 77, "Q", 0, 0},
      {"a blank tag is never keyed", 1, 10, "", 0, 0},
  };
  for (const Case& c : cases) {
    // GET with 0 is how a row asks for no current record, so its failure is expected there. The
    // fields are set afterwards because a successful GET fills the buffer.
    ASSERT_EQ(GET(file_, c.current), c.current == 0 ? kRecordNotFound : 0) << c.what;
    rec_.NUMBER = c.number;
    rec_.TAG = c.tag;
    EXPECT_EQ(DUPLICATE(number), c.expect_number) << c.what << ": number " << c.number;
    EXPECT_EQ(DUPLICATE(tag_), c.expect_tag) << c.what << ": tag '" << c.tag << "'";
    EXPECT_EQ(POINTER(file_), c.current) << c.what << ": DUPLICATE leaves the current record";
  }
}

TEST_F(Audit, KeysIgnoreCaseForEveryWayOfFinding) {
  for (const char* typed : {"ADAMS", "adams", "aDaMs"}) {
    rec_.NAME = typed;
    SET(name_, name_);
    EXPECT_EQ(next(), "1") << "SET(key, key) with " << typed;
    set_at(typed, 5);
    EXPECT_EQ(next(), "5") << "SET(key, key, 5) with " << typed;
    // Set again because the NEXT before has read record 5's name into the buffer.
    rec_.NAME = typed;
    EXPECT_EQ(read(GET(file_, name_)), "1") << "GET(file, key) with " << typed;
  }
  rec_.TAG = "a";
  EXPECT_EQ(read(GET(file_, tag_)), "1");
  // Number 60 is new, so the refusal can only come from tag c, which record 4 has as C.
  fill(rec_, "NEW", 60, "c");
  EXPECT_EQ(ADD(file_), kDuplicateKey) << "a tag differing only in case";
}

TEST_F(Audit, BlankValuesOfAKeyThatDoesNotKeyThemAreNeverFound) {
  const int32_t a = add("BLANK1", 61, "");
  // Spaces count as blank too, and several blank tags may exist side by side although a repeated
  // tag is otherwise refused.
  const int32_t b = add("BLANK2", 62, "   ");
  ASSERT_NE(a, b);
  std::string order;
  SET(tag_);
  while (NEXT(file_) == 0) order += std::to_string(POINTER(file_)) + " ";
  EXPECT_EQ(order, "1 2 4 ") << "only the records with a tag";
  rec_.TAG = "";
  EXPECT_EQ(GET(file_, tag_), kRecordNotFound);
  // A blank value put in for positioning lies before every keyed value.
  rec_.TAG = "";
  SET(tag_, tag_);
  EXPECT_EQ(next(), "1");
  // Giving a record a tag keys it; taking it away again unkeys it.
  ASSERT_EQ(GET(file_, a), 0);
  rec_.TAG = "Z";
  ASSERT_EQ(PUT(file_), 0) << error_detail();
  rec_.TAG = "z";
  EXPECT_EQ(read(GET(file_, tag_)), std::to_string(a));
  // The GET above made this record current again, so the PUT rewrites it and not some other one.
  rec_.TAG = "";
  ASSERT_EQ(PUT(file_), 0) << error_detail();
  rec_.TAG = "Z";
  EXPECT_EQ(GET(file_, tag_), kRecordNotFound);
}

TEST_F(Audit, NewRecordTakesTheSlotOfTheMostRecentlyDeletedAcrossSessions) {
  // Slots are reused last in, first out: deleting 2, 5, 3 gives them back as 3, 5, 2. Closing in
  // between shows that the order is kept in the file, both after the deletes and after one slot
  // has been taken.
  remove(2);
  remove(5);
  remove(3);
  ASSERT_EQ(CLOSE(file_), 0);
  ASSERT_EQ(OPEN(file_), 0) << error_detail();
  EXPECT_EQ(add("P", 71, ""), 3);
  ASSERT_EQ(CLOSE(file_), 0);
  ASSERT_EQ(OPEN(file_), 0) << error_detail();
  EXPECT_EQ(add("Q", 72, ""), 5);
  EXPECT_EQ(add("R", 73, ""), 2);
  EXPECT_EQ(add("S", 74, ""), 6) << "no slot left free: the end";
}

TEST_F(Audit, NumbersOrderByValueWithNegativesFirst) {
  add("N1", -5, "");
  add("N2", 0, "");
  // Written as a subtraction because 2147483648 does not fit into a 32-bit int before the minus is
  // applied.
  add("N3", -2147483647 - 1, "");
  add("N4", 2147483647, "");
  std::string order;
  SET(file_.key(testing::kNumberKey));
  while (NEXT(file_) == 0) order += std::to_string(int32_t(rec_.NUMBER)) + " ";
  EXPECT_EQ(order, "-2147483648 -5 0 10 20 30 40 50 2147483647 ");
}

TEST_F(Audit, DeleteLeavesThePositionWhereTheEntryStoodBothWays) {
  set_at("Adams", 3);
  ASSERT_EQ(next(), "3");
  ASSERT_EQ(DELETE(file_), 0);
  // No record is current after the delete, yet the position in the order remains and reading goes
  // on from it in either direction.
  EXPECT_EQ(POINTER(file_), 0);
  EXPECT_EQ(prev(), "1") << "PREVIOUS after the delete";
  // Record 3 is gone by now, so the order is 1 5 2 4, and NEXT after deleting 5 must give 2.
  set_at("Adams", 5);
  ASSERT_EQ(next(), "5");
  ASSERT_EQ(DELETE(file_), 0);
  EXPECT_EQ(next(), "2") << "NEXT after the delete";
}

}  // namespace
}  // namespace tmb::records
