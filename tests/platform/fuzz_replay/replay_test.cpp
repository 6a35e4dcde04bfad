// Every saved fuzz input, the seeds and those that once found a fault, run again through the
// fuzz target's entry: none may crash, read out of bounds or walk without end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/damaged_files.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs() {
  std::vector<fs::path> out;
  for (const char* dir : {"fuzz/corpus", "fuzz/regressions"}) {
    const fs::path d = fs::path(TMB_SOURCE_DIR) / dir;
    if (!fs::is_directory(d)) continue;
    for (const auto& e : fs::directory_iterator(d)) {
      if (e.is_regular_file() && e.path().filename().string()[0] != '.') out.push_back(e.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Replay : public ::testing::TestWithParam<fs::path> {};

TEST_P(Replay, ReadsWithoutFault) {
  const std::vector<uint8_t> bytes = read_all(GetParam());
  SCOPED_TRACE(GetParam().string());
  EXPECT_EQ(tmb::fuzz::read_damaged_files(bytes.data(), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(SavedInputs, Replay, ::testing::ValuesIn(inputs()),
                         [](const ::testing::TestParamInfo<fs::path>& p) {
                           std::string name = p.param.parent_path().filename().string() + "_" +
                                              p.param.filename().string();
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

// The corpus must be there: an empty replay would pass without testing anything.
TEST(ReplayCorpus, IsPresent) {
  EXPECT_GE(inputs().size(), 10u) << "no saved fuzz inputs under fuzz/";
}

}  // namespace
