#include "iso/evaluator.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/text.hpp"
#include "motion/geometry.hpp"
#include "ports/ui_port.hpp"

namespace tarvelo {

namespace {

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool isName(std::string_view name) {
  if (name.empty() || !isLetter(name[0])) return false;
  for (char c : name) {
    if (!isLetter(c) && !isDigit(c)) return false;
  }
  return true;
}

constexpr int32_t kUnknownValue = 20110;

// One pass of the recursive-descent reader over a text without blanks.
class Reader {
 public:
  Reader(std::string text, const Vars& vars, UiPort& ui, const TextTable& texts)
      : s_(std::move(text)), vars_(vars), ui_(ui), texts_(texts) {}

  double run() {
    double result = expression();
    if (aborted_) return 0;
    if (i_ < s_.size()) {
      error(20111, s_.substr(i_));
    }
    if (!std::isfinite(result)) {
      error(kUnknownValue, s_);
      result = 0;
    }
    return result;
  }

 private:
  char cur() const { return i_ < s_.size() ? s_[i_] : '\0'; }

  // One box per expression: a line of a million faulty parts ("a+a+a...") would otherwise
  // ask for a million clicks. Evaluation goes on with 0 for every faulty part.
  void error(int32_t text, std::string_view argument) {
    if (reported_) return;
    reported_ = true;
    Erreur_Eval(ui_, texts_.Msg(text), argument);
  }

  // Depth is counted on the expression level, which every bracket and every right-hand
  // operand of "*", "/", "\", "%", "^" enters.
  struct Depth {
    explicit Depth(Reader& r) : reader(r) { ++reader.depth_; }
    ~Depth() { --reader.depth_; }
    Reader& reader;
  };

  double expression() {
    Depth guard(*this);
    if (depth_ > kMaxExpressionDepth) {
      aborted_ = true;
      error(20112, std::to_string(kMaxExpressionDepth));
      return 0;
    }
    // A leading sign starts the sum at 0.
    double result = (cur() == '+' || cur() == '-') ? 0 : term();
    while (!aborted_ && (cur() == '+' || cur() == '-')) {
      const char op = cur();
      ++i_;
      const double t = term();
      result = op == '+' ? result + t : result - t;
    }
    return result;
  }

  static bool isTermOperator(char c) {
    return c == '*' || c == '/' || c == '\\' || c == '%' || c == '^';
  }

  double term() {
    double value = factor();
    while (!aborted_ && isTermOperator(cur())) {
      const char op = cur();
      ++i_;
      value = apply(op, value, expression());
    }
    return value;
  }

  double apply(char op, double a, double b) {
    switch (op) {
      case '*':
        return a * b;
      case '/':
        return b == 0 ? 0 : a / b;
      case '\\':
      case '%': {
        // 64-bit so that the lowest 32-bit value divided by -1 stays defined.
        const int64_t x = roundToInt32(a);
        const int64_t y = roundToInt32(b);
        if (y == 0) return 0;
        return static_cast<double>(op == '\\' ? x / y : x % y);
      }
      default: {
        if (a < 0 && b != std::trunc(b)) {
          error(kUnknownValue, numberText(a) + "^" + numberText(b));
          return 0;
        }
        return std::pow(a, b);
      }
    }
  }

  void expect(char c) {
    if (cur() == c) {
      ++i_;
    } else {
      error(20113, std::string(1, c));
    }
  }

  double factor() {
    if (aborted_) return 0;
    const char c = cur();
    if (c == '(') {
      ++i_;
      const double v = expression();
      if (!aborted_) expect(')');
      return v;
    }
    if (isDigit(c) || (c == '.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]))) {
      const size_t start = i_;
      while (isDigit(cur()))
        ++i_;
      if (cur() == '.') {
        ++i_;
        while (isDigit(cur()))
          ++i_;
      }
      return readNumber(std::string_view(s_).substr(start, i_ - start));
    }
    if (isLetter(c)) {
      const size_t start = i_;
      while (isLetter(cur()) || isDigit(cur()))
        ++i_;
      const std::string name = s_.substr(start, i_ - start);
      if (cur() == '(') {
        ++i_;
        const double arg = expression();
        if (aborted_) return 0;
        expect(')');
        return function(name, arg);
      }
      if (vars_.Existe(name)) return vars_.Item(name)->Valeur;
      error(20114, name);
      return 0;
    }
    return 0;
  }

  double function(const std::string& name, double x) {
    // Written all in lower case or all in upper case.
    const std::string lower = folded(name);
    if (name != lower && name != upper(lower)) {
      error(20115, name);
      return 0;
    }
    if (lower == "cos") return std::cos(x);
    if (lower == "sin") return std::sin(x);
    if (lower == "tan") return std::tan(x);
    if (lower == "abs") return std::fabs(x);
    if (lower == "atan") return std::atan(x);
    if (lower == "int") return std::floor(x);
    if (lower == "acos" || lower == "asin") {
      if (!(x >= -1 && x <= 1)) {
        error(kUnknownValue, name + "(" + numberText(x) + ")");
        return 0;
      }
      return lower == "acos" ? ArcCos(x) : ArcSin(x);
    }
    error(20115, name);
    return 0;
  }

  static std::string upper(std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  }

  std::string s_;
  size_t i_ = 0;
  int depth_ = 0;
  bool aborted_ = false;
  bool reported_ = false;
  const Vars& vars_;
  UiPort& ui_;
  const TextTable& texts_;
};

}  // namespace

Vars::Var& Vars::Add(std::string_view nom, double valeur) {
  const std::string key = folded(nom);
  if (auto it = folded_.find(key); it != folded_.end()) return elements_[it->second];
  elements_.push_back({std::string(nom), valeur});
  exact_.emplace(std::string(nom), elements_.size() - 1);
  folded_.emplace(key, elements_.size() - 1);
  return elements_.back();
}

Vars::Var* Vars::Item(std::string_view key) {
  auto it = folded_.find(folded(key));
  return it == folded_.end() ? nullptr : &elements_[it->second];
}

const Vars::Var* Vars::Item(std::string_view key) const {
  auto it = folded_.find(folded(key));
  return it == folded_.end() ? nullptr : &elements_[it->second];
}

bool Vars::Existe(std::string_view nom) const {
  return exact_.find(std::string(nom)) != exact_.end();
}

void Vars::Clear() {
  elements_.clear();
  exact_.clear();
  folded_.clear();
}

bool Vars::Remove(std::string_view key) {
  auto it = folded_.find(folded(key));
  if (it == folded_.end()) return false;
  elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(it->second));
  reindex();
  return true;
}

void Vars::reindex() {
  exact_.clear();
  folded_.clear();
  for (size_t i = 0; i < elements_.size(); ++i) {
    exact_.emplace(elements_[i].Nom, i);
    folded_.emplace(folded(elements_[i].Nom), i);
  }
}

void Erreur_Eval(UiPort& ui, std::string_view message, std::string_view argument) {
  ui.messageBox(fillPlaceholders(message, {argument}), "", MessageButtons::Ok, MessageIcon::None);
}

double Evaluer(std::string_view text, const Vars& vars, UiPort& ui, const TextTable& texts) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t') compact.push_back(c);
  }
  return Reader(std::move(compact), vars, ui, texts).run();
}

void Definir_Variable(Vars& vars, UiPort& ui, std::string_view name, double value,
                      const TextTable& texts) {
  if (!isName(name)) Erreur_Eval(ui, texts.Msg(20116), name);
  if (vars.Existe(name)) {
    vars.Item(name)->Valeur = value;
  } else {
    vars.Add(name, value).Valeur = value;
  }
}

bool Evaluer_Condition(std::string_view text, const Vars& vars, UiPort& ui,
                       const TextTable& texts) {
  static constexpr std::string_view kOperators[] = {"<>", "<=", ">=", "=", "<", ">"};
  for (std::string_view op : kOperators) {
    const auto at = text.find(op);
    if (at == std::string_view::npos) continue;
    const double left = Evaluer(trim(text.substr(0, at)), vars, ui);
    const double right = Evaluer(trim(text.substr(at + op.size())), vars, ui);
    bool result = false;
    if (op == "=") result = left == right;
    if (op == "<") result = left < right;
    if (op == ">") result = left > right;
    if (op == "<=") result = left <= right;
    if (op == ">=") result = left >= right;
    if (op == "<>") result = left != right;
    ui.showStatus(texts.Msg(1524, {numberText(left) + std::string(op) + numberText(right)}), 1);
    return result;
  }
  return false;
}

}  // namespace tarvelo
