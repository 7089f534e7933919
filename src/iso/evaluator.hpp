#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text_table.hpp"

namespace tarvelo {

class UiPort;

// The named variables of the expressions, in the order they were added. Existe compares
// names exactly; Item finds a key whatever its letter case, as a keyed collection does.
class Vars {
 public:
  struct Var {
    std::string Nom;
    double Valeur = 0;
  };

  // A key already held (ignoring case) is not added twice: the element holding it is
  // returned unchanged.
  Var& Add(std::string_view nom, double valeur);
  Var* Item(std::string_view key);
  const Var* Item(std::string_view key) const;
  bool Existe(std::string_view nom) const;
  void Clear();
  size_t Count() const { return elements_.size(); }
  bool Remove(std::string_view key);

  auto begin() const { return elements_.begin(); }
  auto end() const { return elements_.end(); }

 private:
  void reindex();

  std::vector<Var> elements_;
  std::unordered_map<std::string, size_t> exact_;
  std::unordered_map<std::string, size_t> folded_;
};

// Deepest nesting of brackets and right-hand operands an expression may have; deeper
// text is refused with one error box instead of exhausting the stack.
inline constexpr int kMaxExpressionDepth = 256;

// The value of an expression. Binding is this reader's own: "*", "/", "\", "%" and "^"
// take the whole expression on their right, so 2*3+4 is 14 and 8/2/2 is 8. The first error
// is shown in a box (Erreur_Eval) and evaluation goes on with 0 for every faulty part.
double Evaluer(std::string_view text, const Vars& vars, UiPort& ui,
               const TextTable& texts = defaultTexts());

// Sets or creates a variable; a name that is not a letter followed by letters and digits
// is reported, and set all the same.
void Definir_Variable(Vars& vars, UiPort& ui, std::string_view name, double value,
                      const TextTable& texts = defaultTexts());

// "left op right" with op the first of <>, <=, >=, =, <, > found in the text; false when
// there is none. The evaluated comparison is shown in the status panel.
bool Evaluer_Condition(std::string_view text, const Vars& vars, UiPort& ui,
                       const TextTable& texts = defaultTexts());

// The evaluator's error box: the message with its "%1" replaced (once) by the argument.
void Erreur_Eval(UiPort& ui, std::string_view message, std::string_view argument);

}  // namespace tarvelo
