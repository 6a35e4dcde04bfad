// The room the key page cache takes its pages from: every page taken is whole, writable and
// its own until given back, through slabs of every size up to whole huge pages and back.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "platform/records/btree_cache.h"

namespace tmb::records::btree {
namespace {

struct PoolCase {
  uint32_t page_size;
  uint32_t pages;  // taken at once: enough to go through several slabs
  std::optional<bool> slabs;
};

class Pool : public ::testing::TestWithParam<PoolCase> {};

void fill(uint8_t* p, uint32_t size, uint32_t mark) {
  for (uint32_t i = 0; i < size; i += 4) std::memcpy(p + i, &mark, 4);
}

bool holds(const uint8_t* p, uint32_t size, uint32_t mark) {
  for (uint32_t i = 0; i < size; i += 4) {
    if (std::memcmp(p + i, &mark, 4) != 0) return false;
  }
  return true;
}

TEST_P(Pool, PagesAreWholeAndTheirOwn) {
  const PoolCase& c = GetParam();
  PagePool pool(c.page_size, c.slabs);
  std::vector<uint8_t*> held;
  for (uint32_t i = 0; i < c.pages; ++i) {
    held.push_back(pool.take());
    fill(held.back(), c.page_size, i);
  }
  // Every other page back, and as many taken again: those are the pages given back or new.
  for (uint32_t i = 0; i < c.pages; i += 2) pool.give_back(held[i]);
  for (uint32_t i = 0; i < c.pages; i += 2) {
    held[i] = pool.take();
    fill(held[i], c.page_size, c.pages + i);
  }
  std::set<uint8_t*> distinct(held.begin(), held.end());
  EXPECT_EQ(distinct.size(), held.size());
  for (uint32_t i = 0; i < c.pages; ++i) {
    ASSERT_TRUE(holds(held[i], c.page_size, i % 2 == 0 ? c.pages + i : i)) << "page " << i;
  }
  for (uint8_t* p : held) pool.give_back(p);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Pool,
                         ::testing::Values(PoolCase{256, 20000, true}, PoolCase{4096, 1500, true},
                                           PoolCase{65536, 80, true}, PoolCase{4096, 300, false},
                                           PoolCase{4096, 3, true}),
                         [](const ::testing::TestParamInfo<PoolCase>& i) {
                           return "page" + std::to_string(i.param.page_size) + "_pages" +
                                  std::to_string(i.param.pages) +
                                  (i.param.slabs.value_or(true) ? "_slabs" : "_one_by_one");
                         });

}  // namespace
}  // namespace tmb::records::btree
