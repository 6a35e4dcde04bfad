// The positioning rules, each case a short script of operations and the trace it must give,
// and the rules met on a file of five people.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>

#include "records_fixture.h"

namespace tmb::records {
namespace {

using testing::fill;
using testing::Person;
using testing::person_decl;

class Script {
 public:
  Script() : file_(person_decl(), rec_.bytes(), FileOptions{&storage_, {}}) {}

  File& file() { return file_; }
  Person& rec() { return rec_; }
  storage::MemoryStorage& storage() { return storage_; }

  // Any word other than name or number selects the tag key.
  Key& key(const std::string& k) {
    if (k == "name") return file_.key(testing::kNameKey);
    if (k == "number") return file_.key(testing::kNumberKey);
    return file_.key(testing::kTagKey);
  }

  void put_value(const std::string& k, const std::string& v) {
    if (k == "name")
      rec_.NAME = v;
    else if (k == "number")
      rec_.NUMBER = std::stoi(v);
    else
      rec_.TAG = (v == "_" ? "" : v);
  }

  // Runs `ops` (separated by ';') and returns what they showed, separated by blanks.
  std::string run(const std::string& ops) {
    // The trace starts empty on each run, though the file keeps its state between runs.
    std::string trace;
    std::stringstream all(ops);
    std::string op;
    auto show = [&](const std::string& s) { trace += (trace.empty() ? "" : " ") + s; };
    while (std::getline(all, op, ';')) {
      std::stringstream in(op);
      std::string verb, k, v;
      in >> verb;
      if (verb == "set") {
        in >> k;
        // With the key alone there is no value to look for: a following NEXT starts at the first
        // entry and a following PREVIOUS at the last.
        SET(key(k));
      } else if (verb == "setv") {
        in >> k >> v;
        // SET is handed only the key, so the value to look for has to be in the record buffer
        // before the call.
        put_value(k, v);
        SET(key(k), key(k));
      } else if (verb == "setr") {
        // The record number picks one entry among those with equal values: ADAMS 3 lands on the
        // second of 1 3 5.
        int n;
        in >> k >> v >> n;
        put_value(k, v);
        SET(key(k), key(k), n);
      } else if (verb == "next" || verb == "prev") {
        // Zero means a record was read, and its number is shown. Any other result is an error code
        // and is shown with an e in front, such as e33 when the order has run out.
        const int c = verb == "next" ? NEXT(file_) : PREVIOUS(file_);
        show(c == 0 ? std::to_string(POINTER(file_)) : "e" + std::to_string(c));
      } else if (verb == "eof") {
        show(EOF_(file_) ? "E1" : "E0");
      } else if (verb == "bof") {
        show(BOF(file_) ? "B1" : "B0");
      } else if (verb == "skip") {
        int n;
        in >> n;
        // Adds nothing to the trace; its effect shows only in the steps after it.
        SKIP(file_, n);
      } else if (verb == "get") {
        int n;
        in >> n;
        const int c = GET(file_, n);
        show(c == 0 ? std::to_string(POINTER(file_)) : "e" + std::to_string(c));
      } else if (verb == "getk") {
        in >> k >> v;
        // As with setv, the lookup takes its value from the record buffer, so the field is filled
        // first.
        put_value(k, v);
        const int c = GET(file_, key(k));
        show(c == 0 ? std::to_string(POINTER(file_)) : "e" + std::to_string(c));
      } else if (verb == "reopen") {
        // Adds nothing to the trace when it succeeds. It is how a script gets back to record
        // number order, since the file then has no key set.
        if (CLOSE(file_) != 0 || OPEN(file_) != 0) show("reopen failed: " + error_detail());
      } else if (verb == "ptr") {
        show("P" + std::to_string(POINTER(file_)));
      } else if (verb == "del") {
        const int c = DELETE(file_);
        show(c == 0 ? "D" : "e" + std::to_string(c));
      } else if (verb == "add" || verb == "put") {
        std::string name, tag;
        int number;
        in >> name >> number >> tag;
        // Fills the whole record, so a put replaces each field and not just the one under test.
        // PUT writes to the current record, so a script has to read one first.
        fill(rec_, name, number, tag == "_" ? "" : tag, "note of " + name);
        const int c = verb == "add" ? ADD(file_) : PUT(file_);
        show(c == 0 ? std::to_string(POINTER(file_)) : "e" + std::to_string(c));
      } else if (!verb.empty()) {
        // A misspelt step fails the test but the rest of the script still runs. An empty step, as
        // after a trailing semicolon, is passed over.
        ADD_FAILURE() << "unknown step " << op;
      }
    }
    return trace;
  }

 private:
  // Members are built in this order and destroyed in reverse. The file is given the address of the
  // storage and the bytes of the record, so it has to come last.
  storage::MemoryStorage storage_;
  Person rec_;
  File file_;
};

// Records 1..5; by name (case ignored, then record number): 1 3 5 2 4; tags A b _ C _.
constexpr const char* kFiveRecords =
    "add ADAMS 10 A;add baker 20 b;add Adams 30 _;add CLARK 40 C;add adams 50 _";

struct Case {
  const char* what;
  const char* ops;
  // A bare number is the record read or written, P the current record number, e an error code, D a
  // deletion, and E or B followed by 1 or 0 the end and beginning flags.
  const char* trace;
};

class Positioning : public ::testing::TestWithParam<Case> {};

// Each case gets its own storage and file, so cases cannot affect one another. The added records
// must get the numbers 1 to 5, since the expected traces name records by number; otherwise the
// case stops there.
TEST_P(Positioning, GivesTheTrace) {
  const Case& c = GetParam();
  Script s;
  ASSERT_EQ(CREATE(s.file()), 0) << error_detail();
  ASSERT_EQ(s.run(kFiveRecords), "1 2 3 4 5");
  EXPECT_EQ(s.run(c.ops), c.trace) << c.what << "\n  ops: " << c.ops;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Positioning,
    ::testing::Values(
        Case{"SET(key): NEXT reads the first, then on", "set name;next;next;next;next;next;next",
             "1 3 5 2 4 e33"},
        Case{"SET(key): PREVIOUS reads the last", "set name;prev;prev;prev", "4 2 5"},
        Case{"EOF once the last is read, not before", "set name;skip 3;next;eof;next;eof",
             "2 E0 4 E1"},
        Case{"BOF once the first is read", "set name;prev;prev;prev;prev;bof;prev;bof",
             "4 2 5 3 B0 1 B1"},
        Case{"SET resets EOF and BOF", "set name;prev;prev;prev;prev;prev;bof;set name;bof;eof",
             "4 2 5 3 1 B1 B0 E0"},
        Case{"SET(key,key): first entry not below the value", "setv name B;next;next", "2 4"},
        Case{"SET(key,key): equal values from the lowest record", "setv name adams;next;next;next",
             "1 3 5"},
        Case{"SET(key,key): PREVIOUS reads the last not above", "setv name ADAMS;prev;prev", "5 3"},
        Case{"SET(key,key) beyond the last: NEXT finds none", "setv name ZZZ;next;eof", "e33 E1"},
        Case{"SET(key,key) beyond the last: PREVIOUS the last", "setv name ZZZ;prev", "4"},
        Case{"SET(key,key,n): NEXT reads record n", "setr name ADAMS 3;next;next", "3 5"},
        Case{"SET(key,key,n): PREVIOUS reads record n too", "setr name ADAMS 3;prev;prev", "3 1"},
        Case{"SET(key,key,n) on a deleted entry: the one after it",
             "get 3;del;setr name ADAMS 3;next", "3 D 5"},
        Case{"SET(key,key,n) on a deleted entry: PREVIOUS the one before",
             "get 3;del;setr name ADAMS 3;prev", "3 D 1"},
        Case{"SET(key,key,0): first of the value", "setr name adams 0;next", "1"},
        Case{"SKIP(-1) makes NEXT read the record again", "set name;next;next;skip -1;next;next",
             "1 3 3 5"},
        Case{"SKIP(-1) after the first: NEXT reads it again", "set name;next;skip -1;next", "1 1"},
        Case{"SKIP(n) moves unread, keeps the current record", "set name;next;skip 2;ptr;next",
             "1 P1 2"},
        Case{"SKIP resets EOF", "set name;skip 4;next;eof;skip -1;eof", "4 E1 E0"},
        Case{"NEXT then PREVIOUS reads the one before", "set name;next;next;next;prev", "1 3 5 3"},
        Case{"GET(file,n) then NEXT goes on in key order", "set name;get 5;next", "5 2"},
        Case{"GET(file,0): nothing current", "get 2;get 0;ptr", "2 e35 P0"},
        Case{"GET by a deleted record number", "get 2;del;get 2;ptr", "2 D e35 P0"},
        Case{"GET beyond the last record", "get 6;get -1", "e35 e35"},
        Case{"GET(file,key) reads the lowest record of the value", "getk name adams", "1"},
        Case{"GET(file,key) not found", "get 4;getk name ADAMZ;ptr", "4 e35 P0"},
        Case{"GET(file,key) by a unique number", "getk number 40", "4"},
        Case{"blank values are not keyed", "set tag;next;next;next;next", "1 2 4 e33"},
        Case{"GET of a blank unkeyed value finds nothing", "getk tag _", "e35"},
        Case{"case is ignored by the key", "getk tag B;getk tag c", "2 4"},
        Case{"no SET: record number order", "reopen;next;next;next;next;next;next",
             "1 2 3 4 5 e33"},
        Case{"record order skips deleted records", "get 2;del;get 4;del;reopen;next;next;next;next",
             "2 D 4 D 1 3 5 e33"},
        Case{"record order backwards", "reopen;prev;prev;get 3;prev", "5 4 3 2"},
        Case{"slot of the most recently deleted is taken first",
             "get 2;del;get 4;del;add DAVIS 60 _;add EVANS 70 _;add FOX 80 _", "2 D 4 D 4 2 6"},
        Case{"unique key: 40 and nothing written", "add ZED 20 _;set name;prev", "e40 4"},
        Case{"unique key ignoring case: 40", "add ZED 90 a", "e40"},
        Case{"blank unkeyed values never collide", "add ZED 90 _;add ZOE 91 _", "6 7"},
        Case{"PUT keeps its own value", "get 1;put ADAMS 10 A;put ADAMS 11 A", "1 1 1"},
        Case{"PUT to another's unique value: 40", "get 1;put ADAMS 20 A;get 1", "1 e40 1"},
        Case{"PUT moves the record in key order", "get 1;put ZACK 10 A;set name;prev;prev",
             "1 1 1 4"},
        Case{"DELETE leaves the position where the entry stood", "set name;next;next;del;next",
             "1 3 D 5"},
        Case{"PUT without a current record", "get 0;put X 1 _", "e35 e77"},
        // A read looks one entry on to know the end; what the next read finds must not
        // depend on that.
        Case{"NEXT after NEXT at the last record", "set name;skip 3;next;next;eof;next;eof;next",
             "2 4 E1 e33 E1 e33"},
        Case{"PREVIOUS after PREVIOUS at the first record", "setr name adams 1;prev;bof;prev;bof",
             "1 B1 e33 B1"},
        Case{"PREVIOUS after NEXT", "set name;next;next;prev;prev;bof", "1 3 1 e33 B1"},
        Case{"NEXT after PREVIOUS", "set name;prev;prev;next;next;eof", "4 2 4 e33 E1"},
        Case{"EOF then PREVIOUS", "setr name CLARK 4;next;eof;prev;eof;bof", "4 E1 2 E1 B0"},
        Case{"past the end, then PREVIOUS", "setr name CLARK 4;next;next;prev;prev", "4 e33 4 2"},
        Case{"SET between two NEXTs", "set name;next;setv name C;next;set name;next", "1 4 1"},
        Case{"SKIP between two NEXTs", "set name;next;skip 1;next", "1 5"},
        Case{"DELETE between two NEXTs", "set name;next;next;del;next;next", "1 3 D 5 2"},
        Case{"DELETE of the last record read, then NEXT", "setr name CLARK 4;next;del;next;eof",
             "4 D e33 E1"},
        Case{"DELETE, then PREVIOUS", "set name;next;next;del;prev", "1 3 D 1"},
        Case{"PUT keeping the value between two NEXTs", "set name;next;put ADAMS 11 A;next",
             "1 1 3"},
        Case{"PUT moving the record past the one after it",
             "set name;next;put BAKER2 10 A;next;next", "1 1 4 e33"},
        Case{"PUT taking the record out of the order", "set tag;next;put ADAMS 10 _;next;next;next",
             "1 1 2 4 e33"},
        Case{"PUT putting a record before the one read next",
             "set tag;next;get 3;put Adams 30 Ab;set tag;next;next;next", "1 3 3 1 3 2"},
        Case{"ADD between two NEXTs", "set name;next;add AARON 60 _;next;next", "1 6 1 3"},
        Case{"a failed ADD between two NEXTs", "set name;next;add ZED 20 _;next", "1 e40 3"},
        Case{"a failed PUT between two NEXTs", "set name;next;put ADAMS 20 A;next", "1 e40 3"}));

TEST(PositioningEmpty, EofAndBofOnAnEmptyFile) {
  Script s;
  ASSERT_EQ(CREATE(s.file()), 0);
  EXPECT_EQ(s.run("eof;bof;set name;eof;bof;next;prev;skip -1;eof;bof"),
            "E1 B1 E1 B1 e33 e33 E1 B1");
  // A key that keys no record is an empty order even when the file has records.
  EXPECT_EQ(s.run("add A 1 _;set tag;eof;bof;next;set name;eof;bof"), "1 E1 B1 e33 E0 B0");
}

// The second SET is needed because NEXT has already passed the only entry; it puts the position
// back so that PREVIOUS starts from the end.
TEST(PositioningEmpty, OneRecordIsBothFirstAndLast) {
  Script s;
  ASSERT_EQ(CREATE(s.file()), 0);
  EXPECT_EQ(s.run("add A 1 X;set name;next;eof;set name;prev;bof"), "1 1 E1 1 B1");
}

// Positioning at a record whose entry has gone, the ends of the order after each kind of
// positioning, rereading after SKIP(-1), the unique-key test and slot reuse across sessions.

// Records 1..5; by name (case ignored, then record number): 1 3 5 2 4.
class FivePeople : public ::testing::Test {
 protected:
  storage::MemoryStorage storage_;
  Person rec_;
  File file_{person_decl(), rec_.bytes(), FileOptions{&storage_, {}}};
  Key& name_ = file_.key(testing::kNameKey);
  Key& tag_ = file_.key(testing::kTagKey);

  void SetUp() override {
    ASSERT_EQ(CREATE(file_), 0) << error_detail();
    add("ADAMS", 10, "A");
    add("baker", 20, "b");
    add("Adams", 30, "");
    add("CLARK", 40, "C");
    add("adams", 50, "");
  }

  int32_t add(std::string_view name, int32_t number, std::string_view tag) {
    fill(rec_, name, number, tag, "about " + std::string(name));
    EXPECT_EQ(ADD(file_), 0) << name << ": " << error_detail();
    return POINTER(file_);
  }

  void remove(int32_t recno) {
    ASSERT_EQ(GET(file_, recno), 0) << recno;
    ASSERT_EQ(DELETE(file_), 0) << recno << ": " << error_detail();
  }

  // What a read gave: the record number, or e and the code.
  std::string read(int code) {
    return code == 0 ? std::to_string(POINTER(file_)) : "e" + std::to_string(code);
  }
  std::string next() { return read(NEXT(file_)); }
  std::string prev() { return read(PREVIOUS(file_)); }
  std::string ends() { return std::string(EOF_(file_) ? "E1" : "E0") + (BOF(file_) ? "B1" : "B0"); }

  void set_at(std::string_view name, int32_t recno) {
    rec_.NAME = name;
    SET(name_, name_, recno);
  }
};

struct GoneCase {
  const char* what;
  std::function<void(FivePeople&)> make_gone;  // what happens to record 3 (ADAMS, 3) or another
  const char* name;                            // the value SET is given
  int32_t recno;
  const char* next;  // NEXT right after the SET
  const char* prev;  // PREVIOUS right after the same SET
};

class GoneEntry : public FivePeople, public ::testing::WithParamInterface<GoneCase> {
 public:
  void remove_record(int32_t n) { remove(n); }
  void rename(int32_t n, std::string_view name) {
    ASSERT_EQ(GET(file_, n), 0);
    rec_.NAME = name;
    ASSERT_EQ(PUT(file_), 0) << error_detail();
  }
  void add_record(std::string_view name) { add(name, 99, ""); }
};

TEST_P(GoneEntry, SetAtRecordStandsWhereTheEntryStood) {
  const GoneCase& c = GetParam();
  c.make_gone(*this);
  set_at(c.name, c.recno);
  EXPECT_EQ(ends(), "E0B0") << c.what;
  EXPECT_EQ(next(), c.next) << c.what << ": NEXT after SET(" << c.name << ", " << c.recno << ")";
  set_at(c.name, c.recno);
  EXPECT_EQ(prev(), c.prev) << c.what << ": PREVIOUS after SET(" << c.name << ", " << c.recno
                            << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoneEntry,
    ::testing::Values(GoneCase{"deleted in the middle of equal values",
                               [](FivePeople& a) { static_cast<GoneEntry&>(a).remove_record(3); },
                               "ADAMS", 3, "5", "1"},
                      GoneCase{"moved away by a change of its value",
                               [](FivePeople& a) { static_cast<GoneEntry&>(a).rename(3, "ZED"); },
                               "ADAMS", 3, "5", "1"},
                      GoneCase{"its slot reused by a record of a lower value",
                               [](FivePeople& a) {
                                 auto& g = static_cast<GoneEntry&>(a);
                                 g.remove_record(3);
                                 g.add_record("AARON");
                               },
                               "ADAMS", 3, "5", "1"},
                      GoneCase{"the last of its value: the first of the next value",
                               [](FivePeople& a) { static_cast<GoneEntry&>(a).remove_record(5); },
                               "adams", 5, "2", "3"},
                      GoneCase{"the last of the order: nothing follows",
                               [](FivePeople& a) { static_cast<GoneEntry&>(a).remove_record(4); },
                               "CLARK", 4, "e33", "2"},
                      GoneCase{"the first of the order: nothing before",
                               [](FivePeople& a) { static_cast<GoneEntry&>(a).remove_record(1); },
                               "ADAMS", 1, "3", "e33"},
                      GoneCase{"a record number the value never had", [](FivePeople&) {}, "BAKER",
                               4, "4", "2"}),
    [](const ::testing::TestParamInfo<GoneCase>& i) {
      std::string n;
      for (const char* p = i.param.what; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

// The reads a list makes at a page's edge row: the row's record once more, then its neighbour,
// with EOF (BOF) set once the row's record was the last (first) of the order.
TEST_F(FivePeople, SetAtRecordReadsItBothWaysAndMarksTheEnds) {
  struct ReadCase {
    const char* name;
    int32_t recno;
    const char* forward;   // NEXT, ends, NEXT, ends
    const char* backward;  // PREVIOUS, ends, PREVIOUS, ends
  };
  const ReadCase cases[] = {
      {"ADAMS", 3, "3 E0B0 5 E0B0", "3 E0B0 1 E0B1"},
      {"CLARK", 4, "4 E1B0 e33 E1B0", "4 E0B0 2 E0B0"},
      {"adams", 1, "1 E0B0 3 E0B0", "1 E0B1 e33 E0B1"},
  };
  for (const ReadCase& c : cases) {
    // Each read and each look at the ends in turn.
    auto trace = [&](bool forward) {
      std::string t;
      for (int i = 0; i < 2; ++i) {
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
    EXPECT_EQ(backward, c.backward)
        << "SET(" << c.name << ", " << c.recno << ") then PREVIOUS twice";
  }
}

TEST_F(FivePeople, EveryPositioningOnAFileWithRecordsClearsBothEnds) {
  struct ReadCase {
    const char* what;
    std::function<void()> position;
  };
  const ReadCase cases[] = {
      {"SET(key)", [&] { SET(name_); }},
      {"SET(key, key) above every value",
       [&] {
         rec_.NAME = "ZZZ";
         SET(name_, name_);
       }},
      {"SET(key, key) below every value",
       [&] {
         rec_.NAME = "";
         SET(name_, name_);
       }},
      {"SET(key, key, n)", [&] { set_at("CLARK", 4); }},
      {"SKIP(file, -1)", [&] { SKIP(file_, -1); }},
      {"SKIP(file, 1)", [&] { SKIP(file_, 1); }},
  };
  for (const ReadCase& c : cases) {
    // Both ends reached first: forwards past the last, then backwards past the first.
    SET(name_);
    while (NEXT(file_) == 0) {
    }
    while (PREVIOUS(file_) == 0) {
    }
    ASSERT_EQ(ends(), "E1B1") << c.what;
    c.position();
    EXPECT_EQ(ends(), "E0B0") << c.what;
  }
}

TEST_F(FivePeople, SkipBackMakesNextReadTheRecordJustReadAgain) {
  struct ReadCase {
    const char* what;
    std::function<void()> reads;
    const char* again;  // NEXT after SKIP(file, -1)
  };
  const ReadCase cases[] = {
      {"after SET(key, key, n) and NEXT",
       [&] {
         set_at("ADAMS", 3);
         NEXT(file_);
       },
       "3"},
      {"after the first record",
       [&] {
         SET(name_);
         NEXT(file_);
       },
       "1"},
      {"after the last record, which set EOF",
       [&] {
         set_at("CLARK", 4);
         NEXT(file_);
       },
       "4"},
      {"after SET(key, key) and NEXT",
       [&] {
         rec_.NAME = "B";
         SET(name_, name_);
         NEXT(file_);
       },
       "2"},
      {"after two PREVIOUS",
       [&] {
         SET(name_);
         PREVIOUS(file_);
         PREVIOUS(file_);
       },
       "2"},
  };
  for (const ReadCase& c : cases) {
    c.reads();
    const int32_t read = POINTER(file_);
    SKIP(file_, -1);
    EXPECT_EQ(POINTER(file_), read) << c.what << ": SKIP reads nothing";
    EXPECT_EQ(next(), c.again) << c.what;
  }
}

TEST_F(FivePeople, GetZeroLeavesNoCurrentRecordAndTheBufferAsItWas) {
  SET(name_);
  ASSERT_EQ(next(), "1");
  EXPECT_EQ(GET(file_, 0), kRecordNotFound);
  EXPECT_FALSE(error_text().empty());
  EXPECT_EQ(POINTER(file_), 0);
  EXPECT_EQ(rec_.NAME.str(), "ADAMS") << "the buffer is kept";
  EXPECT_NE(PUT(file_), 0) << "a rewrite needs a current record";
  EXPECT_NE(DELETE(file_), 0) << "a delete needs a current record";
  EXPECT_EQ(file_.record_count(), 5u);
  // The buffer's own value now belongs to another record.
  EXPECT_EQ(DUPLICATE(file_.key(testing::kNumberKey)), 1);
}

TEST_F(FivePeople, DuplicateLooksAtOtherRecordsOnly) {
  Key& number = file_.key(testing::kNumberKey);
  struct ReadCase {
    const char* what;
    int32_t current;  // record made current first, 0 none
    int32_t number;   // value put in the buffer
    const char* tag;
    int expect_number, expect_tag;
  };
  const ReadCase cases[] = {
      {"the current record's own values", 4, 40, "C", 0, 0},
      {"own values typed in the other case", 4, 40, "c", 0, 0},
      {"another record's values", 4, 20, "B", 1, 1},
      {"another record's tag in the other case", 1, 10, "b", 0, 1},
      {"no current record: its own values count", 0, 40, "c", 1, 1},
      {"values no record has", 2, 77, "Q", 0, 0},
      {"a blank tag is never keyed", 1, 10, "", 0, 0},
  };
  for (const ReadCase& c : cases) {
    ASSERT_EQ(GET(file_, c.current), c.current == 0 ? kRecordNotFound : 0) << c.what;
    rec_.NUMBER = c.number;
    rec_.TAG = c.tag;
    EXPECT_EQ(DUPLICATE(number), c.expect_number) << c.what << ": number " << c.number;
    EXPECT_EQ(DUPLICATE(tag_), c.expect_tag) << c.what << ": tag '" << c.tag << "'";
    EXPECT_EQ(POINTER(file_), c.current) << c.what << ": DUPLICATE leaves the current record";
  }
}

TEST_F(FivePeople, KeysIgnoreCaseForEveryWayOfFinding) {
  for (const char* typed : {"ADAMS", "adams", "aDaMs"}) {
    rec_.NAME = typed;
    SET(name_, name_);
    EXPECT_EQ(next(), "1") << "SET(key, key) with " << typed;
    set_at(typed, 5);
    EXPECT_EQ(next(), "5") << "SET(key, key, 5) with " << typed;
    rec_.NAME = typed;
    EXPECT_EQ(read(GET(file_, name_)), "1") << "GET(file, key) with " << typed;
  }
  rec_.TAG = "a";
  EXPECT_EQ(read(GET(file_, tag_)), "1");
  fill(rec_, "NEW", 60, "c");
  EXPECT_EQ(ADD(file_), kDuplicateKey) << "a tag differing only in case";
}

TEST_F(FivePeople, BlankValuesOfAKeyThatDoesNotKeyThemAreNeverFound) {
  const int32_t a = add("BLANK1", 61, "");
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
  rec_.TAG = "";
  ASSERT_EQ(PUT(file_), 0) << error_detail();
  rec_.TAG = "Z";
  EXPECT_EQ(GET(file_, tag_), kRecordNotFound);
}

TEST_F(FivePeople, NewRecordTakesTheSlotOfTheMostRecentlyDeletedAcrossSessions) {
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

TEST_F(FivePeople, NumbersOrderByValueWithNegativesFirst) {
  add("N1", -5, "");
  add("N2", 0, "");
  add("N3", -2147483647 - 1, "");
  add("N4", 2147483647, "");
  std::string order;
  SET(file_.key(testing::kNumberKey));
  while (NEXT(file_) == 0) order += std::to_string(int32_t(rec_.NUMBER)) + " ";
  EXPECT_EQ(order, "-2147483648 -5 0 10 20 30 40 50 2147483647 ");
}

TEST_F(FivePeople, DeleteLeavesThePositionWhereTheEntryStoodBothWays) {
  set_at("Adams", 3);
  ASSERT_EQ(next(), "3");
  ASSERT_EQ(DELETE(file_), 0);
  EXPECT_EQ(POINTER(file_), 0);
  EXPECT_EQ(prev(), "1") << "PREVIOUS after the delete";
  set_at("Adams", 5);
  ASSERT_EQ(next(), "5");
  ASSERT_EQ(DELETE(file_), 0);
  EXPECT_EQ(next(), "2") << "NEXT after the delete";
}

}  // namespace
}  // namespace tmb::records
