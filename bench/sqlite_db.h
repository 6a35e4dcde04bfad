// A SQLite database as both benchmark files use it: opened or created, statements prepared
// once, every failure thrown with its message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "bench/ours.h"

namespace tmb::bench {

class Db {
 public:
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      throw std::runtime_error("open " + path + ": " + sqlite3_errmsg(db_));
    }
  }
  ~Db() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(sql + ": " + m);
    }
  }
  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
        SQLITE_OK) {
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
    return s;
  }
  void step_done(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE)
      throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(db_));
    sqlite3_reset(s);
  }
  sqlite3* get() { return db_; }
  // The one number a query such as "SELECT count(*) ..." gives; -1 when it gives none.
  int64_t count(const std::string& sql);

  // Before any statement of the workload; the journal mode of a WAL database stays in its
  // file, the rollback journal's mode is the connection's own.
  void configure(const PeerSetup& setup, int workload, bool writes) {
    exec("PRAGMA cache_size=-" + std::to_string(ours_memory_budget(workload) / 1024));
    if (writes) exec(setup.wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=TRUNCATE");
    exec("PRAGMA synchronous=FULL");
    // Beyond what SQLite maps at most: the whole database.
    if (setup.mmap) exec("PRAGMA mmap_size=" + std::to_string(int64_t{1} << 40));
  }

 private:
  sqlite3* db_ = nullptr;
};

// The row of a `SELECT *` from graves as grave_line() shows our record; a row of name, soundex
// and record number as name_line() shows a name entry.
std::string grave_row(sqlite3_stmt* s);
// The counts_lines() of a table: its rows, then each index's entries counted through it, in
// the order of our keys.
std::string sqlite_counts(Db& db, const std::string& what, const std::string& table,
                          std::initializer_list<const char*> indexes);
std::string name_row(sqlite3_stmt* s);

}  // namespace tmb::bench
