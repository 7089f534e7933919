#include "iso/dialect.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace tarvelo {

namespace {

DialectProfile makeProfile(Dialect dialect) {
  DialectProfile p;
  p.dialect = dialect;
  switch (dialect) {
    case Dialect::Num:
      p.relativeArcCentres = false;
      p.semicolonComments = false;
      p.hashVariables = false;
      p.oWordControl = false;
      p.programNumbers = false;
      p.siemensSyntax = false;
      p.inchCodesG20 = false;
      break;
    case Dialect::Iso:
      // Fanuc prints ";" as its end of block: nothing after it is meant to be read, so it
      // may as well be a comment (Haas and CAM posts for both write such lines).
      p.semicolonComments = true;
      p.oWordControl = false;
      p.programNumbers = true;
      break;
    case Dialect::Rs274:
      p.semicolonComments = true;
      p.oWordControl = true;
      p.programNumbers = false;
      break;
    case Dialect::Siemens:
      p.semicolonComments = true;
      p.hashVariables = false;
      p.programNumbers = false;
      p.siemensSyntax = true;
      p.inchCodesG20 = false;
      break;
  }
  return p;
}

const std::array<DialectProfile, 4> kProfiles = {
    makeProfile(Dialect::Num), makeProfile(Dialect::Iso), makeProfile(Dialect::Rs274),
    makeProfile(Dialect::Siemens)};

constexpr std::array<std::string_view, 4> kNames = {"num", "iso", "rs274", "siemens"};

}  // namespace

const DialectProfile& dialectProfile(Dialect dialect) {
  const auto i = static_cast<size_t>(dialect);
  return kProfiles[i < kProfiles.size() ? i : 1];
}

std::string_view dialectName(Dialect dialect) {
  const auto i = static_cast<size_t>(dialect);
  return i < kNames.size() ? kNames[i] : std::string_view("iso");
}

std::optional<Dialect> dialectFromName(std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < kNames.size(); ++i) {
    const std::string_view known = kNames[i];
    if (known.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < known.size() && same; ++k)
      same = lower(name[k]) == known[k];
    if (same) return static_cast<Dialect>(i);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// The dialect of a program from its text.
//
// One pass over the lines notes the first line of each sign, then the signs decide in this
// order (the first that holds wins; its evidence is the first line of its sign):
//  1. Siemens: a word no other dialect writes - CYCLE81(..) and the other cycles, MSG(..),
//     SETMS(..), DEF REAL/INT.., R1=.., X=.. (an address given by "="), =AC(..)/=IC(..),
//     T="..", TRANS/ATRANS/ROT/AROT/SUPA/TRAFOOF/FNORM/GOTOF/GOTOB/MCALL/PROC.., a "%_N_"
//     header. G500, G700/G710, M17 and RET decide only with ";" comments beside them.
//  2. RS274NGC: O-word control (o100 sub, o<name> call, o1 if ...) or #<named> parameters.
//  3. NUM: G77, G79, L variables assigned (L1=..).
//  4. NUM or one of the ISO family (Iso, RS274NGC): the ISO family when the text shows
//     O program numbers, M98/M99, G65 or Fanuc's macro control (GOTO n, IF [..], WHILE
//     [..] DOm), G20/G21, or an RS274NGC word (below); else when its arcs read with I J K
//     from the start (the centre at the same distance from the start and the end) and not
//     absolute; NUM when they read absolute and not from the start, then when G70/G71 set
//     the units (a NUM program header "%12" too); the ISO family again for ";" comments
//     or a program in lower case; NUM with nothing to tell otherwise (so plain programs
//     such as "%", T1 M6, G0/G1 moves stay with the NUM interpreters).
//  5. In the ISO family: Iso for program numbers, M98/M99, G65 and Fanuc's macros (Fanuc
//     and Haas); RS274NGC for G90.1/G91.1, (MSG,..)/(DEBUG,..)/(PRINT,..)/(LOG..), G64 P..,
//     a program in lower case (Fanuc reads upper case only), a comment naming LinuxCNC,
//     EMC2, Mach3, Mach4, Grbl or gcmc, then for ";" comments (Mach3, Grbl, Estlcam);
//     Iso for G20/G21 or relative arcs alone (plain CAM output runs the same in both).
// A ";" with nothing after it is Fanuc's printed end of block, not a comment. Comments in
// parentheses are not read for words, except a "(" right after the name of a Siemens call
// (CYCLE81(, POCKET3(, MSG(, SETMS(, AC(, IC().

namespace {

bool isDigitChar(char c) {
  return c >= '0' && c <= '9';
}
bool isUpperChar(char c) {
  return c >= 'A' && c <= 'Z';
}
bool isLowerChar(char c) {
  return c >= 'a' && c <= 'z';
}
bool isNameChar(char c) {
  return isUpperChar(c) || isDigitChar(c) || c == '_';
}
char upperChar(char c) {
  return isLowerChar(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view trimText(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
    t.remove_suffix(1);
  return t;
}

bool startsWithUpper(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (upperChar(text[i]) != prefix[i]) return false;
  return true;
}

// The names Siemens calls with arguments in parentheses, where ISO would see a comment.
bool isSiemensCall(std::string_view id) {
  for (const std::string_view prefix : {"CYCLE", "POCKET", "SLOT", "HOLES"})
    if (id.size() > prefix.size() && id.substr(0, prefix.size()) == prefix &&
        isDigitChar(id[prefix.size()]))
      return true;
  return id == "LONGHOLE" || id == "MSG" || id == "SETMS" || id == "AC" || id == "IC";
}

// The first line of a sign and the word that shows it.
struct Sign {
  std::string word;
  int32_t line = 0;
  void note(std::string_view w, int32_t at) {
    if (line != 0) return;
    size_t end = std::min<size_t>(w.size(), 40);
    while (end > 0 && end < w.size() && (static_cast<unsigned char>(w[end]) & 0xC0) == 0x80)
      --end;
    word = std::string(w.substr(0, end));
    line = at;
  }
  explicit operator bool() const { return line != 0; }
};

const Sign& earliest(const Sign& a, const Sign& b) {
  if (!a) return b;
  if (!b) return a;
  return a.line <= b.line ? a : b;
}

class Detector {
 public:
  void readLine(std::string_view raw, int32_t number);
  DialectChoice decide() const;

 private:
  void comment(std::string_view text, int32_t n);
  bool callBefore() const;
  void block(int32_t n);
  void identifier(std::string_view id, size_t after, bool atStart, int32_t n);
  void arc(bool clockwise, int32_t n);
  void forget() { known_[0] = known_[1] = known_[2] = false; }

  Sign siemensStrong_, siemensWeak_, semicolon_, oWords_, numStrong_, numUnits_;
  Sign programNumbers_, g20_, rs274Strong_, lowerCase_;
  Sign relativeArc_, absoluteArc_;
  int64_t relativeVotes_ = 0;
  int64_t absoluteVotes_ = 0;
  int64_t lowerLines_ = 0;
  int64_t upperLines_ = 0;

  std::string code_;   // the line in upper case, comments out
  std::string lower_;  // a comment in lower case
  // The block's words: plain numbers, or present with a value that is not one.
  std::array<double, 26> value_{};
  std::array<bool, 26> has_{};
  std::array<bool, 26> plain_{};
  std::vector<int32_t> g_;
  std::vector<int32_t> m_;

  // The modal state the arcs are read with, in program units.
  int32_t motion_ = -1;
  int32_t plane_ = 17;
  bool incremental_ = false;
  bool polar_ = false;
  std::array<double, 3> position_{};
  std::array<bool, 3> known_{};
};

void Detector::readLine(std::string_view raw, int32_t n) {
  const std::string_view t = trimText(raw);
  if (t.empty()) return;
  if (t.front() == '%') {
    if (startsWithUpper(t, "%_N_")) {
      siemensStrong_.note("%_N_", n);
    } else if (t.size() > 1 && isDigitChar(t[1])) {
      size_t end = 1;
      while (end < t.size() && isDigitChar(t[end]))
        ++end;
      numUnits_.note(t.substr(0, end), n);
    }
    return;
  }
  code_.clear();
  int64_t lower = 0;
  int64_t upper = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      // A Siemens text: its quotes kept, nothing of its content.
      code_.push_back('"');
      const size_t close = raw.find('"', i + 1);
      if (close == std::string_view::npos) break;
      code_.push_back('"');
      i = close;
      continue;
    }
    if (c == ';') {
      const std::string_view rest = trimText(raw.substr(i + 1));
      if (!rest.empty()) {
        semicolon_.note(";", n);
        comment(rest, n);
      }
      break;
    }
    if (c == '(' && !callBefore()) {
      const size_t close = raw.find(')', i + 1);
      comment(raw.substr(i + 1,
                         close == std::string_view::npos ? std::string_view::npos : close - i - 1),
              n);
      if (close == std::string_view::npos) break;
      code_.push_back(' ');
      i = close;
      continue;
    }
    if (isLowerChar(c)) ++lower;
    if (isUpperChar(c)) ++upper;
    code_.push_back(c == '\t' ? ' ' : upperChar(c));
  }
  if (lower + upper == 0) return;
  if (upper == 0) {
    ++lowerLines_;
    // The line up to its first comment, as the word that shows it.
    size_t end = 0;
    while (end < t.size() && end < 20 && t[end] != '(' && t[end] != ';')
      ++end;
    lowerCase_.note(trimText(t.substr(0, end)), n);
  } else if (lower == 0) {
    ++upperLines_;
  }
  block(n);
}

// "(" right after the name of a Siemens call: CYCLE81(, POCKET3(, MSG(, SETMS(, AC(, IC(.
bool Detector::callBefore() const {
  size_t start = code_.size();
  while (start > 0 && isNameChar(code_[start - 1]))
    --start;
  return isSiemensCall(std::string_view(code_).substr(start));
}

void Detector::comment(std::string_view text, int32_t n) {
  const std::string_view t = trimText(text);
  for (const std::string_view command : {"MSG", "DEBUG", "PRINT", "LOG"}) {
    if (!startsWithUpper(t, command)) continue;
    const std::string_view rest = trimText(t.substr(command.size()));
    if (command == "LOG" || (!rest.empty() && rest.front() == ',')) {
      rs274Strong_.note("(" + std::string(command) + ",", n);
      return;
    }
  }
  if (rs274Strong_) return;
  lower_.assign(t.substr(0, 400));
  for (char& c : lower_)
    if (isUpperChar(c)) c = static_cast<char>(c - 'A' + 'a');
  for (const std::string_view name : {"linuxcnc", "emc2", "mach3", "mach4", "grbl", "gcmc"}) {
    if (lower_.find(name) != std::string::npos) {
      rs274Strong_.note(name, n);
      return;
    }
  }
}

void Detector::identifier(std::string_view id, size_t after, bool atStart, int32_t n) {
  const std::string_view code = code_;
  size_t q = after;
  while (q < code.size() && code[q] == ' ')
    ++q;
  const char next = q < code.size() ? code[q] : '\0';
  auto starts = [&](std::string_view prefix) { return id.substr(0, prefix.size()) == prefix; };
  if (next == '(') {
    if (isSiemensCall(id)) siemensStrong_.note(id, n);
    return;
  }
  if (id == "DEF") {
    size_t end = q;
    while (end < code.size() && isNameChar(code[end]))
      ++end;
    const std::string_view type = code.substr(q, end - q);
    for (const std::string_view known : {"REAL", "INT", "BOOL", "CHAR", "STRING", "AXIS", "FRAME"})
      if (type == known) siemensStrong_.note("DEF " + std::string(type), n);
    return;
  }
  static constexpr std::string_view kSiemens[] = {
      "TRANS",  "ATRANS", "ROT",    "AROT",   "SUPA",    "TRAFOOF", "TRAORI", "FNORM", "GOTOF",
      "GOTOB",  "GOTOC",  "MCALL",  "PROC",   "ENDFOR",  "ENDLOOP", "SOFT",   "BRISK", "CFC",
      "STOPRE", "DIAMOF", "DIAMON", "ASCALE", "AMIRROR", "CUT2D",   "FFWON",  "FFWOF",
  };
  for (const std::string_view word : kSiemens) {
    if (id == word) {
      siemensStrong_.note(id, n);
      return;
    }
  }
  if (id == "RET") {
    siemensWeak_.note(id, n);
    return;
  }
  if (!atStart) return;
  // Fanuc's macro control.
  if (starts("GOTO") && (id.size() > 4 ? isDigitChar(id[4]) : isDigitChar(next) || next == '#')) {
    programNumbers_.note("GOTO", n);
  } else if ((id == "IF" || id == "WHILE") && next == '[') {
    programNumbers_.note(id, n);
  } else if ((starts("DO") && id.size() == 3 && isDigitChar(id[2])) ||
             (starts("END") && id.size() == 4 && isDigitChar(id[3]))) {
    programNumbers_.note(id, n);
  }
}

void Detector::block(int32_t n) {
  const std::string_view code = code_;
  size_t pos = 0;
  auto skipBlanks = [&](size_t& p) {
    while (p < code.size() && code[p] == ' ')
      ++p;
  };
  skipBlanks(pos);
  if (pos < code.size() && code[pos] == '/') {
    ++pos;
    if (pos < code.size() && isDigitChar(code[pos])) ++pos;
    skipBlanks(pos);
  }
  if (pos + 1 < code.size() && code[pos] == 'N' && isDigitChar(code[pos + 1])) {
    ++pos;
    while (pos < code.size() && (isDigitChar(code[pos]) || code[pos] == '.'))
      ++pos;
    skipBlanks(pos);
  }
  const size_t start = pos;

  // An O word: RS274NGC control, or an ISO program number alone on its line.
  if (pos + 1 < code.size() && code[pos] == 'O' &&
      (code[pos + 1] == '<' || isDigitChar(code[pos + 1]))) {
    size_t p = pos + 1;
    std::string label;
    if (code[p] == '<') {
      const size_t close = code.find('>', p);
      if (close == std::string_view::npos) return;
      label = std::string(code.substr(p, close + 1 - p));
      p = close + 1;
    } else {
      while (p < code.size() && isDigitChar(code[p]))
        label.push_back(code[p++]);
    }
    skipBlanks(p);
    size_t end = p;
    while (end < code.size() && isUpperChar(code[end]))
      ++end;
    const std::string_view keyword = code.substr(p, end - p);
    static constexpr std::string_view kKeywords[] = {
        "SUB",   "ENDSUB",   "CALL", "RETURN", "IF",       "ELSEIF", "ELSE",     "ENDIF",
        "WHILE", "ENDWHILE", "DO",   "BREAK",  "CONTINUE", "REPEAT", "ENDREPEAT"};
    for (const std::string_view k : kKeywords) {
      if (keyword == k) {
        std::string word = "o" + label + " " + std::string(keyword);
        for (char& c : word)
          if (isUpperChar(c)) c = static_cast<char>(c - 'A' + 'a');
        oWords_.note(word, n);
        return;
      }
    }
    if (keyword.empty() && p >= code.size() && label[0] != '<') {
      programNumbers_.note("O" + label, n);
      return;
    }
  }

  has_.fill(false);
  plain_.fill(false);
  g_.clear();
  m_.clear();
  int depth = 0;
  while (pos < code.size()) {
    const char c = code[pos];
    if (c == ' ' || c == '"') {
      ++pos;
      continue;
    }
    if (c == '[' || c == '(') {
      ++depth;
      ++pos;
      continue;
    }
    if (c == ']' || c == ')') {
      if (depth > 0) --depth;
      ++pos;
      continue;
    }
    if (c == '#' || c == '<') {
      if (c == '#') ++pos;
      if (pos < code.size() && code[pos] == '<') {
        const size_t close = code.find('>', pos);
        const size_t end = close == std::string_view::npos ? code.size() : close + 1;
        std::string name(code.substr(pos, end - pos));
        for (char& ch : name)
          if (isUpperChar(ch)) ch = static_cast<char>(ch - 'A' + 'a');
        if (c == '#') oWords_.note("#" + name, n);
        pos = end;
      }
      continue;
    }
    if (!isUpperChar(c) && c != '_') {
      ++pos;
      continue;
    }
    size_t run = pos;
    while (run < code.size() && isUpperChar(code[run]))
      ++run;
    if (run - pos >= 2 || c == '_') {
      size_t end = run;
      while (end < code.size() && isNameChar(code[end]))
        ++end;
      identifier(code.substr(pos, end - pos), end, pos == start, n);
      pos = end;
      continue;
    }
    // One address letter and its value.
    const size_t letter = static_cast<size_t>(c - 'A');
    ++pos;
    size_t p = pos;
    skipBlanks(p);
    if (p < code.size() && code[p] == '=' && (p + 1 >= code.size() || code[p + 1] != '=')) {
      if (depth == 0) siemensStrong_.note(std::string(1, c) + "=", n);
      has_[letter] = true;
      plain_[letter] = false;
      pos = p + 1;
      continue;
    }
    bool negative = false;
    if (p < code.size() && (code[p] == '-' || code[p] == '+')) {
      negative = code[p] == '-';
      ++p;
      skipBlanks(p);
    }
    const size_t numberStart = p;
    while (p < code.size() && (isDigitChar(code[p]) || code[p] == '.'))
      ++p;
    if (p == numberStart || (p == numberStart + 1 && code[numberStart] == '.')) {
      // A value that is an expression or a parameter.
      if (depth == 0 && p < code.size() && (code[p] == '[' || code[p] == '#')) {
        has_[letter] = true;
        plain_[letter] = false;
      }
      pos = p;
      continue;
    }
    double value = 0;
    const auto result = std::from_chars(code.data() + numberStart, code.data() + p, value);
    pos = p;
    size_t e = p;
    skipBlanks(e);
    if (e < code.size() && code[e] == '=' && (e + 1 >= code.size() || code[e + 1] != '=')) {
      const std::string word =
          std::string(1, c) + std::string(code.substr(numberStart, p - numberStart)) + "=";
      if (c == 'R') siemensStrong_.note(word, n);
      if (c == 'L') numStrong_.note(word, n);
      pos = e + 1;
      continue;
    }
    if (depth > 0 || result.ec != std::errc()) continue;
    if (negative) value = -value;
    if (c == 'G') {
      if (std::fabs(value) < 1e6) g_.push_back(static_cast<int32_t>(std::lround(value * 10)));
    } else if (c == 'M') {
      if (std::fabs(value) < 1e6) m_.push_back(static_cast<int32_t>(std::lround(value)));
    } else {
      has_[letter] = true;
      plain_[letter] = true;
      value_[letter] = value;
    }
  }

  // What the codes tell.
  auto has = [&](char letter) { return has_[static_cast<size_t>(letter - 'A')]; };
  bool noMotion = false;
  for (const int32_t g : g_) {
    switch (g) {
      case 770:
        numStrong_.note("G77", n);
        break;
      case 790:
        numStrong_.note("G79", n);
        break;
      case 700:
      case 710:
        if (!has('P') && !has('Q') && !has('U') && !has('W'))
          numUnits_.note(g == 700 ? "G70" : "G71", n);
        forget();
        break;
      case 200:
      case 210:
        g20_.note(g == 200 ? "G20" : "G21", n);
        forget();
        break;
      case 901:
      case 911:
        rs274Strong_.note(g == 901 ? "G90.1" : "G91.1", n);
        break;
      case 640:
        if (has('P')) rs274Strong_.note("G64 P", n);
        break;
      case 650:
        programNumbers_.note("G65", n);
        noMotion = true;
        break;
      case 5000:
        siemensWeak_.note("G500", n);
        break;
      case 7000:
      case 7100:
        siemensWeak_.note(g == 7000 ? "G700" : "G710", n);
        break;
      case 0:
      case 10:
      case 20:
      case 30:
        motion_ = g / 10;
        break;
      case 800:
        motion_ = -1;
        break;
      case 730:
      case 760:
      case 810:
      case 820:
      case 830:
      case 840:
      case 850:
      case 860:
      case 870:
      case 880:
      case 890:
        motion_ = 81;
        break;
      case 170:
      case 180:
      case 190:
        plane_ = g / 10;
        break;
      case 900:
        incremental_ = false;
        break;
      case 910:
        incremental_ = true;
        break;
      case 40:
      case 100:
        noMotion = true;  // a dwell, data: their words are no positions
        break;
      case 920:
        // The position becomes the values given.
        for (size_t a = 0; a < 3; ++a) {
          const size_t letter = static_cast<size_t>("XYZ"[a] - 'A');
          if (has_[letter]) {
            known_[a] = plain_[letter];
            position_[a] = value_[letter];
          }
        }
        noMotion = true;
        break;
      case 150:
        polar_ = false;
        break;
      case 160:
        polar_ = true;
        break;
      default:
        // Frames, offsets, machine coordinates, references, probing, scaling, mirror and
        // rotation: where the tool stands in the program's coordinates is no longer known.
        if ((g >= 280 && g <= 300) || (g >= 310 && g < 320) || (g >= 380 && g < 390) ||
            (g >= 500 && g <= 530) || (g >= 540 && g <= 599) || g == 680 || g == 681)
          forget();
        break;
    }
  }
  for (const int32_t m : m_) {
    if (m == 98 || m == 99) programNumbers_.note(m == 98 ? "M98" : "M99", n);
    if (m == 17) siemensWeak_.note("M17", n);
  }
  if (noMotion) return;
  if (polar_) {
    forget();
    return;
  }
  const bool arcMove = motion_ == 2 || motion_ == 3;
  if (arcMove && !has('R')) arc(motion_ == 2, n);
  for (size_t a = 0; a < 3; ++a) {
    const size_t letter = static_cast<size_t>("XYZ"[a] - 'A');
    if (!has_[letter]) continue;
    if (motion_ == 81 && a == 2) {
      known_[a] = false;  // a canned cycle ends at its R plane or where it began
      continue;
    }
    if (!plain_[letter]) {
      known_[a] = false;
    } else if (incremental_) {
      position_[a] += value_[letter];
    } else {
      position_[a] = value_[letter];
      known_[a] = true;
    }
  }
}

// An arc's I J K read from the start and as an absolute point: which one puts the centre
// at the same distance from the start and the end.
void Detector::arc(bool /*clockwise*/, int32_t n) {
  size_t a = 0;
  size_t b = 1;
  char ci = 'I';
  char cj = 'J';
  if (plane_ == 18) {
    a = 2;
    b = 0;
    ci = 'K';
    cj = 'I';
  } else if (plane_ == 19) {
    a = 1;
    b = 2;
    ci = 'J';
    cj = 'K';
  }
  const auto li = static_cast<size_t>(ci - 'A');
  const auto lj = static_cast<size_t>(cj - 'A');
  if (!has_[li] && !has_[lj]) return;
  if ((has_[li] && !plain_[li]) || (has_[lj] && !plain_[lj])) return;
  if (!known_[a] || !known_[b]) return;
  const double i = has_[li] ? value_[li] : 0;
  const double j = has_[lj] ? value_[lj] : 0;
  const double sa = position_[a];
  const double sb = position_[b];
  auto endOf = [&](size_t axis, double start) -> std::optional<double> {
    const auto letter = static_cast<size_t>("XYZ"[axis] - 'A');
    if (!has_[letter]) return start;
    if (!plain_[letter]) return std::nullopt;
    return incremental_ ? start + value_[letter] : value_[letter];
  };
  const auto ea = endOf(a, sa);
  const auto eb = endOf(b, sb);
  if (!ea || !eb) return;
  if (std::hypot(*ea - sa, *eb - sb) < 1e-6) return;  // a full circle tells nothing
  auto misfit = [&](double ca, double cb, double& radius) {
    const double rs = std::hypot(sa - ca, sb - cb);
    const double re = std::hypot(*ea - ca, *eb - cb);
    radius = std::max(rs, re);
    return std::fabs(rs - re);
  };
  double rRelative = 0;
  double rAbsolute = 0;
  const double relative = misfit(sa + i, sb + j, rRelative);
  const double absolute = misfit(i, j, rAbsolute);
  auto fits = [](double miss, double radius) {
    return radius > 1e-4 && miss <= 0.005 + 0.005 * radius;
  };
  auto fails = [](double miss, double radius) {
    return radius <= 1e-4 || miss > 0.05 + 0.05 * radius;
  };
  const std::string word = std::string(motion_ == 2 ? "G2" : "G3");
  if (fits(relative, rRelative) && fails(absolute, rAbsolute)) {
    ++relativeVotes_;
    relativeArc_.note(word, n);
  } else if (fits(absolute, rAbsolute) && fails(relative, rRelative)) {
    ++absoluteVotes_;
    absoluteArc_.note(word, n);
  }
}

DialectChoice Detector::decide() const {
  auto choose = [](Dialect d, DialectEvidence e, const Sign& s) {
    return DialectChoice{d, e, s.word, s.line};
  };
  if (siemensStrong_)
    return choose(Dialect::Siemens, DialectEvidence::SiemensWords, siemensStrong_);
  if (siemensWeak_ && semicolon_)
    return choose(Dialect::Siemens, DialectEvidence::SiemensWords, siemensWeak_);
  if (oWords_) return choose(Dialect::Rs274, DialectEvidence::OWords, oWords_);
  if (numStrong_) return choose(Dialect::Num, DialectEvidence::NumCodes, numStrong_);
  const bool lower = lowerLines_ > upperLines_;
  const bool relative = relativeVotes_ > 0 && relativeVotes_ >= 3 * absoluteVotes_;
  const bool absolute = absoluteVotes_ > 0 && absoluteVotes_ >= 3 * relativeVotes_;
  if (!(programNumbers_ || g20_ || rs274Strong_ || relative)) {
    if (absolute) return choose(Dialect::Num, DialectEvidence::AbsoluteCentres, absoluteArc_);
    if (numUnits_) return choose(Dialect::Num, DialectEvidence::NumCodes, numUnits_);
    if (!semicolon_ && !lower) return {};
  }
  if (programNumbers_)
    return choose(Dialect::Iso, DialectEvidence::ProgramNumbers, programNumbers_);
  if (rs274Strong_ || lower) {
    return choose(Dialect::Rs274, DialectEvidence::Rs274Words,
                  lower ? earliest(rs274Strong_, lowerCase_) : rs274Strong_);
  }
  if (semicolon_) return choose(Dialect::Rs274, DialectEvidence::SemicolonComments, semicolon_);
  if (g20_) return choose(Dialect::Iso, DialectEvidence::InchOrMetricG20, g20_);
  return choose(Dialect::Iso, DialectEvidence::RelativeCentres, relativeArc_);
}

}  // namespace

DialectChoice detectDialect(std::string_view programText) {
  Detector detector;
  int32_t number = 1;
  size_t start = 0;
  // Lines end at LF, CR LF or a CR alone, as the application numbers them.
  while (start < programText.size()) {
    size_t end = programText.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = programText.size();
    detector.readLine(programText.substr(start, end - start), number);
    if (end >= programText.size()) break;
    start = end + (programText[end] == '\r' && end + 1 < programText.size() &&
                           programText[end + 1] == '\n'
                       ? 2
                       : 1);
    if (number < INT32_MAX) ++number;
  }
  return detector.decide();
}

}  // namespace tarvelo
