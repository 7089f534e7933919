#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo {

// The #0..#200 and L0..L1124 variables that program words may refer to.
struct IsoVariables {
  std::array<double, 201> diese{};
  std::array<double, 1125> l{};
};

// Removes every CR and LF, then the trailing blanks.
std::string Nettoyer_Ligne(std::string_view text);

// Word separation and G0 completion, applied to every line before it is read:
// "G1X10.5Y-3" becomes "G1 X10.5 Y-3 ", "G0X0" becomes "G00 X0 ".
std::string Normaliser_Bloc(std::string_view text);

// Value of the word whose address occurs first in the text; a "#" or an "L" anywhere after
// the address makes the word read that variable. Anything unreadable gives 0.
double Valeur_Mot(std::string_view text, std::string_view address, const IsoVariables& vars);

// How a normalised line is read before its words are looked for.
struct BlockLine {
  bool programStart = false;  // holds "%": only its G words count
  bool blockDelete = false;   // "/" in the first column (executed all the same)
  bool hasNumber = false;
  int32_t number = 0;    // the N number
  bool comment = false;  // nothing of the line is executed
  std::string body;      // the words to execute: after the N number, trailing comment cut
};
BlockLine classifyLine(std::string_view block);

}  // namespace tarvelo
