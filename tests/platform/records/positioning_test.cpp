// The positioning rules, each case a short script of operations and the trace it must give.
#include <gtest/gtest.h>

#include <sstream>

#include "records_fixture.h"

namespace tmb::records {
namespace {

using testing::fill;
using testing::Person;
using testing::person_decl;

// Plays one script at a time against a file held in memory, with a single record buffer that both
// the script steps and the file use. The file, its position and the buffer outlive a call to
// run(), so one run can add records and the next can go on from there.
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

  // Changes one field and leaves the others as the last read or fill left them. An underscore
  // stands for a blank tag, because >> cannot read an empty word.
  void put_value(const std::string& k, const std::string& v) {
    if (k == "name") rec_.NAME = v;
    else if (k == "number") rec_.NUMBER = std::stoi(v);
    else rec_.TAG = (v == "_" ? "" : v);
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

// Most traces can be worked out from the name order 1 3 5 2 4. After "set name;skip 3" the entries
// 1 3 5 are passed, so NEXT gives 2 with E0, then 4 with E1. After reading 1 and 3, "skip -1"
// steps back over 3, so NEXT gives 3 again. Once record 1 becomes ZACK the order is 3 5 2 4 1, so
// PREVIOUS gives 1, then 4.
INSTANTIATE_TEST_SUITE_P(
    Table, Positioning,
    ::testing::Values(
        Case{"SET(key): NEXT reads the first, then on", "set name;next;next;next;next;next;next", "1 3 5 2 4 e33"},
        Case{"SET(key): PREVIOUS reads the last", "set name;prev;prev;prev", "4 2 5"},
        Case{"EOF once the last is read, not before", "set name;skip 3;next;eof;next;eof", "2 E0 4 E1"},
        Case{"BOF once the first is read", "set name;prev;prev;prev;prev;bof;prev;bof", "4 2 5 3 B0 1 B1"},
        Case{"SET resets EOF and BOF", "set name;prev;prev;prev;prev;prev;bof;set name;bof;eof", "4 2 5 3 1 B1 B0 E0"},
        Case{"SET(key,key): first entry not below the value", "setv name B;next;next", "2 4"},
        Case{"SET(key,key): equal values from the lowest record", "setv name adams;next;next;next", "1 3 5"},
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
        Case{"SKIP(-1) makes NEXT read the record again", "set name;next;next;skip -1;next;next", "1 3 3 5"},
        Case{"SKIP(-1) after the first: NEXT reads it again", "set name;next;skip -1;next", "1 1"},
        Case{"SKIP(n) moves unread, keeps the current record", "set name;next;skip 2;ptr;next", "1 P1 2"},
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
        Case{"no SET: record number order", "reopen;next;next;next;next;next;next", "1 2 3 4 5 e33"},
        Case{"record order skips deleted records", "get 2;del;get 4;del;reopen;next;next;next;next", "2 D 4 D 1 3 5 e33"},
        Case{"record order backwards", "reopen;prev;prev;get 3;prev", "5 4 3 2"},
        Case{"slot of the most recently deleted is taken first",
             "get 2;del;get 4;del;add DAVIS 60 _;add EVANS 70 _;add FOX 80 _", "2 D 4 D 4 2 6"},
        Case{"unique key: 40 and nothing written", "add ZED 20 _;set name;prev", "e40 4"},
        Case{"unique key ignoring case: 40", "add ZED 90 a", "e40"},
        Case{"blank unkeyed values never collide", "add ZED 90 _;add ZOE 91 _", "6 7"},
        Case{"PUT keeps its own value", "get 1;put ADAMS 10 A;put ADAMS 11 A", "1 1 1"},
        Case{"PUT to another's unique value: 40", "get 1;put ADAMS 20 A;get 1", "1 e40 1"},
        Case{"PUT moves the record in key order", "get 1;put ZACK 10 A;set name;prev;prev", "1 1 1 4"},
        Case{"DELETE leaves the position where the entry stood", "set name;next;next;del;next", "1 3 D 5"},
        Case{"PUT without a current record", "get 0;put X 1 _", "e35 e77"}));

TEST(PositioningEmpty, EofAndBofOnAnEmptyFile) {
  Script s;
  ASSERT_EQ(CREATE(s.file()), 0);
  // With no records both flags are set at once, before and after a SET, and a SKIP does not clear
  // them.
  EXPECT_EQ(s.run("eof;bof;set name;eof;bof;next;prev;skip -1;eof;bof"), "E1 B1 E1 B1 e33 e33 E1 B1");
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

}  // namespace
}  // namespace tmb::records
