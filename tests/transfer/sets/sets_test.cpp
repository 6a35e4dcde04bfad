// The list of master sets and the form that adds one, on the directory of sets in the start
// directory of a scratch tree: what a set name may be, what is stored, the order of the rows
// and the keys of the list.
#include <string>
#include <vector>

#include "tests/transfer/support.h"

namespace tmb::transfer {
namespace {

// The list as the start-up opens it: the directory just opened, then pick mode.
void pick_set(Tmbxfer& program) {
  program.PRE_OPEN();
  program.ACTION = shared::action::kPick;
  program.SEL_FILE();
}

class Sets : public TransferTest {
 protected:
  End pick() {
    return run([this] { pick_set(program); });
  }
};

// Each typed name into an empty directory; an accepted one is added with the description
// "A SET" and picked, a refused one is left with Ctrl-Esc.
TEST_F(Sets, WhatASetNameMayBe) {
  struct Case {
    std::string typed;
    const char* stored;   // nullptr: refused
    const char* message;  // the message line after the refusal
  };
  const Case cases[] = {
      {"abc", "ABC", nullptr},
      {"Ab1x9", "AB1X9", nullptr},
      {"   ab", "AB", nullptr},
      {"", "", nullptr},
      {"ab.c", "AB.C", nullptr},
      {"a b", nullptr, "Record will be Added"},
      {"ab  c", nullptr, "Record will be Added"},
      {"a/b", nullptr, "INVALID FILE NAME"},
      {"a\\b", nullptr, "INVALID FILE NAME"},
      {"..\\ab", nullptr, "INVALID FILE NAME"},
      {"a:", nullptr, "INVALID FILE NAME"},
      {"b:x", nullptr, "INVALID FILE NAME"},
      {"/", nullptr, "INVALID FILE NAME"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    for (const auto& f : tree.files("start")) fs::remove(tree.path("start/" + f));
    TransferTerminal t;
    shared::ProgramSession s(t);
    Tmbxfer fresh;
    t.type(c.typed).press("Enter");
    if (c.stored != nullptr) t.type("a set").press({"Enter", "Enter"});
    if (c.stored == nullptr) t.press("C-Esc");
    ASSERT_EQ(run_on(t, [&] { pick_set(fresh); }), End::kReturned) << t.keys_read();
    if (c.stored != nullptr) {
      EXPECT_EQ(t.beeps(), 0);
      EXPECT_EQ(fresh.ACTION, shared::action::kNone) << "picked";
      EXPECT_EQ(set_records(tree), std::vector<std::string>{set_record(c.stored, "A SET")});
      EXPECT_EQ(fresh.PRO.D_NAME, std::string(c.stored) + "_D.DAT");
      const auto list = set_rows(t.shots().back());
      ASSERT_TRUE(list.has_value());
      EXPECT_EQ(list->rows, std::vector<std::string>{"A SET"});
      EXPECT_EQ(list->bar, 1);
    } else {
      EXPECT_EQ(t.beeps(), 1);
      EXPECT_EQ(fresh.ACTION, shared::action::kPick) << "nothing picked";
      const auto form = set_form(t.shots().back());
      ASSERT_TRUE(form.has_value()) << "still in the form";
      EXPECT_EQ(form->message, c.message);
      EXPECT_TRUE(set_records(tree).empty());
    }
    EXPECT_EQ(tree.files("start"), kDirectoryFiles) << "adding a set creates none of its files";
  }
}

TEST_F(Sets, ANameTheDirectoryHoldsIsRefusedWhateverItsCase) {
  struct Case {
    std::string existing;
    std::string typed;
  };
  const Case cases[] = {{"ABC", "abc"}, {"ABC", "ABC"}, {"", ""}, {"X1", "  x1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    write_sets(tree, {{c.existing, "FIRST"}});
    TransferTerminal t;
    shared::ProgramSession s(t);
    Tmbxfer fresh;
    t.press("Ins").type(c.typed).press("Enter");
    t.press({"C-Esc", "C-Esc"});  // the form, then the list
    ASSERT_EQ(run_on(t, [&] { pick_set(fresh); }), End::kReturned) << t.keys_read();
    EXPECT_EQ(t.beeps(), 1);
    const auto form = set_form(t.shots()[t.shots().size() - 2]);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->message, "FILENAME ALREADY EXISTS");
    EXPECT_EQ(set_records(tree), std::vector<std::string>{set_record(c.existing, "FIRST")});
    for (const auto& f : tree.files("start")) fs::remove(tree.path("start/" + f));
  }
}

// After one add the form offers the same name again; confirming it is refused, also in the
// completion pass of Ctrl-Enter.
TEST_F(Sets, TheNameStaysForTheNextAdd) {
  term.type("abc").press("Enter").type("one").press("Enter");  // added, the list shows it
  term.press({"Ins", "Enter", "C-Enter", "Esc", "C-Esc"});
  ASSERT_EQ(pick(), End::kReturned) << keys();
  const auto& shots = term.shots();
  ASSERT_EQ(shots.size(), 13u) << keys();  // a screen at each key
  const auto offered = set_form(shots[9]);
  ASSERT_TRUE(offered.has_value());
  EXPECT_EQ(offered->name, "ABC");
  EXPECT_EQ(offered->desc, "") << "the description starts blank";
  for (std::size_t i : {10u, 11u}) {
    const auto refused = set_form(shots[i]);
    ASSERT_TRUE(refused.has_value()) << i;
    EXPECT_EQ(refused->message, "FILENAME ALREADY EXISTS") << i;
  }
  EXPECT_EQ(term.beeps(), 2);
  const auto list = set_rows(shots[12]);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->rows, std::vector<std::string>{"ONE"});
  EXPECT_FALSE(set_form(shots[12]).has_value());
  EXPECT_EQ(set_records(tree), std::vector<std::string>{set_record("ABC", "ONE")});
  EXPECT_EQ(program.ACTION, shared::action::kPick);
}

TEST_F(Sets, TheDescriptionMustBeGiven) {
  term.type("x").press({"Enter", "Enter"});
  term.type("   ").press("Enter");
  term.type("d").press({"Enter", "Enter"});
  ASSERT_EQ(pick(), End::kReturned) << keys();
  EXPECT_EQ(term.beeps(), 2);
  EXPECT_EQ(set_records(tree), std::vector<std::string>{set_record("X", "D")});
  EXPECT_EQ(program.ACTION, shared::action::kNone);
}

// Rows follow the grave-file names: "AB_D.DAT" sorts above "A_D.DAT".
TEST_F(Sets, RowsStandInTheOrderOfTheSetNames) {
  write_sets(tree, {{"A", "FIRST BY DESCRIPTION"}, {"B", "SAME"}, {"AB", "ZZZ"}, {"C", "SAME"}});
  term.press("C-Esc");
  ASSERT_EQ(pick(), End::kReturned) << keys();
  const auto list = set_rows(last_shot());
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->rows, (std::vector<std::string>{"ZZZ", "FIRST BY DESCRIPTION", "SAME", "SAME"}));
  EXPECT_EQ(list->bar, 1);
}

TEST_F(Sets, ElevenSetsScrollByOneRow) {
  write_sets(tree, {{"S01", "SET 01"},
                    {"S02", "SET 02"},
                    {"S03", "SET 03"},
                    {"S04", "SET 04"},
                    {"S05", "SET 05"},
                    {"S06", "SET 06"},
                    {"S07", "SET 07"},
                    {"S08", "SET 08"},
                    {"S09", "SET 09"},
                    {"S10", "SET 10"},
                    {"S11", "SET 11"}});
  for (int i = 0; i < 10; ++i) term.press("Down");
  term.press("Enter");
  ASSERT_EQ(pick(), End::kReturned) << keys();
  const auto& shots = term.shots();
  const auto first = set_rows(shots[0]);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->rows.size(), 10u);
  EXPECT_EQ(first->rows.front(), "SET 01");
  EXPECT_EQ(first->rows.back(), "SET 10");
  const auto tenth = set_rows(shots[9]);
  ASSERT_TRUE(tenth.has_value());
  EXPECT_EQ(tenth->bar, 10);
  EXPECT_EQ(tenth->rows.front(), "SET 01");
  const auto scrolled = set_rows(shots[10]);
  ASSERT_TRUE(scrolled.has_value());
  ASSERT_EQ(scrolled->rows.size(), 10u);
  EXPECT_EQ(scrolled->rows.front(), "SET 02");
  EXPECT_EQ(scrolled->rows.back(), "SET 11");
  EXPECT_EQ(scrolled->bar, 10);
  EXPECT_EQ(program.ACTION, shared::action::kNone);
  EXPECT_EQ(program.PRO.D_NAME, "S11_D.DAT");
  EXPECT_EQ(program.PRO.DESC, "SET 11");
}

// Neither Del nor Ctrl-Enter picks, and no form opens: Ctrl-Enter only reads the row's set.
TEST_F(Sets, DelDoesNothingAndCtrlEnterDoesNotPick) {
  write_sets(tree, {{"A", "SET A"}, {"B", "SET B"}});
  term.press({"Del", "Down", "C-Enter", "Esc"});
  ASSERT_EQ(pick(), End::kReturned) << keys();
  for (const auto& shot : term.shots()) EXPECT_FALSE(set_form(shot).has_value()) << "a form opened";
  EXPECT_EQ(program.ACTION, shared::action::kPick) << "nothing picked";
  EXPECT_EQ(program.PRO.D_NAME, "B_D.DAT") << "Ctrl-Enter read the row's set";
  EXPECT_EQ(set_records(tree),
            (std::vector<std::string>{set_record("A", "SET A"), set_record("B", "SET B")}));
  EXPECT_EQ(term.beeps(), 0);
}

TEST_F(Sets, OutsidePickModeEnterOpensNoForm) {
  write_sets(tree, {{"A", "SET A"}});
  term.press({"Enter", "Esc"});
  ASSERT_EQ(run([this] {
              program.PRE_OPEN();
              program.ACTION = shared::action::kNone;
              program.SEL_FILE();
            }),
            End::kReturned)
      << keys();
  for (const auto& shot : term.shots()) EXPECT_FALSE(set_form(shot).has_value()) << "a form opened";
  EXPECT_EQ(program.ACTION, shared::action::kNone);
}

// Leaving the form opened by Ins goes back to the same page; Enter then picks.
TEST_F(Sets, InsLeftWithoutAddingKeepsThePage) {
  write_sets(tree, {{"A", "SET A"}, {"B", "SET B"}});
  for (const char* leave : {"Esc", "C-Esc"}) {
    SCOPED_TRACE(leave);
    TransferTerminal t;
    shared::ProgramSession s(t);
    Tmbxfer fresh;
    t.press({"Down", "Ins", leave, "Enter"});
    ASSERT_EQ(run_on(t, [&] { pick_set(fresh); }), End::kReturned) << t.keys_read();
    const auto back = set_rows(t.shots().back());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->rows, (std::vector<std::string>{"SET A", "SET B"}));
    EXPECT_EQ(back->bar, 2);
    EXPECT_FALSE(set_form(t.shots().back()).has_value());
    EXPECT_EQ(fresh.ACTION, shared::action::kNone);
    EXPECT_EQ(fresh.PRO.D_NAME, "B_D.DAT");
    EXPECT_EQ(set_records(tree).size(), 2u);
  }
}

}  // namespace
}  // namespace tmb::transfer
