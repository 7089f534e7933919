#include "base/text_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

// The %1..%9 a text holds, each as often as it stands there.
std::multiset<char> placeholders(std::string_view text) {
  std::multiset<char> out;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') out.insert(text[i + 1]);
  }
  return out;
}

// A translation that drops or adds a value would show the wrong number or a bare "%2".
TEST(TextTable, EveryNumberHasOneFrenchAndOneEnglishWordingOfTheSameValues) {
  const TextTable french = LoadTextTable(kLanguageFrench);
  const TextTable english = LoadTextTable(kLanguageEnglish);
  ASSERT_EQ(french.entries.size(), english.entries.size());
  std::set<int32_t> seen;
  for (size_t i = 0; i < french.entries.size(); ++i) {
    const TextEntry& f = french.entries[i];
    const TextEntry& e = english.entries[i];
    EXPECT_TRUE(seen.insert(f.id).second) << f.id << " has two entries";
    ASSERT_EQ(e.id, f.id);
    EXPECT_FALSE(f.text.empty()) << f.id;
    EXPECT_FALSE(e.text.empty()) << f.id;
    EXPECT_EQ(placeholders(f.text), placeholders(e.text)) << f.id << ": " << e.text;
  }
}

TEST(FillPlaceholders, EachNumberTakesItsArgumentAndNothingIsReplacedTwice) {
  struct Case {
    const char* text;
    const char* first;
    const char* second;
    const char* filled;
  } cases[] = {
      {"Ligne :%1", "4", "", "Ligne :4"},
      {"Impossible d'écrire %1 dans %2", "Outil3", "a.dat",
       "Impossible d'écrire Outil3 dans a.dat"},
      {"%2 before %1", "a", "b", "b before a"},
      {"%1=%1", "x", "", "x=x"},
      {"Variable '%1' inconnue", "%1%2", "y", "Variable '%1%2' inconnue"},
      {"%3 has no argument", "a", "b", "%3 has no argument"},
      {"100% sure, %0, %a and 50%", "a", "b", "100% sure, %0, %a and 50%"},
      {"Fin :%1", "", "", "Fin :"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fillPlaceholders(c.text, {c.first, c.second}), c.filled) << c.text;
}

}  // namespace
}  // namespace tarvelo
