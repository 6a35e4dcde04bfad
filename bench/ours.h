// The workloads on our record manager and on SQLite. Each runs in a process of its own and
// reports what it measured through Result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tmb::records {
class File;
}  // namespace tmb::records

namespace tmb::bench {

struct Result {
  double seconds = 0;           // the whole workload
  std::vector<double> samples;  // per operation, seconds (sampled workloads)
  std::string note;             // anything odd, printed beside the figures
};

// How SQLite is set up for one measurement. Every setup is as durable as our side: a commit
// is on the disk when it returns (synchronous=FULL; in WAL mode NORMAL would leave the last
// commits to a later checkpoint), as a CLOSE or a sync of ours is. Its page cache is the
// memory our side is allowed for the same workload (ours_memory_budget).
struct PeerSetup {
  bool wal = false;  // WAL, or the rollback journal (TRUNCATE: no file made and removed per commit)
  bool mmap = false;         // reads through a mapping of the database
  std::string arg() const;   // as passed to a child: "wal", "rollback+mmap", ...
  std::string name() const;  // as printed
  static PeerSetup parse(const std::string& arg);
};

// A workload run in rounds, each in a process of its own and the sides in turn, so that a
// disk whose speed changes meanwhile serves both sides alike: round `index` of `of`.
struct Round {
  int index = 0, of = 1;
};

// `dir` holds the store's files, `data` the records write_data() made.
Result ours_workload(int workload, uint64_t n, const std::string& dir, const std::string& data,
                     Round round = {});
Result sqlite_workload(int workload, uint64_t n, const std::string& dir, const std::string& data,
                       const PeerSetup& setup, Round round = {});
// The interactive adds of a round: graves first .. first + count - 1.
constexpr uint64_t kInteractiveAdds = 1000;
inline uint64_t round_first(uint64_t n, Round r) { return n + kInteractiveAdds * r.index / r.of; }
inline uint64_t round_count(Round r) {
  return kInteractiveAdds * (r.index + 1) / r.of - kInteractiveAdds * r.index / r.of;
}

// The memory our side may take in the workload: the key caches of the file it works on, and
// for a rebuild the sort room of every key as well.
std::size_t ours_memory_budget(int workload);

// What a store holds after a run, as text that both stores write alike (see data.h): the
// counts of records and of each key's entries, `samples` graves looked up by their cemetery
// key and name entries by record number, then "--" and the 18 graves that follow each of
// `prefixes` name prefixes in the name key's order. `graves`/`names`: the counts expected.
struct ContentsQuery {
  uint64_t graves = 0, names = 0;
  bool with_names = false;
  int samples = 100, prefixes = 20;
};
std::string ours_contents(const std::string& dir, const ContentsQuery& q);
// The counts_lines() of an open file: its records and each key's entries.
std::string ours_counts(records::File& f, const std::string& what);
std::string sqlite_contents(const std::string& dir, const ContentsQuery& q);

// The transfer workloads 7 and 8 (bench/transfer.cpp), and their data disks, made once per N.
void write_transfer_disks(const std::string& data, uint64_t n);
Result ours_transfer(int workload, const std::string& dir, const std::string& data);
Result sqlite_transfer(int workload, const std::string& dir, const std::string& data,
                       const PeerSetup& setup);
// What a transfer's master set holds, every side alike: the counts of records and key entries
// (as transfer_expected() says they must be), then "--", then every cemetery with three of its
// graves and a sample of the name entries, compared between the sides.
std::string transfer_expected(int workload, uint64_t n);
std::string ours_transfer_contents(const std::string& set_dir);
std::string sqlite_transfer_contents(const std::string& set_dir, const PeerSetup& setup);

}  // namespace tmb::bench
