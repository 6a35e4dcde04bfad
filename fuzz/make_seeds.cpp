// Writes the seed corpus: for each declaration the files of a small set of records, cleanly
// closed and as a killed process leaves them, with the read-only and the writing variants.
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/damaged_files.h"

namespace {

using namespace tmb;

void record(const records::FileDecl& decl, std::span<uint8_t> buffer, int i) {
  static const char* kNames[] = {"SMITH", "jones",  "Brown",  "MILLER",
                                 "  ",    "O'NEIL", "Taylor", "smith"};
  std::fill(buffer.begin(), buffer.end(), ' ');
  for (const auto& f : decl.fields) {
    uint8_t* p = buffer.data() + f.offset;
    if (f.type == records::FieldType::kNumber) {
      put_i32(p, (i * 7919) % 23 - 5);
    } else if (f.type == records::FieldType::kByte) {
      *p = static_cast<uint8_t>(i % 3);
    } else {
      std::string s = kNames[(i + f.offset) % 8];
      std::memcpy(p, s.data(), std::min<std::size_t>(s.size(), f.length));
    }
  }
  if (decl.memo && i % 3 != 0) {
    const std::string note = "remark of record " + std::to_string(i) + std::string(i % 5 * 11, '*');
    std::memcpy(buffer.data() + decl.record_length, note.data(),
                std::min<std::size_t>(note.size(), decl.memo->size()));
  }
}

std::vector<uint8_t> snapshot(storage::MemoryStorage& disk, const records::FileDecl& decl,
                              uint8_t control) {
  std::vector<std::vector<uint8_t>> files;
  for (const auto& n : fuzz::file_names(decl)) {
    auto* c = disk.contents(n);
    files.push_back(c ? *c : std::vector<uint8_t>{});
  }
  return fuzz::pack(control, files);
}

void save(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // The directory must already exist, since ofstream creates files but not directories.
  const std::string dir = argc > 1 ? argv[1] : "fuzz/corpus";
  const auto& decls = fuzz::declarations();
  for (std::size_t d = 0; d < decls.size(); ++d) {
    const auto& decl = decls[d];
    for (int records_count : {3, 40}) {
      storage::MemoryStorage disk;
      std::vector<uint8_t> buffer(decl.buffer_size());
      records::FileOptions options;
      options.storage = &disk;
      options.key_files.page_size = 256;
      records::File file(decl, buffer, options);
      file.name_from(std::string_view("F"));
      if (records::CREATE(file) != 0) return 1;
      for (int i = 0; i < records_count; ++i) {
        record(decl, buffer, i);
        // With 3 records none goes in by APPEND; with 40, ten do.
        if (i % 4 == 3) {
          (void)records::APPEND(file);
        } else {
          (void)records::ADD(file);
        }
      }
      // Deletes record 2 of the small set, and records 2, 7, 12 and so on up to 37 of the large
      // one.
      for (int n = 2; n < records_count; n += 5) {
        if (records::GET(file, n) == 0) (void)records::DELETE(file);
      }
      (void)records::BUILD(file);
      // Added after the rebuild and before CLOSE, so the open snapshots include a write made to
      // freshly built keys.
      record(decl, buffer, 99);
      (void)records::ADD(file);
      // The declaration number goes into bits 1 and 2, where declaration_of reads it: d = 2 gives
      // 4, and (4 >> 1) & 3 is 2 again.
      const uint8_t base = static_cast<uint8_t>(d << 1);
      const std::string stem = std::string(decl.name) + "-" + std::to_string(records_count);
      // Open and written: the dirty marks are set.
      save(dir, stem + "-open", snapshot(disk, decl, base));
      save(dir, stem + "-open-write", snapshot(disk, decl, base | 8));
      (void)records::CLOSE(file);
      save(dir, stem + "-closed", snapshot(disk, decl, base));
      // 9 sets bit 0, which re-seals the checksums, and bit 3, which asks for the writing pass.
      save(dir, stem + "-closed-sealed-write", snapshot(disk, decl, base | 9));
    }
  }
  return 0;
}
