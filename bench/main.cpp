// The record manager beside SQLite: the workloads of kWorkloads at each N, every measurement
// in a fresh process of its own (so that its peak memory is its own), the sides alternating.
//
//   tmb_bench [--dir DIR] [--runs R] [--n N1,N2,...] [--workloads 1,2,...] [--only ours|sqlite]
//             [--peer wal|rollback]
//
// DIR (default /tmp/tmb-bench) receives the data files of both stores; it is emptied first.
// SQLite runs in each of its journal modes, each on a database of its own that the workloads
// build one on another as ours do, and the faster mode of each workload stands beside ours;
// --peer keeps one mode, for a profiler.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/data.h"
#include "bench/memory.h"
#include "bench/ours.h"
#include "transfer/master_records.h"

namespace {

namespace fs = std::filesystem;
using tmb::bench::PeerSetup;
using tmb::bench::Result;

// What a workload is measured against. A workload later in the table may read the files of
// earlier ones; a new one is a row here and a case in each side's workload function.
struct Workload {
  int number;
  const char* name;
  double goal;        // ours / SQLite at most: of the whole, or of the median and p90 when sampled
  double worst_goal;  // of the worst operation, when sampled; 0: none
  bool sampled;       // per-operation times, pooled over the runs
  // SQLite measured with and without mmap on the same store: the reading workloads on the same
  // files, the transfers each into a master file of its own.
  bool mapped_too;
  uint64_t adds;  // graves it adds beyond N
  int rounds;     // processes per side and run, the sides in turn (see Round)
};

constexpr Workload kWorkloads[] = {
    {1, "APPEND N graves with memos", 0.25, 0, false, false, 0, 1},
    {2, "BUILD the three keys", 0.33, 0, false, false, 0, 1},
    {3, "ADD N name entries", 0.5, 0, false, false, 0, 1},
    {4, "SET + 18 NEXT, 18 PREVIOUS", 0.25, 1.0, true, true, 0, 1},
    // The disk's sync may switch from fast to slow within a minute: ten rounds of a hundred.
    {5, "interactive ADD + sync", 1.0, 0, true, false, tmb::bench::kInteractiveAdds, 10},
    {6, "OPEN + first record, fresh process", 1.0, 0, false, true, 0, 1},
    // A whole TRANSFER on the scripted terminal; 8 works on a copy of the set 7 left.
    {7, "TRANSFER a bulk disk of N graves into an empty set", 0.33, 0, false, true, 0, 1},
    {8, "TRANSFER 5,000 graves into a set of N", 0.33, 0, false, true, 0, 1},
};
constexpr double kOwnMemoryGoalMib = 128;

struct Measurement {
  double seconds = 0;
  std::vector<double> samples;
  tmb::bench::MemoryPeak memory;
  std::string note;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i =
      std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  return v[i];
}

// A side as a child is told it: "ours", or "sqlite:" and a PeerSetup.
bool is_ours(const std::string& side) { return side == "ours"; }
PeerSetup setup_of(const std::string& side) {
  return PeerSetup::parse(side.substr(side.find(':') + 1));
}
std::string peer_side(const PeerSetup& s) { return "sqlite:" + s.arg(); }

void write_line(int fd, const std::string& line) {
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(2);
}

// In the child: one workload, its figures on the pipe: "ok seconds own_kib file_kib count",
// the samples on the next line, the note on the last.
[[noreturn]] void child(int fd, const std::string& side, int workload, uint64_t n,
                        const std::string& dir, const std::string& data, tmb::bench::Round round) {
  try {
    tmb::bench::start_memory_sampling();
    Result r = is_ours(side)
                   ? tmb::bench::ours_workload(workload, n, dir, data, round)
                   : tmb::bench::sqlite_workload(workload, n, dir, data, setup_of(side), round);
    const tmb::bench::MemoryPeak peak = tmb::bench::stop_memory_sampling();
    std::ostringstream s;
    s.precision(9);
    s << "ok " << r.seconds << ' ' << peak.own_kib << ' ' << peak.file_kib << ' '
      << r.samples.size() << '\n';
    for (double v : r.samples) s << v << ' ';
    s << '\n' << r.note << '\n';
    write_line(fd, s.str());
  } catch (const std::exception& e) {
    write_line(fd, std::string("error ") + e.what() + "\n");
  }
  ::_exit(0);
}

// In the child: what the side's store holds, for contents_agree().
[[noreturn]] void contents_child(int fd, const std::string& side,
                                 const tmb::bench::ContentsQuery& q, const std::string& dir) {
  try {
    write_line(fd, "ok\n" + (is_ours(side) ? tmb::bench::ours_contents(dir, q)
                                           : tmb::bench::sqlite_contents(dir, q)));
  } catch (const std::exception& e) {
    write_line(fd, std::string("error ") + e.what() + "\n");
  }
  ::_exit(0);
}

// In the child: what a transfer's master set holds, for transfer_contents_agree().
[[noreturn]] void transfer_contents_child(int fd, const std::string& side,
                                          const std::string& set_dir) {
  try {
    write_line(fd, "ok\n" + (is_ours(side)
                                 ? tmb::bench::ours_transfer_contents(set_dir)
                                 : tmb::bench::sqlite_transfer_contents(set_dir, setup_of(side))));
  } catch (const std::exception& e) {
    write_line(fd, std::string("error ") + e.what() + "\n");
  }
  ::_exit(0);
}

// Runs this program again with `args` after --child and returns what it wrote.
std::string run_child(const std::vector<std::string>& args) {
  int p[2];
  if (::pipe(p) != 0) throw std::runtime_error("pipe");
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // A program of its own, so that nothing of this process counts in its memory.
    ::close(p[0]);
    std::vector<std::string> all = {"tmb_bench", "--child", std::to_string(p[1])};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  ::close(p[1]);
  std::string out;
  char buf[4096];
  for (ssize_t got; (got = ::read(p[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(got));
  ::close(p[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (out.rfind("ok", 0) != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string what;
    for (const auto& a : args) what += a + " ";
    throw std::runtime_error(what + ": " + (out.empty() ? "no result" : out));
  }
  return out;
}

Measurement measure(const std::string& side, int workload, uint64_t n, const std::string& dir,
                    const std::string& data, tmb::bench::Round round) {
  const std::string out = run_child({"run", side, std::to_string(workload), std::to_string(n), dir,
                                     data, std::to_string(round.index), std::to_string(round.of)});
  Measurement m;
  std::istringstream s(out);
  std::string ok;
  std::size_t count = 0;
  s >> ok >> m.seconds >> m.memory.own_kib >> m.memory.file_kib >> count;
  m.samples.resize(count);
  for (double& v : m.samples) s >> v;
  s >> std::ws;
  std::getline(s, m.note);
  return m;
}

// The first line where `b` differs from `a`, both shown.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  for (std::string l, m;;) {
    const bool more_x = static_cast<bool>(std::getline(x, l)),
               more_y = static_cast<bool>(std::getline(y, m));
    if (!more_x && !more_y) break;
    if (!more_x) l = "(end)";
    if (!more_y) m = "(end)";
    if (l != m) return "\n  expected " + l + "\n  found    " + m;
  }
  return std::string();
}

// Each side's child, run with args_of(side, store), prints what the store holds: the part
// before "--" must be `expected`, the rest the same as the first side's; a store that differs
// stops the run, its side and `held_wrong` or `differs` saying how.
void stores_agree(
    const std::vector<std::pair<std::string, std::string>>& sides, const std::string& expected,
    const std::function<std::vector<std::string>(const std::string&, const std::string&)>& args_of,
    const std::string& held_wrong, const std::string& differs) {
  std::string first;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const auto& [side, dir] = sides[i];
    const std::string out = run_child(args_of(side, dir)).substr(3);
    const std::size_t split = out.find("--\n");
    const std::string held = out.substr(0, split), rest = out.substr(split + 3);
    if (held != expected)
      throw std::runtime_error(side + " " + held_wrong + ":" + first_difference(expected, held));
    if (i == 0) first = rest;
    if (rest != first) {
      throw std::runtime_error(side + " " + differs + " " + sides[0].first + ":" +
                               first_difference(first, rest));
    }
  }
}

// The same records on every side, and the ones the data says: counts, each key's entries,
// sampled records read back, and the graves that follow a few name prefixes (those compared
// between the sides only). A side that left work undone or wrote it wrong stops the run.
void contents_agree(const std::vector<std::pair<std::string, std::string>>& sides,
                    const std::string& data, const tmb::bench::ContentsQuery& q) {
  using namespace tmb::bench;
  std::string expected;
  auto counts = [&](const char* what, uint64_t count, std::size_t keys) {
    expected += counts_lines(what, static_cast<int64_t>(count),
                             std::vector<int64_t>(keys, static_cast<int64_t>(count)));
  };
  counts("graves", q.graves, tmb::transfer::cemtdata_decl().keys.size());
  RecordReader graves(graves_path(data), sizeof(tmb::transfer::CemtdataRecord));
  for (int k = 0; k < q.samples; ++k) {
    const auto& r = *reinterpret_cast<const tmb::transfer::CemtdataRecord*>(
        graves.at(sample_index(k, q.samples, q.graves)));
    expected += grave_line(r) + "\n";
  }
  if (q.with_names) {
    counts("names", q.names, tmb::transfer::remdex_decl().keys.size());
    RecordReader names(names_path(data), sizeof(tmb::transfer::RemdexRecord));
    for (int k = 0; k < q.samples; ++k) {
      expected += name_line(*reinterpret_cast<const tmb::transfer::RemdexRecord*>(
                      names.at(sample_index(k, q.samples, q.names)))) +
                  "\n";
    }
  }
  stores_agree(
      sides, expected,
      [&](const std::string& side, const std::string& dir) {
        return std::vector<std::string>{"contents",
                                        side,
                                        std::to_string(q.graves),
                                        std::to_string(q.names),
                                        q.with_names ? "1" : "0",
                                        dir};
      },
      "holds other records than it was given", "reads other graves by name than");
}

// After a transfer every side's master set holds the graves and name entries of the disks,
// and the same cemeteries, graves and names as the first side's.
void transfer_contents_agree(const std::vector<std::pair<std::string, std::string>>& sides,
                             int workload, uint64_t n) {
  stores_agree(
      sides, tmb::bench::transfer_expected(workload, n),
      [&](const std::string& side, const std::string& dir) {
        return std::vector<std::string>{"transfer-contents", side,
                                        workload == 8 ? dir + "/day" : dir};
      },
      "transferred other records than the disk holds", "holds another master set than");
}

// Each store's side, and with `mapped_too` SQLite's with mmap on the same store as well.
std::vector<std::pair<std::string, std::string>> sides_of(
    const std::map<std::string, std::string>& store, bool mapped_too) {
  std::vector<std::pair<std::string, std::string>> sides;  // side, its store
  for (const auto& [side, d] : store) {
    sides.emplace_back(side, d);
    if (!is_ours(side) && mapped_too) {
      PeerSetup mapped = setup_of(side);
      mapped.mmap = true;
      sides.emplace_back(peer_side(mapped), d);
    }
  }
  return sides;
}

struct Stats {
  double median = 0, p90 = 0, worst = 0;
  tmb::bench::MemoryPeak memory;
};

Stats stats(const Workload& w, const std::vector<Measurement>& v) {
  std::vector<double> x;
  Stats s;
  for (const auto& m : v) {
    if (w.sampled) {
      x.insert(x.end(), m.samples.begin(), m.samples.end());
    } else {
      x.push_back(m.seconds);
    }
    s.memory.own_kib = std::max(s.memory.own_kib, m.memory.own_kib);
    s.memory.file_kib = std::max(s.memory.file_kib, m.memory.file_kib);
  }
  s.median = percentile(x, 0.5);
  s.p90 = percentile(x, 0.9);
  s.worst = x.empty() ? 0 : *std::max_element(x.begin(), x.end());
  return s;
}

std::string ms(double seconds) {
  char b[32];
  const double v = seconds * 1000;
  std::snprintf(b, sizeof b, v < 1 ? "%.3f" : v < 100 ? "%.1f" : "%.0f", v);
  return b;
}

std::string mib(const tmb::bench::MemoryPeak& m) {
  char b[48];
  std::snprintf(b, sizeof b, "%.0f + %.0f", static_cast<double>(m.own_kib) / 1024,
                static_cast<double>(m.file_kib) / 1024);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 11 && std::string(argv[1]) == "--child" && std::string(argv[3]) == "run") {
    child(std::atoi(argv[2]), argv[4], std::atoi(argv[5]), std::stoull(argv[6]), argv[7], argv[8],
          {std::atoi(argv[9]), std::atoi(argv[10])});
  }
  if (argc == 9 && std::string(argv[1]) == "--child" && std::string(argv[3]) == "contents") {
    tmb::bench::ContentsQuery q;
    q.graves = std::stoull(argv[5]);
    q.names = std::stoull(argv[6]);
    q.with_names = std::string(argv[7]) == "1";
    contents_child(std::atoi(argv[2]), argv[4], q, argv[8]);
  }
  if (argc == 6 && std::string(argv[1]) == "--child" &&
      std::string(argv[3]) == "transfer-contents") {
    transfer_contents_child(std::atoi(argv[2]), argv[4], argv[5]);
  }
  std::string dir = "/tmp/tmb-bench";
  int runs = 3;
  std::vector<uint64_t> sizes = {100000, 1000000};
  std::set<int> wanted;
  for (const Workload& w : kWorkloads) wanted.insert(w.number);
  std::string only;  // one store alone, for profiling
  std::vector<PeerSetup> journals = {{.wal = true}, {.wal = false}};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--n" && i + 1 < argc) {
      sizes.clear();
      std::istringstream s(argv[++i]);
      for (std::string v; std::getline(s, v, ',');) sizes.push_back(std::stoull(v));
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--peer" && i + 1 < argc) {
      journals = {PeerSetup::parse(argv[++i])};
    } else if (a == "--workloads" && i + 1 < argc) {
      // Later workloads read the files of earlier ones: 4 to 6 need 1 and 2, 8 needs 7.
      wanted.clear();
      std::istringstream s(argv[++i]);
      for (std::string v; std::getline(s, v, ',');) wanted.insert(std::stoi(v));
    } else {
      std::fprintf(stderr,
                   "usage: %s [--dir DIR] [--runs R] [--n N1,N2,...] [--workloads 1,2,...] [--only "
                   "ours|sqlite]"
                   " [--peer wal|rollback]\n",
                   argv[0]);
      return 2;
    }
  }
  try {
    // By N and workload: each side's measurements.
    std::map<std::pair<uint64_t, int>, std::map<std::string, std::vector<Measurement>>> all;
    uint64_t adds = 0;
    for (const Workload& w : kWorkloads) adds += wanted.count(w.number) ? w.adds : 0;
    for (uint64_t n : sizes) {
      fs::create_directories(dir);
      tmb::bench::write_data(dir, n + 1000, n);
      if (wanted.count(7) || wanted.count(8)) tmb::bench::write_transfer_disks(dir, n);
      for (int run = 0; run < runs; ++run) {
        // Each side's store, built up by the workloads in turn.
        std::map<std::string, std::string> store;
        if (only != "sqlite") store["ours"] = dir + "/ours";
        if (only != "ours") {
          for (const PeerSetup& j : journals) store[peer_side(j)] = dir + "/sqlite-" + j.arg();
        }
        for (const auto& [side, d] : store) {
          fs::remove_all(d);
          fs::create_directories(d);
        }
        for (const Workload& w : kWorkloads) {
          if (!wanted.count(w.number)) continue;
          std::vector<std::pair<std::string, std::string>> sides = sides_of(store, w.mapped_too);
          // Rotated from run to run and workload to workload, so that no side always goes first.
          std::rotate(sides.begin(),
                      sides.begin() + static_cast<long>((run + w.number) % sides.size()),
                      sides.end());
          for (int r = 0; r < w.rounds; ++r) {
            for (const auto& [side, d] : sides) {
              Measurement m = measure(side, w.number, n, d, dir, {r, w.rounds});
              std::fprintf(
                  stderr,
                  "N=%llu run %d workload %d %-20s %s ms (median %s, p90 %s, worst %s) own "
                  "+ file %s MiB %s\n",
                  static_cast<unsigned long long>(n), run + 1, w.number, side.c_str(),
                  ms(m.seconds).c_str(), ms(percentile(m.samples, 0.5)).c_str(),
                  ms(percentile(m.samples, 0.9)).c_str(), ms(percentile(m.samples, 1)).c_str(),
                  mib(m.memory).c_str(), m.note.c_str());
              all[{n, w.number}][side].push_back(std::move(m));
            }
            std::rotate(sides.begin(), sides.begin() + 1, sides.end());
          }
        }
        if (wanted.count(1) && wanted.count(2)) {
          tmb::bench::ContentsQuery q;
          q.graves = n + adds;
          q.names = n;
          q.with_names = wanted.count(3) != 0;
          contents_agree({store.begin(), store.end()}, dir, q);
          std::fprintf(stderr, "N=%llu run %d: every store holds the same %llu graves%s\n",
                       static_cast<unsigned long long>(n), run + 1,
                       static_cast<unsigned long long>(q.graves),
                       q.with_names ? " and name entries" : "");
        }
        for (const int workload : {7, 8}) {
          if (!wanted.count(workload)) continue;
          transfer_contents_agree(sides_of(store, true), workload, n);
          std::fprintf(stderr,
                       "N=%llu run %d: every master set of workload %d holds the same graves"
                       " and name entries\n",
                       static_cast<unsigned long long>(n), run + 1, workload);
        }
      }
    }
    std::printf(
        "| workload | N | ours ms: median / p90 / worst | SQLite ms: median / p90 / worst | SQLite "
        "setup |"
        " ours/SQLite | goal | memory MiB, own + file: ours | SQLite |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    double own_peak_mib = 0;
    std::vector<std::string> setups_tried;
    for (const auto& [key, by_side] : all) {
      const auto [n, number] = key;
      const Workload& w = *std::find_if(std::begin(kWorkloads), std::end(kWorkloads),
                                        [&](const Workload& x) { return x.number == number; });
      auto ours_it = by_side.find("ours");
      const Stats o = ours_it != by_side.end() ? stats(w, ours_it->second) : Stats{};
      own_peak_mib = std::max(own_peak_mib, static_cast<double>(o.memory.own_kib) / 1024);
      // The peer's figures are those of its fastest setup, at the median.
      std::string best;
      Stats p;
      std::string tried;
      for (const auto& [side, v] : by_side) {
        if (is_ours(side)) continue;
        const Stats s = stats(w, v);
        tried += " " + setup_of(side).name() + " " + ms(s.median) +
                 (w.sampled ? " / " + ms(s.p90) : "") + " ms;";
        if (best.empty() || s.median < p.median) best = side, p = s;
      }
      if (!tried.empty()) {
        setups_tried.push_back(std::string(w.name) + " at " + std::to_string(n) + ":" + tried);
      }
      auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
      std::string verdict;
      if (ours_it != by_side.end() && !best.empty()) {
        char b[160];
        const bool met = ratio(o.median, p.median) <= w.goal &&
                         (!w.sampled || ratio(o.p90, p.p90) <= w.goal) &&
                         (w.worst_goal == 0 || ratio(o.worst, p.worst) <= w.worst_goal);
        std::snprintf(b, sizeof b, "%.2f / %.2f / %.2f | %s, <= %.2f%s", ratio(o.median, p.median),
                      ratio(o.p90, p.p90), ratio(o.worst, p.worst), met ? "met" : "MISSED", w.goal,
                      w.worst_goal > 0
                          ? (", worst <= " + std::to_string(w.worst_goal).substr(0, 4)).c_str()
                          : "");
        verdict = b;
      } else {
        verdict = " | ";
      }
      std::printf("| %d %s | %llu | %s / %s / %s | %s / %s / %s | %s | %s | %s | %s |\n", w.number,
                  w.name, static_cast<unsigned long long>(n), ms(o.median).c_str(),
                  ms(o.p90).c_str(), ms(o.worst).c_str(), ms(p.median).c_str(), ms(p.p90).c_str(),
                  ms(p.worst).c_str(), best.empty() ? "" : setup_of(best).name().c_str(),
                  verdict.c_str(), mib(o.memory).c_str(), mib(p.memory).c_str());
    }
    std::printf(
        "\n%d runs each; whole workloads: median, p90 and worst of the runs; sampled ones (4, 5): "
        "of every operation of every run, 5 in ten rounds of a hundred. Every measurement in a "
        "fresh process, the sides in turn.\n",
        runs);
    std::printf(
        "SQLite: page cache of our side's memory for the workload, synchronous=FULL, prepared "
        "statements, one transaction for bulk work; the fastest setup at the median stands above. "
        "Measured:\n");
    for (const auto& s : setups_tried) std::printf("  %s\n", s.c_str());
    if (only != "sqlite") {
      std::printf("Peak own memory of any workload of ours: %.0f MiB (goal <= %.0f MiB: %s)\n",
                  own_peak_mib, kOwnMemoryGoalMib,
                  own_peak_mib <= kOwnMemoryGoalMib ? "met" : "MISSED");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tmb_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
