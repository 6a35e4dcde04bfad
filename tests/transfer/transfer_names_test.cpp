// The marked names of the remarks as the run enters them into REMDEX: last word first, the
// code of the last word, the record number of the grave's master record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/transfer/transfer_support.h"

namespace tmb::transfer {
namespace {

struct Expected {
  std::string name;  // RMX:NAME without its trailing blanks
  std::string soundex;
};

struct NamesCase {
  const char* what;
  std::string remarks;  // the memo's 350 characters, lines one after another
  std::vector<Expected> entries;
};

std::string line(std::string text) {
  text.resize(70, ' ');
  return text;
}

const std::vector<NamesCase>& cases() {
  static const std::vector<NamesCase> all = {
      {"two names",
       "*JOHN HENRY SMITH* and *MARY*",
       {{"SMITH, JOHN HENRY", "S5300"}, {"MARY,", "M6000"}}},
      {"nothing between two stars", "** then *ANN*", {{"ANN,", "A5000"}}},
      {"only blanks between two stars", "*   * then *ANN*", {{"ANN,", "A5000"}}},
      {"a lone star", "born * here", {}},
      {"a star without a partner after a name", "*ANN* and *BOB", {{"ANN,", "A5000"}}},
      {"leading blanks", "*   JOHN SMITH*", {{"SMITH, JOHN", "S5300"}}},
      {"two blanks among the given names",
       "*JOHN  HENRY SMITH*",
       {{"SMITH, JOHN  HENRY", "S5300"}}},
      // The first 32 characters count, taken before the leading blanks go: "  ABCDEFGHIJ
      // KLMNOPQRSTUVWXYZ AB".
      {"more than 32 characters",
       "*  ABCDEFGHIJ KLMNOPQRSTUVWXYZ ABCDEFGHIJ*",
       {{"AB, ABCDEFGHIJ KLMNOPQRSTUVWXYZ", "A1000"}}},
      // Over a line's end the name holds the blanks that pad the line.
      {"a name over a line's end",
       line(std::string(60, 'x') + " *JOHN") + "HENRY SMITH* buried",
       {{"SMITH, JOHN    HENRY", "S5300"}}},
      {"letters as typed, the code in capitals", "*mary lee*", {{"lee, mary", "L0000"}}},
  };
  return all;
}

std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

TEST_F(TransferTest, MarkedNamesEnterTheNameIndex) {
  const auto& all = cases();
  for (std::size_t i = 0; i < all.size(); ++i) {
    add_grave(program, "1   ", static_cast<int32_t>(i) + 1, "G", "", all[i].remarks);
  }
  ASSERT_EQ(transfer(false), End::kReturned) << keys_read();
  std::vector<NameEntry> want;
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (const Expected& e : all[i].entries) {
      want.push_back({padded(e.name, 37), e.soundex, static_cast<int32_t>(i) + 1});
    }
  }
  const std::vector<NameEntry> got = name_entries(program);
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::vector<NameEntry> w, g;
    for (const auto& e : want) {
      if (e.rec_num == static_cast<int32_t>(i) + 1) w.push_back(e);
    }
    for (const auto& e : got) {
      if (e.rec_num == static_cast<int32_t>(i) + 1) g.push_back(e);
    }
    EXPECT_EQ(g, w) << all[i].what << ": '" << all[i].remarks << "'";
  }
  EXPECT_EQ(got.size(), want.size());
  // The master remarks are the whole memo.
  ASSERT_EQ(records::GET(program.CEMTDATA, 9), 0);
  EXPECT_EQ(program.CMT.REMARKS.str(), all[8].remarks);
}

}  // namespace
}  // namespace tmb::transfer
