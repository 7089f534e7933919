#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// String cutting around a one-character separator; a longer separator is never found.
std::string Avant_Premier(std::string_view text, std::string_view sep);
std::string Apres_Premier(std::string_view text, std::string_view sep);
std::string Avant_Dernier(std::string_view text, std::string_view sep);
std::string Apres_Dernier(std::string_view text, std::string_view sep);
// Every occurrence replaced, left to right; replaced text is not scanned again.
std::string Remplacer_Tout(std::string_view text, std::string_view find, std::string_view by);

std::string_view trimLeft(std::string_view text);
std::string_view trimRight(std::string_view text);
std::string_view trim(std::string_view text);
// The line without the CR and LF that end it.
std::string_view withoutLineEnd(std::string_view line);

// The one number reader of the program: the longest leading prefix of the form
// [+-]digits[.digits][(E|D)[+-]digits], "." as separator whatever the locale.
// No number, or a number outside the range of a double, reads 0.
double readNumber(std::string_view text);
// A text (blanks around it aside) that is one number and nothing else, as arguments and
// fields must be; nothing otherwise.
std::optional<double> readWholeNumber(std::string_view text);

// The one "shortest decimal text" of a double: the fewest digits that read back to the
// same value, fixed notation for ordinary magnitudes (10, 0.5, -2.25), "1E+20" style
// for very large and very small ones. -0 is written "0".
std::string numberText(double value);
// The same for values kept in single precision (view angles, zoom): 0.01f gives "0.01".
std::string singleNumberText(float value);

// Rounding to an integer as the interpreters do it: halves to even; NaN gives 0 and
// values beyond the type's range saturate.
int32_t roundToInt32(double value);
int16_t roundToInt16(double value);

}  // namespace tarvelo
