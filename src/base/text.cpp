#include "base/text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarvelo {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string Avant_Premier(std::string_view text, std::string_view sep) {
  if (sep.size() != 1) return std::string(text);
  auto pos = text.find(sep[0]);
  return std::string(pos == std::string_view::npos ? text : text.substr(0, pos));
}

std::string Apres_Premier(std::string_view text, std::string_view sep) {
  if (sep.size() != 1) return std::string(text);
  auto pos = text.find(sep[0]);
  return std::string(pos == std::string_view::npos ? text : text.substr(pos + 1));
}

std::string Avant_Dernier(std::string_view text, std::string_view sep) {
  if (sep.size() != 1) return {};
  auto pos = text.rfind(sep[0]);
  return pos == std::string_view::npos ? std::string() : std::string(text.substr(0, pos));
}

std::string Apres_Dernier(std::string_view text, std::string_view sep) {
  if (sep.size() != 1) return {};
  auto pos = text.rfind(sep[0]);
  return pos == std::string_view::npos ? std::string() : std::string(text.substr(pos + 1));
}

std::string Remplacer_Tout(std::string_view text, std::string_view find, std::string_view by) {
  if (find.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (;;) {
    auto pos = text.find(find, from);
    if (pos == std::string_view::npos) break;
    out.append(text.substr(from, pos - from));
    out.append(by);
    from = pos + find.size();
  }
  out.append(text.substr(from));
  return out;
}

std::string_view trimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i]))
    ++i;
  return text.substr(i);
}

std::string_view trimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && isBlank(text[n - 1]))
    --n;
  return text.substr(0, n);
}

std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  return line;
}

std::string_view trim(std::string_view text) {
  return trimRight(trimLeft(text));
}

namespace {

// The number at the start of the text and the length it takes; 0 characters when none.
double scanNumber(std::string_view text, size_t& length) {
  length = 0;
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && isDigit(text[i]))
    ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && isDigit(text[i]))
      ++i, ++digits;
  }
  if (digits == 0) return 0;
  size_t end = i;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < n && isDigit(text[j]))
      ++j, ++expDigits;
    if (expDigits > 0) end = j;
  }
  length = end;
  // from_chars takes neither a leading '+' nor 'D' as exponent letter.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  std::string buf;
  if (end > i && (text[i] == 'D' || text[i] == 'd')) {
    buf.assign(first, text.data() + end);
    buf[i - static_cast<size_t>(first - text.data())] = 'E';
    first = buf.data();
  }
  const char* last = buf.empty() ? text.data() + end : buf.data() + buf.size();
  double value = 0;
  auto res = std::from_chars(first, last, value);
  if (res.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

}  // namespace

double readNumber(std::string_view text) {
  size_t length;
  return scanNumber(text, length);
}

std::optional<double> readWholeNumber(std::string_view text) {
  text = trim(text);
  size_t length;
  const double value = scanNumber(text, length);
  if (length == 0 || length != text.size()) return std::nullopt;
  // A number too large for a double is not one.
  if (value == 0 && text.find_first_of("123456789") < text.find_first_of("eEdD")) {
    return std::nullopt;
  }
  return value;
}

namespace {

template <typename Real>
std::string shortestText(Real value) {
  if (value == 0 || std::isnan(value)) return "0";
  char buf[64];
  const double mag = std::fabs(value);
  std::to_chars_result res;
  if (mag >= 1e-5 && mag < 1e15) {
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  } else {
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  }
  std::string out(buf, res.ptr);
  for (char& c : out) {
    if (c == 'e') c = 'E';
  }
  return out;
}

}  // namespace

std::string numberText(double value) {
  return shortestText(value);
}
std::string singleNumberText(float value) {
  return shortestText(value);
}

namespace {

template <typename Int>
Int roundSaturating(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::nearbyint(value);
  if (r <= static_cast<double>(std::numeric_limits<Int>::min())) {
    return std::numeric_limits<Int>::min();
  }
  if (r >= static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::numeric_limits<Int>::max();
  }
  return static_cast<Int>(r);
}

}  // namespace

int32_t roundToInt32(double value) {
  return roundSaturating<int32_t>(value);
}
int16_t roundToInt16(double value) {
  return roundSaturating<int16_t>(value);
}

}  // namespace tarvelo
