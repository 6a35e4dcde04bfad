// Damaged files give errors, never crashes or wrong answers: flipped bytes, pages that are
// well sealed but inconsistent, cut files and files of another layout.
#include <gtest/gtest.h>

#include <functional>

#include "platform/records/btree_page.h"
#include "tests/platform/keyfile/support.h"

namespace tmb::records::testing {
namespace {

// Damages a small closed file in memory and checks that opening or using it reports the right
// error. make_file writes the file and fills a matching model, a test alters the raw bytes through
// MemStorage, and use_all then opens, scans, seeks and changes it and returns the first error met.
// Damage must come back as kDamaged, while an intact file opened with a different layout must give
// kLayout. A short file that still carries the dirty mark is the exception: it opens and can be
// rebuilt.
constexpr uint32_t kPage = 256;
const KeyFileLayout kLayout = layout_of(8, true);

// A closed file of several levels: 800 entries on 256-byte pages.
void make_file(MemStorage& fs, Model* model) {
  std::unique_ptr<KeyFile> kf;
  KeyFileOptions o;
  o.page_size = kPage;
  ASSERT_TRUE(KeyFile::create(fs, "X.K01", kLayout, &kf, o).ok());
  for (uint32_t r = 1; r <= 800; ++r) {
    // 800 records share 41 values, 19 or 20 to each, so runs of equal values are ordered by record
    // number alone.
    Entry e{value_of(r % 41, 8), r};
    ASSERT_TRUE(kf->insert(bytes_of(e.first), e.second).ok());
    // The layout tests need only the file and pass null.
    if (model) model->insert(e);
  }
  ASSERT_TRUE(kf->close().ok());
}

// Opens the file and uses all of it, with the whole-tree check first or not at all, so that
// the checks of ordinary reads are tried on their own. Returns the first failure (kOk when
// everything read fine).
KeyError use_all(MemStorage& fs, const Model& model, bool check_first = true) {
  std::unique_ptr<KeyFile> kf;
  KeyStatus s = KeyFile::open(fs, "X.K01", kLayout, &kf);
  if (!s.ok()) return s.code;
  // Keeps the earliest error and lets the remaining steps run, so that a damaged tree is also
  // exercised after the first complaint.
  auto first_error = [](KeyStatus st, KeyError* out) {
    if (!st.ok() && *out == KeyError::kOk) *out = st.code;
  };
  KeyError got = KeyError::kOk;
  if (check_first) first_error(kf->check(), &got);
  Cursor c;
  first_error(kf->first(&c), &got);
  // The file holds 800 entries, so the limit is never reached on a good one; it ends the scan if
  // forged links form a ring.
  for (int i = 0; c.valid() && i < 5000; ++i) {
    KeyStatus st = kf->next(&c);
    first_error(st, &got);
    if (!st.ok()) break;
  }
  first_error(kf->last(&c), &got);
  for (int i = 0; c.valid() && i < 5000; ++i) {
    KeyStatus st = kf->prev(&c);
    first_error(st, &got);
    if (!st.ok()) break;
  }
  int i = 0;
  for (const Entry& e : model) {
    // One entry in eight is sought, 100 descents spread over the key range, which reach leaves
    // through interior pages and not through the leaf links.
    if (i++ % 8 == 0) first_error(kf->seek_ge(bytes_of(e.first), e.second, &c), &got);
  }
  for (uint32_t r = 1; r <= 100; ++r) {
    // On an intact file each of these succeeds: the record numbers from 5001 up are new, and
    // records 1 to 100 were stored under r % 41. A kExists or kNotFound would otherwise be
    // returned as the first error.
    first_error(kf->insert(bytes_of(value_of(r, 8)), 5000 + r), &got);
    first_error(kf->erase(bytes_of(value_of(r % 41, 8)), r), &got);
  }
  return got;
}

TEST(Damage, AnyFlippedByteIsCaught) {
  MemStorage fs;
  Model model;
  make_file(fs, &model);
  const std::vector<uint8_t> good = fs.bytes("X.K01");
  const std::size_t pages = good.size() / kPage;
  for (std::size_t page = 0; page < pages; ++page) {
    // These offsets touch the head, the entries and the end of a page. In a leaf, 19 entries of 12
    // bytes end at 20 + 228 = 248, so byte 255 shows that unused space is covered too.
    for (std::size_t at : {0u, 5u, 9u, 13u, 21u, 100u, 255u}) {
      SCOPED_TRACE("page " + std::to_string(page) + " byte " + std::to_string(at));
      // Restores the whole file, which undoes the previous flip and whatever use_all wrote.
      fs.bytes("X.K01") = good;
      fs.bytes("X.K01")[page * kPage + at] ^= 0x10;
      EXPECT_EQ(use_all(fs, model), KeyError::kDamaged);
    }
  }
}

struct Forgery {
  const char* name;
  // Changes a page of the given type in place; the page is sealed again afterwards.
  uint8_t page_type;
  // The second argument is the number of pages in the file. Pages count from 0, so that number
  // itself is the first one outside.
  std::function<void(uint8_t* page, uint32_t pages)> change;
};

void PrintTo(const Forgery& f, std::ostream* os) { *os << f.name; }

class ForgedPage : public ::testing::TestWithParam<Forgery> {};

// Sealed pages whose contents contradict the tree: each must still give kDamaged.
TEST_P(ForgedPage, IsCaught) {
  const Forgery& f = GetParam();
  MemStorage fs;
  Model model;
  make_file(fs, &model);
  std::vector<uint8_t>& bytes = fs.bytes("X.K01");
  const uint32_t pages = static_cast<uint32_t>(bytes.size() / kPage);
  int forged = 0;
  const std::vector<uint8_t> good = bytes;
  for (uint32_t page = 1; page < pages; ++page) {
    // The type is read from the saved copy, because the live bytes still hold the previous
    // forgery.
    if (good[page * kPage + 4] != f.page_type) continue;
    SCOPED_TRACE("page " + std::to_string(page));
    bytes = good;
    // Taken after the assignment and anew for each page, since assigning to the vector or growing
    // the file can move its buffer.
    uint8_t* p = bytes.data() + std::size_t{page} * kPage;
    f.change(p, pages);
    // Without a new seal the page would be rejected for its seal, and the checks on its contents
    // would not be reached.
    btree::seal_page(p, kPage);
    EXPECT_EQ(use_all(fs, model, true), KeyError::kDamaged) << "with the check";
    EXPECT_EQ(use_all(fs, model, false), KeyError::kDamaged) << "reading only";
    if (++forged == 6) break;
  }
  // Fails the case if the loop skipped each page, which would otherwise pass without testing
  // anything.
  EXPECT_GT(forged, 0) << "no page of that type to forge";
}

void set_u16(uint8_t* p, uint16_t v) { put_u16(p, v); }
void set_u32(uint8_t* p, uint32_t v) { put_u32(p, v); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ForgedPage,
    ::testing::Values(
        Forgery{"leaf_count_beyond_page", btree::kLeafPage,
                [](uint8_t* p, uint32_t) { set_u16(p + 6, 200); }},
        Forgery{"leaf_next_outside_file", btree::kLeafPage,
                [](uint8_t* p, uint32_t n) { set_u32(p + 12, n + 5); }},
        Forgery{"leaf_next_to_itself", btree::kLeafPage,
                [](uint8_t* p, uint32_t) { set_u32(p + 12, get_u32(p + 8)); }},
        Forgery{"leaf_links_to_earlier_leaf", btree::kLeafPage,
                [](uint8_t* p, uint32_t) {
                  if (get_u32(p + 16) != 0)
                    set_u32(p + 12, get_u32(p + 16));
                  else
                    set_u16(p + 6, 0);
                }},
        Forgery{"leaf_entries_out_of_order", btree::kLeafPage,
                [](uint8_t* p, uint32_t) {
                  std::swap(p[20], p[20 + 12]);
                  p[20] = 0xFF;
                }},
        Forgery{"leaf_as_interior", btree::kLeafPage,
                [](uint8_t* p, uint32_t) {
                  p[4] = btree::kInteriorPage;
                  p[5] = 1;
                }},
        Forgery{"leaf_emptied", btree::kLeafPage, [](uint8_t* p, uint32_t) { set_u16(p + 6, 0); }},
        Forgery{"leaf_wrong_self", btree::kLeafPage,
                [](uint8_t* p, uint32_t) { set_u32(p + 8, get_u32(p + 8) ^ 1); }},
        Forgery{"interior_child_outside_file", btree::kInteriorPage,
                [](uint8_t* p, uint32_t n) { set_u32(p + 12, n); }},
        Forgery{"interior_child_is_header", btree::kInteriorPage,
                [](uint8_t* p, uint32_t) { set_u32(p + 12, 0); }},
        Forgery{"interior_child_is_itself", btree::kInteriorPage,
                [](uint8_t* p, uint32_t) { set_u32(p + 12, get_u32(p + 8)); }},
        Forgery{"interior_count_beyond_page", btree::kInteriorPage,
                [](uint8_t* p, uint32_t) { set_u16(p + 6, 60000); }},
        Forgery{"interior_level_zero", btree::kInteriorPage,
                [](uint8_t* p, uint32_t) { p[5] = 0; }},
        Forgery{"interior_level_too_high", btree::kInteriorPage,
                [](uint8_t* p, uint32_t) { p[5] = static_cast<uint8_t>(p[5] + 1); }},
        Forgery{"interior_as_leaf", btree::kInteriorPage,
                [](uint8_t* p, uint32_t) {
                  p[4] = btree::kLeafPage;
                  p[5] = 0;
                }},
        Forgery{"unknown_type", btree::kLeafPage, [](uint8_t* p, uint32_t) { p[4] = 0x77; }}),
    [](const ::testing::TestParamInfo<Forgery>& i) { return std::string(i.param.name); });

TEST(Damage, CutFileIsDamagedUnlessMarkedForRebuild) {
  // The lengths cover no file, part of the first page, exactly one page, a cut inside the fourth
  // page (1000) and ten whole pages (2560). 800 entries at 19 to a leaf need at least 43 leaves,
  // so even the longest is a real cut.
  for (std::size_t keep : {0u, 10u, 255u, 256u, 1000u, 2560u}) {
    SCOPED_TRACE("first " + std::to_string(keep) + " bytes kept");
    MemStorage fs;
    Model model;
    make_file(fs, &model);
    fs.bytes("X.K01").resize(keep);
    EXPECT_EQ(use_all(fs, model), KeyError::kDamaged);
  }
  // A file written since its last clean close may be short after a crash: it opens, marked,
  // and a rebuild makes it whole.
  MemStorage fs;
  Model model;
  make_file(fs, &model);
  {
    std::unique_ptr<KeyFile> kf;
    ASSERT_TRUE(KeyFile::open(fs, "X.K01", kLayout, &kf).ok());
    ASSERT_TRUE(kf->insert(bytes_of(value_of(1, 8)), 9000).ok());
    // The flush puts the change in the file, and the block then drops kf without a close, which
    // leaves the dirty mark set.
    ASSERT_TRUE(kf->flush().ok());
  }
  fs.bytes("X.K01").resize(3 * kPage);
  std::unique_ptr<KeyFile> kf;
  KeyStatus s = KeyFile::open(fs, "X.K01", kLayout, &kf);
  ASSERT_TRUE(s.ok()) << s.detail;
  EXPECT_TRUE(kf->opened_dirty());
  std::unique_ptr<KeyFile::Builder> b;
  ASSERT_TRUE(kf->start_build(&b).ok());
  // Record 9000 was never added to the model, so the comparison also shows that the build replaced
  // the old contents.
  for (const Entry& e : model) ASSERT_TRUE(b->add(bytes_of(e.first), e.second).ok());
  ASSERT_TRUE(b->finish([](uint32_t) {}).ok());
  expect_same(*kf, model);
}

TEST(Damage, NotAKeyFile) {
  MemStorage fs;
  std::unique_ptr<storage::RandomFile> f;
  ASSERT_TRUE(fs.open("X.K01", storage::OpenMode::kCreate, &f).ok());
  // 4096 bytes is a whole number of 256-byte pages, so the length does not give the file away.
  // Foreign contents count as damage, not as another layout.
  std::vector<uint8_t> junk(4096, 'A');
  ASSERT_TRUE(f->write(0, junk).ok());
  std::unique_ptr<KeyFile> kf;
  EXPECT_EQ(KeyFile::open(fs, "X.K01", kLayout, &kf).code, KeyError::kDamaged);
}

struct LayoutChange {
  const char* name;
  std::function<void(KeyFileLayout&)> change;
};

void PrintTo(const LayoutChange& c, std::ostream* os) { *os << c.name; }

class OtherLayout : public ::testing::TestWithParam<LayoutChange> {};

TEST_P(OtherLayout, IsRefusedAtOpen) {
  MemStorage fs;
  make_file(fs, nullptr);
  // A copy, so that each case differs from the stored layout by its own change only.
  KeyFileLayout other = kLayout;
  GetParam().change(other);
  std::unique_ptr<KeyFile> kf;
  KeyStatus s = KeyFile::open(fs, "X.K01", other, &kf);
  EXPECT_EQ(s.code, KeyError::kLayout) << s.detail;
  EXPECT_EQ(s.path, "X.K01");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, OtherLayout,
    ::testing::Values(
        LayoutChange{"record_length", [](KeyFileLayout& l) { l.record_length += 1; }},
        LayoutChange{"key_count", [](KeyFileLayout& l) { l.key_count = 3; }},
        LayoutChange{"key_number", [](KeyFileLayout& l) { l.key_number = 2; }},
        LayoutChange{"value_length", [](KeyFileLayout& l) { l.value_length = 9; }},
        LayoutChange{"unique", [](KeyFileLayout& l) { l.flags = 0; }},
        LayoutChange{"case", [](KeyFileLayout& l) { l.flags |= KeyFileLayout::kIgnoreCase; }},
        LayoutChange{"blanks", [](KeyFileLayout& l) { l.flags |= KeyFileLayout::kKeyBlanks; }},
        LayoutChange{"component_offset", [](KeyFileLayout& l) { l.components[0].offset = 4; }},
        LayoutChange{"component_type", [](KeyFileLayout& l) { l.components[0].type = 2; }},
        LayoutChange{"two_components",
                     [](KeyFileLayout& l) {
                       l.components = {{1, 0, 4}, {2, 4, 4}};
                     }}),
    [](const ::testing::TestParamInfo<LayoutChange>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tmb::records::testing
