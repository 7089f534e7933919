#include "iso/dialect.hpp"

#include <array>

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

DialectChoice detectDialect(std::string_view /*programText*/) { return {}; }

}  // namespace tarvelo
