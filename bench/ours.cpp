#include "bench/ours.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "bench/data.h"
#include "bench/memory.h"
#include "platform/records/file.h"
#include "platform/records/sync.h"
#include "transfer/master_records.h"

namespace tmb::bench {
namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

using namespace records;

void check(int rc, const char* what) {
  if (rc != kOk && rc != kDuplicateKey) {
    throw std::runtime_error(std::string(what) + ": " + std::to_string(rc) + " " + error_text() +
                             " " + error_detail());
  }
}

void fill(transfer::CemtdataRecord& r, const uint8_t* stored) { std::memcpy(&r, stored, sizeof r); }

// rec must be declared before file: members are built in that order, and file is given rec's
// bytes. The file name is assigned in the constructor body, once name_ itself exists.
struct Graves {
  transfer::CemtdataRecord rec;
  File file;
  explicit Graves(const std::string& dir) : file(transfer::cemtdata_decl(), rec.bytes()) {
    file.name_from(name_ = dir + "/CEMT_D");
  }
  std::string name_;
};

}  // namespace

Result ours_workload(int workload, uint64_t n, const std::string& dir, const std::string& data,
                     Round round) {
  Result r;
  RecordReader graves(graves_path(data), sizeof(transfer::CemtdataRecord));
  RecordReader names(names_path(data), sizeof(transfer::RemdexRecord));
  switch (workload) {
    case 1: {
      Graves g(dir);
      const auto t = Clock::now();
      check(CREATE(g.file), "CREATE");
      for (uint64_t i = 0; i < n; ++i) {
        fill(g.rec, graves.at(i));
        check(APPEND(g.file), "APPEND");
      }
      sample_memory();
      check(CLOSE(g.file), "CLOSE");
      r.seconds = since(t);
      break;
    }
    case 2: {
      Graves g(dir);
      const auto t = Clock::now();
      check(OPEN(g.file), "OPEN");
      check(BUILD(g.file), "BUILD");
      check(CLOSE(g.file), "CLOSE");
      r.seconds = since(t);
      break;
    }
    case 3: {
      transfer::RemdexRecord rec;
      File file(transfer::remdex_decl(), rec.bytes());
      const std::string name = dir + "/CEMT_R";
      file.name_from(name);
      const auto t = Clock::now();
      check(CREATE(file), "CREATE");
      for (uint64_t i = 0; i < n; ++i) {
        std::memcpy(&rec, names.at(i), sizeof rec);
        check(ADD(file), "ADD");
      }
      sample_memory();
      check(CLOSE(file), "CLOSE");
      r.seconds = since(t);
      break;
    }
    case 4: {
      Graves g(dir);
      check(OPEN(g.file), "OPEN");
      Key& key = g.file.key("L_NAME_KEY");
      const auto all = Clock::now();
      for (uint64_t i = 0; i < 1000; ++i) {
        const std::string prefix = name_prefix(i);
        const auto t = Clock::now();
        for (int (*step)(File&) : {NEXT, PREVIOUS}) {
          clear_variable(g.file);
          g.rec.LAST_NAME = prefix;
          SET(key, key);
          for (int k = 0; k < 18 && step(g.file) == kOk; ++k) {
          }
        }
        r.samples.push_back(since(t));
      }
      r.seconds = since(all);
      sample_memory();
      check(CLOSE(g.file), "CLOSE");
      break;
    }
    case 5: {
      Graves g(dir);
      check(OPEN(g.file), "OPEN");
      const auto all = Clock::now();
      const uint64_t first = round_first(n, round);
      for (uint64_t i = first; i < first + round_count(round); ++i) {
        fill(g.rec, graves.at(i));
        const auto t = Clock::now();
        check(ADD(g.file), "ADD");
        sync_written_files();
        r.samples.push_back(since(t));
      }
      r.seconds = since(all);
      sample_memory();
      check(CLOSE(g.file), "CLOSE");
      break;
    }
    case 6: {
      Graves g(dir);
      const auto t = Clock::now();
      check(OPEN(g.file), "OPEN");
      if (NEXT(g.file) != kOk || g.rec.ADD_NUM != 1) r.note = "first record not read";
      r.seconds = since(t);
      sample_memory();
      break;
    }
    case 7:
    case 8:
      return ours_transfer(workload, dir, data);
    default:
      throw std::invalid_argument("workload");
  }
  return r;
}

std::size_t ours_memory_budget(int workload) {
  const KeyFileOptions o;
  const std::size_t graves = transfer::cemtdata_decl().keys.size();
  const std::size_t names = transfer::remdex_decl().keys.size();
  // A transfer writes the grave file and the name index, then rebuilds the grave file's keys.
  if (workload == 7 || workload == 8) {
    return (graves + names) * o.cache_bytes + graves * o.build_budget;
  }
  const std::size_t keys = workload == 3 ? names : graves;
  return keys * (o.cache_bytes + (workload == 2 ? o.build_budget : 0));
}

std::string ours_counts(File& f, const std::string& what) {
  std::vector<int64_t> entries;
  for (std::size_t k = 0; k < f.decl().keys.size(); ++k)
    entries.push_back(static_cast<int64_t>(f.key_file(k)->entry_count()));
  return counts_lines(what, static_cast<int64_t>(f.record_count()), entries);
}

std::string ours_contents(const std::string& dir, const ContentsQuery& q) {
  std::string out;
  Graves g(dir);
  check(OPEN(g.file), "OPEN");
  out += ours_counts(g.file, "graves");
  Key& by_place = g.file.key("CEMETERY_KEY");
  for (int k = 0; k < q.samples; ++k) {
    const Grave want = grave(sample_index(k, q.samples, q.graves));
    clear_variable(g.file);
    g.rec.CEMETERY_NUM = want.cemetery_num;
    g.rec.ADD_NUM = want.add_num;
    out += GET(g.file, by_place) == kOk ? grave_line(g.rec) : "not found";
    out += "\n";
  }
  if (q.with_names) {
    transfer::RemdexRecord rec;
    File names(transfer::remdex_decl(), rec.bytes());
    const std::string name = dir + "/CEMT_R";
    names.name_from(name);
    check(OPEN(names), "OPEN");
    out += ours_counts(names, "names");
    for (int k = 0; k < q.samples; ++k) {
      const uint64_t i = sample_index(k, q.samples, q.names);
      out += GET(names, static_cast<int32_t>(i + 1)) == kOk ? name_line(rec) : "not found";
      out += "\n";
    }
    check(CLOSE(names), "CLOSE");
  }
  out += "--\n";
  Key& by_name = g.file.key("L_NAME_KEY");
  for (int k = 0; k < q.prefixes; ++k) {
    clear_variable(g.file);
    g.rec.LAST_NAME = name_prefix(static_cast<uint64_t>(k));
    SET(by_name, by_name);
    for (int i = 0; i < 18 && NEXT(g.file) == kOk; ++i) out += grave_line(g.rec) + "\n";
  }
  check(CLOSE(g.file), "CLOSE");
  return out;
}

}  // namespace tmb::bench
