// A child process writes a file with several keys and a memo at random (ADD, PUT, DELETE,
// APPEND, BUILD, syncs, close and reopen) and is killed with SIGKILL at random moments. It logs
// every operation before it starts and again when it returns, to a file opened with O_APPEND,
// so that the parent knows all that returned and the one that may have been in progress. After
// every kill the parent reopens the file and checks every record with its memo, and every key
// both ways, against the log: only the operation in progress may be missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/records/file.h"
#include "platform/records/sync.h"
#include "platform/text/fixed.h"

namespace tmb::records {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 300;

struct Item {
  Text<10> NAME;
  Num32 NUMBER;
  Text<4> CODE;
  Text<90> NOTE;  // memo: 3 lines of 30

  std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};
static_assert(sizeof(Item) == 18 + 90);

enum ItemKey : std::size_t { kNameKey, kNumberKey, kCodeKey };

const FileDecl& item_decl() {
  static const FileDecl decl{"ITEMS",
                             "ITM",
                             18,
                             {{"NAME", FieldType::kText, 0, 10},
                              {"NUMBER", FieldType::kNumber, 10, 4},
                              {"CODE", FieldType::kText, 14, 4}},
                             MemoDecl{"NOTE", 3, 30},
                             {{"NAME_KEY", {0}, true, true, true},
                              {"NUMBER_KEY", {1}, false, false, true},
                              {"CODE_KEY", {2, 0}, true, false, false}}};
  return decl;
}

struct Row {
  std::string name, code, note;
  int32_t number = 0;
  bool operator==(const Row&) const = default;
};

std::string show(const Row& r) {
  return "{" + r.name + "|" + std::to_string(r.number) + "|" + r.code + "|'" + r.note + "'}";
}
std::string show(const std::optional<Row>& r) { return r ? show(*r) : "(none)"; }

Row row_of(const Item& it) { return {it.NAME.str(), it.CODE.str(), it.NOTE.str(), it.NUMBER}; }
void put_row(Item& it, const Row& r) {
  it.NAME = r.name;
  it.NUMBER = r.number;
  it.CODE = r.code;
  it.NOTE = r.note;
}

// The bytes a key orders a row by, as a rebuild gives them; false: the row is not keyed.
bool key_value(const Row& r, std::size_t k, std::string* out) {
  switch (k) {
    case kNameKey:
      *out = upper(Text<10>(r.name).view());
      return true;
    case kNumberKey: {
      const uint32_t v = static_cast<uint32_t>(r.number) ^ 0x80000000u;
      *out = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
      return true;
    }
    default:
      *out = std::string(Text<4>(r.code).view()) + std::string(Text<10>(r.name).view());
      return !(Text<4>(r.code).is_blank() && Text<10>(r.name).is_blank());
  }
}

// ---- the log: "B op recno row" before an operation, "E rc recno" once it returned ----

enum class Op { kAdd, kAppend, kPut, kDelete, kBuild, kSync, kReopen };
const char* op_name(Op op) {
  static const char* kNames[] = {"ADD", "APPEND", "PUT", "DELETE", "BUILD", "SYNC", "REOPEN"};
  return kNames[static_cast<int>(op)];
}

struct Entry {
  Op op{};
  int32_t recno = 0;  // PUT, DELETE: the record; ADD, APPEND: the number it got
  Row row;
  bool returned = false;
  int rc = 0;
};

void log_line(int fd, const std::string& line) {
  const std::string l = line + "\n";
  if (::write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) ::_exit(4);
}

std::vector<Entry> read_log(const std::string& path) {
  std::vector<Entry> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    std::getline(s, tag, '|');
    if (tag == "B") {
      Entry e;
      std::string op, recno, number;
      std::getline(s, op, '|');
      std::getline(s, recno, '|');
      std::getline(s, e.row.name, '|');
      std::getline(s, number, '|');
      std::getline(s, e.row.code, '|');
      std::getline(s, e.row.note, '|');
      e.op = static_cast<Op>(std::stoi(op));
      e.recno = std::stoi(recno);
      e.row.number = std::stoi(number);
      out.push_back(e);
    } else if (tag == "E" && !out.empty()) {
      std::string rc, recno;
      std::getline(s, rc, '|');
      std::getline(s, recno, '|');
      out.back().returned = true;
      out.back().rc = std::stoi(rc);
      if (out.back().op == Op::kAdd || out.back().op == Op::kAppend)
        out.back().recno = std::stoi(recno);
    }
  }
  return out;
}

// ---- the child ----

Row random_row(std::mt19937& rng) {
  static const char* kNames[] = {"SMITH",  "smith", "Jones",  "BROWN", "Brown",
                                 "WILSON", "",      "Taylor", "LEE"};
  static const char* kCodes[] = {"", "", "ab", "AB", "X1"};
  Row r;
  r.name = kNames[rng() % std::size(kNames)];
  r.code = kCodes[rng() % std::size(kCodes)];
  r.number = static_cast<int32_t>(rng() % 600) - 50;
  const std::size_t len = rng() % 4 == 0 ? 0 : rng() % 91;
  for (std::size_t i = 0; i < len; ++i) r.note += static_cast<char>('a' + (i * 7 + r.number) % 26);
  if (len > 3) r.note[len / 2] = ' ';
  r.note = std::string(trim_right(r.note));
  return r;
}

[[noreturn]] void child_main(const std::string& name, const std::string& log_path, uint32_t seed) {
  const int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) ::_exit(2);
  Item item;
  File file(item_decl(), item.bytes());
  file.name_from(name);
  if (OPEN(file) != kOk) {
    log_line(fd, "X|" + std::to_string(error_code()) + "|" + error_detail());
    ::_exit(3);
  }
  std::vector<int32_t> live;
  while (NEXT(file) == kOk) live.push_back(POINTER(file));
  std::mt19937 rng(seed);
  for (;;) {
    const uint32_t dice = rng() % 100;
    Op op = dice < 30   ? Op::kAdd
            : dice < 40 ? Op::kAppend
            : dice < 62 ? Op::kPut
            : dice < 88 ? Op::kDelete
            : dice < 91 ? Op::kBuild
            : dice < 98 ? Op::kSync
                        : Op::kReopen;
    if (live.size() > 150 && op == Op::kAdd) op = Op::kDelete;
    if (live.empty() && (op == Op::kPut || op == Op::kDelete)) op = Op::kAdd;
    const std::size_t pick = live.empty() ? 0 : rng() % live.size();
    const int32_t target = op == Op::kPut || op == Op::kDelete ? live[pick] : 0;
    const Row row = random_row(rng);
    log_line(fd, "B|" + std::to_string(static_cast<int>(op)) + "|" + std::to_string(target) + "|" +
                     row.name + "|" + std::to_string(row.number) + "|" + row.code + "|" + row.note);
    int rc = kOk;
    switch (op) {
      case Op::kAdd:
      case Op::kAppend:
        put_row(item, row);
        rc = op == Op::kAdd ? ADD(file) : APPEND(file);
        if (rc == kOk) live.push_back(POINTER(file));
        break;
      case Op::kPut:
        rc = GET(file, target);
        if (rc == kOk) {
          put_row(item, row);
          rc = PUT(file);
        }
        break;
      case Op::kDelete:
        rc = GET(file, target);
        if (rc == kOk) rc = DELETE(file);
        if (rc == kOk) live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
        break;
      case Op::kBuild:
        rc = BUILD(file);
        break;
      case Op::kSync:
        sync_written_files();
        break;
      case Op::kReopen:
        rc = CLOSE(file);
        if (rc == kOk) rc = OPEN(file);
        break;
    }
    log_line(fd, "E|" + std::to_string(rc) + "|" + std::to_string(POINTER(file)));
  }
}

// ---- the parent ----

std::size_t log_lines(const std::string& path) {
  std::ifstream in(path);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("tmb-crash-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    name_ = (dir_ / "ITEMS").string();
    Item item;
    File file(item_decl(), item.bytes());
    file.name_from(name_);
    ASSERT_EQ(CREATE(file), kOk) << error_detail();
    ASSERT_EQ(CLOSE(file), kOk) << error_detail();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Applies what returned to the model; returns the operation that was in progress, if any.
  std::optional<Entry> apply(const std::vector<Entry>& log, const std::string& where) {
    std::optional<Entry> pending;
    for (const Entry& e : log) {
      if (!e.returned) {
        pending = e;
        break;
      }
      const bool write = e.op != Op::kSync && e.op != Op::kReopen && e.op != Op::kBuild;
      if (write && e.rc != kOk && e.rc != kDuplicateKey) {
        ADD_FAILURE() << where << ": " << op_name(e.op) << " of " << show(e.row) << " returned "
                      << e.rc;
      }
      if ((e.op == Op::kBuild || e.op == Op::kReopen) && e.rc != kOk && e.rc != kDuplicateKey) {
        ADD_FAILURE() << where << ": " << op_name(e.op) << " returned " << e.rc;
      }
      if (e.op == Op::kBuild && (e.rc == kOk || e.rc == kDuplicateKey)) {
        unkeyed_.clear();
        note_duplicates(model_);
        continue;
      }
      if (e.rc != kOk) continue;
      switch (e.op) {
        case Op::kAdd:
        case Op::kAppend:
          if (e.op == Op::kAppend) unkeyed_.insert(e.recno);
          EXPECT_EQ(model_.count(e.recno), 0u)
              << where << ": " << op_name(e.op) << " took the number of live record " << e.recno;
          model_[e.recno] = e.row;
          break;
        case Op::kPut:
          EXPECT_EQ(model_.count(e.recno), 1u)
              << where << ": PUT of record " << e.recno << " that is not live";
          model_[e.recno] = e.row;
          break;
        case Op::kDelete:
          model_.erase(e.recno);
          unkeyed_.erase(e.recno);
          break;
        default:
          break;
      }
    }
    return pending;
  }

  // Every record as the model has it, but for what the operation in progress may have done.
  void check_records(const std::map<int32_t, Row>& disk, const std::optional<Entry>& pending,
                     const std::string& where) {
    std::optional<int32_t> added;  // where an ADD or APPEND in progress landed
    for (const auto& [recno, row] : disk) {
      auto it = model_.find(recno);
      if (it != model_.end() && it->second == row) continue;
      if (pending && pending->op == Op::kPut && pending->recno == recno && it != model_.end() &&
          row == pending->row) {
        continue;
      }
      if (pending && (pending->op == Op::kAdd || pending->op == Op::kAppend) &&
          it == model_.end() && !added && row == pending->row) {
        added = recno;
        if (pending->op == Op::kAppend) unkeyed_.insert(recno);
        continue;
      }
      ADD_FAILURE() << where << ": record " << recno << " reads " << show(row) << ", logged "
                    << show(it == model_.end() ? std::nullopt : std::optional<Row>(it->second))
                    << (pending
                            ? std::string(" (in progress: ") + op_name(pending->op) + " " +
                                  std::to_string(pending->recno) + " " + show(pending->row) + ")"
                            : std::string());
    }
    for (const auto& [recno, row] : model_) {
      if (disk.count(recno)) continue;
      if (pending && pending->op == Op::kDelete && pending->recno == recno) continue;
      ADD_FAILURE() << where << ": record " << recno << " " << show(row) << " is missing";
    }
  }

  // Appends can give two records one value of a unique key. A rebuild keys the first and lists
  // the others as duplicates, which stay without an entry until the next BUILD, even after the
  // first has taken another value.
  void note_duplicates(const std::map<int32_t, Row>& rows) {
    for (std::size_t k = 0; k < item_decl().keys.size(); ++k) {
      if (item_decl().keys[k].duplicates) continue;
      std::set<std::string> seen;
      for (const auto& [recno, row] : rows) {
        std::string v;
        if (key_value(row, k, &v) && !seen.insert(v).second) unkeyed_.insert(recno);
      }
    }
  }

  // Every key holds the records in key order, both ways. A record appended since the last
  // BUILD has no entry unless an OPEN after an unclean end rebuilt the keys, so it may be there
  // or not; every other record must be, except that a unique key keeps one record per value.
  void check_keys(File& file, Item& item, const std::map<int32_t, Row>& disk,
                  const std::string& where) {
    for (std::size_t k = 0; k < item_decl().keys.size(); ++k) {
      const std::string key_name(item_decl().keys[k].name);
      const bool unique = !item_decl().keys[k].duplicates;
      std::vector<std::pair<std::string, int32_t>> all;  // every record that has a value
      for (const auto& [recno, row] : disk) {
        std::string v;
        if (key_value(row, k, &v)) all.emplace_back(v, recno);
      }
      std::sort(all.begin(), all.end());
      std::vector<int32_t> forward, backward;
      SET(file.key(k));
      while (NEXT(file) == kOk) {
        forward.push_back(POINTER(file));
        auto it = disk.find(forward.back());
        if (it == disk.end() || !(it->second == row_of(item))) {
          ADD_FAILURE() << where << ": " << key_name << " read record " << forward.back() << " as "
                        << show(row_of(item));
        }
      }
      EXPECT_EQ(error_code(), kNoMoreRecords)
          << where << ": " << key_name << ": " << error_detail();
      SET(file.key(k));
      while (PREVIOUS(file) == kOk) backward.push_back(POINTER(file));
      std::reverse(backward.begin(), backward.end());
      EXPECT_EQ(backward, forward) << where << ": " << key_name << " backwards and forwards differ";
      // forward must be `all` with some records left out, in the same order.
      std::set<std::string> values_keyed;
      std::set<int32_t> keyed;
      std::size_t at = 0;
      for (int32_t recno : forward) {
        while (at < all.size() && all[at].second != recno) ++at;
        if (at == all.size()) {
          ADD_FAILURE() << where << ": " << key_name << " holds record " << recno
                        << " out of order or twice";
          break;
        }
        if (unique && !values_keyed.insert(all[at].first).second) {
          ADD_FAILURE() << where << ": " << key_name << " holds value \"" << all[at].first
                        << "\" twice";
        }
        keyed.insert(recno);
        ++at;
      }
      for (const auto& [value, recno] : all) {
        if (keyed.count(recno) || unkeyed_.count(recno)) continue;
        if (unique && values_keyed.count(value)) continue;
        ADD_FAILURE() << where << ": " << key_name << " lacks record " << recno;
      }
      KeyFile* kf = file.key_file(k);
      ASSERT_NE(kf, nullptr) << where << ": " << key_name;
      KeyStatus s = kf->check();
      EXPECT_TRUE(s.ok()) << where << ": " << key_name << ": " << s.detail;
    }
  }

  fs::path dir_;
  std::string name_;
  std::map<int32_t, Row> model_;
  std::set<int32_t> unkeyed_;  // appended since the last BUILD: keyed only if a rebuild ran
};

TEST_F(CrashTest, KilledWriterLosesAtMostTheOperationInProgress) {
  std::mt19937 rng(20261227);
  int in_progress = 0;
  std::size_t returned = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const std::string where = "kill " + std::to_string(kill);
    const std::string log_path = (dir_ / ("log-" + std::to_string(kill))).string();
    const uint32_t seed = static_cast<uint32_t>(rng());
    // The kill follows a random number of logged lines (none: during the writer's OPEN and
    // its repairs), then a random pause, so that it meets the writer at work however fast
    // the machine is.
    const std::size_t lines = rng() % 3 == 0 ? 0 : rng() % 40;
    const auto delay = std::chrono::microseconds(rng() % 3000);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork: " << std::strerror(errno);
    if (child == 0) child_main(name_, log_path, seed);
    int status = 0;
    bool ended = false;
    while (!ended && log_lines(log_path) < lines) {
      ended = ::waitpid(child, &status, WNOHANG) == child;
      if (!ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!ended) {
      std::this_thread::sleep_for(delay);
      ::kill(child, SIGKILL);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
      std::ifstream in(log_path);
      std::string last, line;
      while (std::getline(in, line)) last = line;
      FAIL() << where << ": the writer ended by itself; last log line: " << last;
    }
    const std::vector<Entry> log = read_log(log_path);
    const std::optional<Entry> pending = apply(log, where);
    returned += log.size() - (pending ? 1 : 0);
    if (pending) ++in_progress;

    Item item;
    File file(item_decl(), item.bytes());
    file.name_from(name_);
    ASSERT_EQ(OPEN(file), kOk) << where << ": " << error_text() << " " << error_detail();
    std::map<int32_t, Row> disk;
    while (NEXT(file) == kOk) disk[POINTER(file)] = row_of(item);
    EXPECT_EQ(error_code(), kNoMoreRecords) << where << ": " << error_detail();
    EXPECT_EQ(disk.size(), file.record_count()) << where;
    check_records(disk, pending, where);
    // The open rebuilt the keys if the writer left the file unclosed.
    note_duplicates(disk);
    check_keys(file, item, disk, where);
    ASSERT_EQ(CLOSE(file), kOk) << where << ": " << error_detail();
    if (::testing::Test::HasFailure()) break;
    model_ = disk;
    fs::remove(log_path);
  }
  std::printf("%d kills, %zu operations returned, %d in progress when killed\n", kKills, returned,
              in_progress);
  // The kills must have met the writer at work, not only before it began.
  EXPECT_GT(returned, static_cast<std::size_t>(kKills) * 3) << "operations that returned";
  EXPECT_GT(in_progress, kKills / 3) << "kills during an operation";
}

}  // namespace
}  // namespace tmb::records
