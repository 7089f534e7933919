/*
 * Checks Evaluer and its helpers against a RecordingUi that keeps every message box and the status
 * text. The cases cover values, operator grouping, rounding in integer division, functions and
 * conditions. In every error case shown, a fault opens exactly one Ok box with a French text and
 * the evaluation goes on with what was already read, so the tests check both the returned value
 * and the boxes. Variables live in a Vars table that Definir_Variable fills and Evaluer reads by
 * name.
 */
#include "iso/evaluator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

class EvaluerTest : public ::testing::Test {
 protected:
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : ui.boxes)
      out.push_back(b.text);
    return out;
  }
  // Collects boxes and status for the whole test; tests that count boxes per expression clear it
  // first.
  RecordingUi ui;
  Vars vars;
};

// Binary operators group to the right with no precedence between them: "2*3+1" is 2*(3+1) = 8,
// "8/2/2" is 8/(2/2) = 8, and "2^3*2" is 2^(3*2) = 64. Division by zero gives 0 with no box. "\\"
// and "%" round both operands half to even first, so "5%0.4" divides by 0 and gives 0.
TEST_F(EvaluerTest, ValuesAndBinding) {
  vars.Add("L2", 4);
  vars.Add("Pi2", 6.5);
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1+2*3", 7},
      {"2*3+1", 8},
      {"2*3+4", 14},  // the right operand of "*" is the whole rest
      {"8/2/2", 8},
      {"2*-3", -6},
      {"2^3*2", 64},
      {"-2+5", 3},
      {"+4", 4},
      {"--1", -1},
      {"(1+2)*3", 9},
      {"L2 *3", 12},
      {" L2 * 3 + 1 ", 16},
      {"Pi2", 6.5},
      {"5/0", 0},
      {"0/0", 0},
      {"7\\2", 3},    // operands rounded, then the quotient
      {"7.5\\2", 4},  // 7.5 rounds to 8 (halves to even)
      {"6.5\\2", 3},  // 6.5 rounds to 6
      {"-7\\2", -3},
      {"7%3", 1},
      {"-7%3", -1},
      {"5\\0", 0},
      {"5%0.4", 0},  // 0.4 rounds to 0
      {"(0-2147483648)\\(0-1)", 2147483648.0},
      {"2^10", 1024},
      {"-8^0.5", -2.8284271247461903},  // the sign applies last: not a negative base
      {"4^0.5", 2},
      {"cos(0)", 1},
      {"COS(0)", 1},
      {"abs(0-3)", 3},
      {"int(2.7)", 2},
      {"int(0-2.5)", -3},
      {"atan(1)*4", 4 * std::atan(1.0)},
      {"acos(1)", 0},
      {"ASIN(1)", 2 * std::atan(1.0)},
      {".5+1.", 1.5},
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Evaluer(c.text, vars, ui), c.value, 1e-12) << c.text;
  }
  // front() is read only when the check fails, that is, when a box exists.
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
}

// Each faulty text opens exactly one Ok box and returns the value of what was evaluated before the
// fault. An unknown variable counts 0 ("2+l7" is 2), a missing ")" keeps the inner value ("(1+2"
// is 3), and a function or power with no real value counts 0. Mixed-case "Cos" is unknown while
// "cos" and "COS" work.
TEST_F(EvaluerTest, ErrorsShowOneBoxAndGoOn) {
  struct Case {
    const char* text;
    double value;
    const char* box;
  } cases[] = {
      {"L7", 0, "Variable 'L7' inconnue"},
      {"2+l7", 2, "Variable 'l7' inconnue"},
      {"Cos(0)", 0, "Fonction 'Cos()' inconnue"},
      {"sqrt(4)+1", 1, "Fonction 'sqrt()' inconnue"},
      {"(1+2", 3, "')' attendu"},
      {"cos(0", 1, "')' attendu"},
      {"2)", 2, "')' non valide à la fin de l'expression"},
      {"3$", 3, "'$' non valide à la fin de l'expression"},
      {"acos(2)", 0, "Valeur de 'acos(2)' inconnue"},
      {"1+asin(0-1.5)", 1, "Valeur de 'asin(-1.5)' inconnue"},
      {"1+(0-8)^0.5", 1, "Valeur de '-8^0.5' inconnue"},
      {"10^400", 0, "Valeur de '10^400' inconnue"},
  };
  for (const auto& c : cases) {
    ui.boxes.clear();
    EXPECT_DOUBLE_EQ(Evaluer(c.text, vars, ui), c.value) << c.text;
    ASSERT_EQ(ui.boxes.size(), 1u) << c.text;
    EXPECT_EQ(ui.boxes[0].text, c.box) << c.text;
    EXPECT_EQ(ui.boxes[0].buttons, MessageButtons::Ok);
  }
}

// A whole-number exponent keeps a negative base defined: (0-2)^3 is -8 with no box, while
// (0-8)^0.5 above opens one.
TEST_F(EvaluerTest, NegativeBaseWithWholePowerHasAValue) {
  EXPECT_DOUBLE_EQ(Evaluer("(0-2)^3", vars, ui), -8);
  EXPECT_TRUE(ui.boxes.empty());
}

// A million nested brackets stop at the 256-level bound with 0 and a single box, not one box per
// level. A chain of 100000 "*1" is refused the same way, while 200 levels evaluate normally.
TEST_F(EvaluerTest, DeepNestingIsRefusedWithOneBox) {
  const size_t n = 1000000;
  const std::string brackets = std::string(n, '(') + "1" + std::string(n, ')');
  EXPECT_EQ(Evaluer(brackets, vars, ui), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Expression trop imbriquée (plus de 256 niveaux)");

  ui.boxes.clear();
  std::string chain = "2";
  for (int i = 0; i < 100000; ++i)
    chain += "*1";
  EXPECT_EQ(Evaluer(chain, vars, ui), 0);
  EXPECT_EQ(ui.boxes.size(), 1u);

  // Within the bound nesting is plain arithmetic.
  ui.boxes.clear();
  EXPECT_EQ(Evaluer(std::string(200, '(') + "7" + std::string(200, ')'), vars, ui), 7);
  EXPECT_TRUE(ui.boxes.empty());
}

// An unknown L7 reads as 0 and opens a box. Once Definir_Variable has set it, later assignments
// overwrite the same entry, so Count stays 1 and no further box appears.
TEST_F(EvaluerTest, VariablesFollowAssignments) {
  EXPECT_EQ(Evaluer("L7", vars, ui), 0);
  Definir_Variable(vars, ui, "L7", 3);
  EXPECT_EQ(Evaluer("L7", vars, ui), 3);
  Definir_Variable(vars, ui, "L7", 4);
  EXPECT_EQ(Evaluer("L7*2", vars, ui), 8);
  EXPECT_EQ(vars.Count(), 1u);
  EXPECT_EQ(ui.boxes.size(), 1u);  // only the first, unknown, L7

  // A bad name is reported and set all the same.
  Definir_Variable(vars, ui, "7L", 1);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].text, "'7L' n'est pas un nom de variable valide");
  EXPECT_TRUE(vars.Existe("7L"));
}

// Existe compares names exactly, while Item and Remove ignore case, so "abc" removes the entry
// added as "Abc". Adding "ABC" beside "Abc" leaves the count at 1.
TEST(Vars, ExisteIsExactWhileItemIgnoresCase) {
  Vars vars;
  vars.Add("Abc", 2);
  EXPECT_TRUE(vars.Existe("Abc"));
  EXPECT_FALSE(vars.Existe("abc"));
  ASSERT_NE(vars.Item("ABC"), nullptr);
  EXPECT_EQ(vars.Item("ABC")->Valeur, 2);
  // The collection refuses a second key that differs only in case.
  vars.Add("ABC", 5);
  EXPECT_EQ(vars.Count(), 1u);
  vars.Add("B", 1);
  EXPECT_TRUE(vars.Remove("abc"));
  EXPECT_FALSE(vars.Existe("Abc"));
  EXPECT_TRUE(vars.Existe("B"));
  EXPECT_EQ(vars.Item("b")->Valeur, 1);
  vars.Clear();
  EXPECT_EQ(vars.Count(), 0u);
}

// Evaluer_Condition evaluates both sides and writes "Condition : left op right" with their values
// to the status; for example "L1 = 2+3" shows "5=5". A text with no comparison returns false and
// leaves the status and the boxes untouched.
TEST_F(EvaluerTest, Conditions) {
  vars.Add("L1", 5);
  struct Case {
    const char* text;
    bool result;
    const char* status;
  } cases[] = {
      {"L1>=5", true, "Condition : 5>=5"},         {"L1>5", false, "Condition : 5>5"},
      {"L1<>5", false, "Condition : 5<>5"},        {"L1 = 2+3", true, "Condition : 5=5"},
      {"L1<6", true, "Condition : 5<6"},           {"L1<=4.5", false, "Condition : 5<=4.5"},
      {" L1 > 0.25 ", true, "Condition : 5>0.25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Evaluer_Condition(c.text, vars, ui), c.result) << c.text;
    EXPECT_EQ(ui.status, c.status) << c.text;
  }
  ui.status.clear();
  EXPECT_FALSE(Evaluer_Condition("L1", vars, ui));
  EXPECT_EQ(ui.status, "");  // nothing compared, nothing shown
  EXPECT_TRUE(ui.boxes.empty());
}

// The argument's own "%1" is not replaced again, because the placeholder is replaced once.
TEST(ErreurEval, ReplacesThePlaceholderOnce) {
  RecordingUi ui;
  Erreur_Eval(ui, "Variable '%1' inconnue", "%1x");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Variable '%1x' inconnue");
}

}  // namespace
}  // namespace tarvelo
