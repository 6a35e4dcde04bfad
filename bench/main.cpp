// The record manager beside SQLite: eight workloads at each N, every measurement in a fresh
// process of its own (so that its peak memory is its own), ours and SQLite alternating.
//
//   tmb_bench [--dir DIR] [--runs R] [--n N1,N2,...] [--workloads 1,2,...] [--only ours|sqlite]
//
// DIR (default /tmp/tmb-bench) receives the data files of both stores; it is emptied first.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/data.h"
#include "bench/ours.h"

namespace {

namespace fs = std::filesystem;
using tmb::bench::Result;

struct Measurement {
  double seconds = 0;
  double p50 = 0, p90 = 0;  // per operation, when sampled
  long peak_kib = 0;
  std::string note;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  return v[i];
}

// In the child: one workload, its figures on one line of the pipe.
[[noreturn]] void child(int fd, bool ours, int workload, uint64_t n, const std::string& dir,
                        const std::string& data) {
  std::string line;
  try {
    Result r = ours ? tmb::bench::ours_workload(workload, n, dir, data)
                    : tmb::bench::sqlite_workload(workload, n, dir, data);
    std::ostringstream s;
    s << r.seconds << ' ' << percentile(r.samples, 0.5) << ' ' << percentile(r.samples, 0.9) << ' '
      << (r.note.empty() ? "-" : r.note) << '\n';
    line = s.str();
  } catch (const std::exception& e) {
    line = std::string("error ") + e.what() + "\n";
  }
  if (::write(fd, line.data(), line.size()) < 0) ::_exit(2);
  ::_exit(0);
}

Measurement measure(bool ours, int workload, uint64_t n, const std::string& dir, const std::string& data) {
  int p[2];
  if (::pipe(p) != 0) throw std::runtime_error("pipe");
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // A program of its own, so that nothing of this process counts in its memory.
    ::close(p[0]);
    const std::string fd = std::to_string(p[1]), w = std::to_string(workload), count = std::to_string(n);
    ::execl("/proc/self/exe", "tmb_bench", "--child", fd.c_str(), ours ? "ours" : "sqlite", w.c_str(),
            count.c_str(), dir.c_str(), data.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(p[1]);
  std::string out;
  char buf[512];
  for (ssize_t got; (got = ::read(p[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(got));
  ::close(p[0]);
  int status = 0;
  rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  if (out.rfind("error", 0) == 0 || !WIFEXITED(status)) {
    throw std::runtime_error(std::string(ours ? "ours" : "sqlite") + " workload " + std::to_string(workload) +
                             ": " + (out.empty() ? "no result" : out));
  }
  Measurement m;
  std::istringstream s(out);
  s >> m.seconds >> m.p50 >> m.p90 >> m.note;
  if (m.note == "-") m.note.clear();
  m.peak_kib = ru.ru_maxrss;
  return m;
}

double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

struct Figures {
  std::vector<Measurement> ours, sqlite;
};

std::string ms(double seconds) {
  char b[32];
  const double v = seconds * 1000;
  std::snprintf(b, sizeof b, v < 1 ? "%.3f ms" : v < 100 ? "%.1f ms" : "%.0f ms", v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::string(argv[1]) == "--child") {
    child(std::atoi(argv[2]), std::string(argv[3]) == "ours", std::atoi(argv[4]), std::stoull(argv[5]), argv[6],
          argv[7]);
  }
  std::string dir = "/tmp/tmb-bench";
  int runs = 3;
  std::vector<uint64_t> sizes = {100000, 1000000};
  std::vector<bool> wanted(9, true);
  std::string only;  // one store alone, for profiling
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
    } else if (a == "--workloads" && i + 1 < argc) {
      // Later workloads read the files of earlier ones: 4 to 6 need 1 and 2, 8 needs 7.
      wanted.assign(9, false);
      std::istringstream s(argv[++i]);
      for (std::string v; std::getline(s, v, ',');) wanted.at(std::stoul(v)) = true;
    } else {
      std::fprintf(stderr, "usage: %s [--dir DIR] [--runs R] [--n N1,N2,...] [--workloads 1,2,...] [--only ours|sqlite]\n", argv[0]);
      return 2;
    }
  }
  static const char* kNames[] = {"",
                                 "1 APPEND N graves with memos",
                                 "2 BUILD the three keys",
                                 "3 ADD N name entries",
                                 "4 SET + 18 NEXT, 18 PREVIOUS",
                                 "5 interactive ADD + sync",
                                 "6 OPEN + first record, fresh process",
                                 "7 TRANSFER a bulk disk of N graves into an empty set",
                                 "8 TRANSFER 5,000 graves into a set of N"};
  static const double kGoals[] = {0, 0.25, 0.33, 0.5, 0.25, 1.0, 1.0, 0.33, 0.33};
  try {
    std::map<std::pair<uint64_t, int>, Figures> all;
    for (uint64_t n : sizes) {
      fs::create_directories(dir);
      tmb::bench::write_data(dir, n + 1000, n);
      if (wanted[7] || wanted[8]) tmb::bench::write_transfer_disks(dir, n);
      for (int run = 0; run < runs; ++run) {
        const std::string ours_dir = dir + "/ours", sqlite_dir = dir + "/sqlite";
        fs::remove_all(ours_dir);
        fs::remove_all(sqlite_dir);
        fs::create_directories(ours_dir);
        fs::create_directories(sqlite_dir);
        for (int w = 1; w <= 8; ++w) {
          if (!wanted[w]) continue;
          const bool ours_first = (run + w) % 2 == 0;
          for (int k = 0; k < 2; ++k) {
            const bool ours = (k == 0) == ours_first;
            if (!only.empty() && only != (ours ? "ours" : "sqlite")) continue;
            Measurement m = measure(ours, w, n, ours ? ours_dir : sqlite_dir, dir);
            std::fprintf(stderr, "N=%llu run %d workload %d %-6s %s (p50 %s, p90 %s) peak %ld MiB %s\n",
                         static_cast<unsigned long long>(n), run + 1, w, ours ? "ours" : "sqlite",
                         ms(m.seconds).c_str(), ms(m.p50).c_str(), ms(m.p90).c_str(), m.peak_kib / 1024,
                         m.note.c_str());
            auto& f = all[{n, w}];
            (ours ? f.ours : f.sqlite).push_back(m);
          }
        }
      }
    }
    std::printf("| workload | N | ours | SQLite | ours/SQLite | goal | ours peak |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& [key, f] : all) {
      const auto [n, w] = key;
      auto pick = [](const std::vector<Measurement>& v, int what) {
        std::vector<double> x;
        for (const auto& m : v) x.push_back(what == 0 ? m.seconds : what == 1 ? m.p50 : m.p90);
        return median(x);
      };
      if (f.ours.empty() || f.sqlite.empty()) continue;
      std::vector<double> peaks;
      for (const auto& m : f.ours) peaks.push_back(static_cast<double>(m.peak_kib));
      const double peak_mib = *std::max_element(peaks.begin(), peaks.end()) / 1024;
      const bool sampled = w == 4 || w == 5;
      for (int what : sampled ? std::vector<int>{1, 2} : std::vector<int>{0}) {
        const double o = pick(f.ours, what), s = pick(f.sqlite, what);
        const std::string label = std::string(kNames[w]) + (what == 1 ? ", median" : what == 2 ? ", p90" : "");
        std::printf("| %s | %llu | %s | %s | %.2f | %s %.2f | %.0f MiB |\n", label.c_str(),
                    static_cast<unsigned long long>(n), ms(o).c_str(), ms(s).c_str(), s > 0 ? o / s : 0,
                    o / s <= kGoals[w] ? "met, <=" : "MISSED, <=", kGoals[w], peak_mib);
      }
    }
    std::printf("\n%d runs each, medians; ours and SQLite alternating; every measurement in a fresh process.\n",
                runs);
    // The rebuild of a million graves' keys must fit a small machine: its process alone.
    for (const auto& [key, f] : all) {
      if (key.second != 2 || key.first < 1000000 || f.ours.empty()) continue;
      long peak = 0;
      for (const auto& m : f.ours) peak = std::max(peak, m.peak_kib);
      std::printf("BUILD of %llu graves alone in a fresh process: peak %ld MiB (goal <= 128 MiB: %s)\n",
                  static_cast<unsigned long long>(key.first), peak / 1024, peak <= 128 * 1024 ? "met" : "MISSED");
    }
    for (const auto& [key, f] : all) {
      if (key.second < 7 || f.ours.empty()) continue;
      long peak = 0;
      for (const auto& m : f.ours) peak = std::max(peak, m.peak_kib);
      std::printf("Transfer workload %d at N=%llu: peak %ld MiB (goal <= 128 MiB: %s)\n",
                  key.second, static_cast<unsigned long long>(key.first), peak / 1024,
                  peak <= 128 * 1024 ? "met" : "MISSED");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tmb_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
