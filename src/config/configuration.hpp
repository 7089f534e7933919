#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/colour.hpp"
#include "base/point3.hpp"
#include "motion/cycle_time.hpp"

namespace tarvelo {

class IniFile;

// Seven view values: rotations about X, Y, Z in degrees, the scale, the translation.
struct ViewValues {
  float xm = 30, ym = 0, zm = 160;
  float zoom = 0.01f;
  float posX = -120, posY = 40, posZ = 0;
  friend bool operator==(const ViewValues&, const ViewValues&) = default;
};

// One light: only components 0..2 come from the situation file, the fourth stays 1.
struct LightValues {
  std::array<float, 4> ambient{0, 0, 0, 1};
  std::array<float, 4> diffuse{0, 0, 0, 1};
  std::array<float, 4> specular{0, 0, 0, 1};
  std::array<float, 4> position{0, 0, 0, 1};
  friend bool operator==(const LightValues&, const LightValues&) = default;
};

// The name and slot count of the tool library (section LIB_OUTIL).
struct LibraryHeader {
  std::string Nom;
  int16_t Nb_Outil = 0;
};

// How the machine reads programs (section MACHINE): the dialect chosen ("" lets each program
// tell its own), the work offsets G54..G59 then G59.1..G59.3 in mm, and the reference
// positions of G28 and G30 in the frame of the moves (none: straight up to the safe height).
struct ProgramSetup {
  std::string dialect;
  std::array<Point3, 9> workOffsets{};
  std::optional<Point3> referenceG28;
  std::optional<Point3> referenceG30;
};

// What the situation file configures besides the stock (Session::stock), the part colour
// (Session::mesh) and the tools (Session::tools, Session::holders).
struct Configuration {
  // The base view as last read from the file; the full rewrite writes it back even when the
  // view on screen has moved since.
  ViewValues baseView;
  // The detail view as the last full rewrite found it in the file.
  ViewValues detailView{0, 0, 0, 0, 0, 0, 0};
  float zoomFactor = 0.1f;  // zoom step of the right-button drag
  Rgb background;
  int16_t lightMode = 2;  // 2: both lights on
  std::array<LightValues, 2> lights;
  float globalAlpha = 1;
  int16_t PasGrille = 20;  // arrow length of the axes marker
  std::string Chemin_fichier;
  LibraryHeader library;
  // The machine's rapid rate and tool-change time (section MACHINE, read only: a rewrite of
  // the file keeps the keys where they are).
  CycleRates cycleRates;
  ProgramSetup programs;
};

// "Tarvelo 0.1.0": the program that last used a situation file.
std::string applicationVersionText();

// Light mode 2, opaque, and the two default lights; what a session has before any file.
void SetDefaultLights(Configuration& config);

// The lights as the configuration window's boxes give them: components 0..2 of every vector
// from `typed`, the fourth 1 except in light 1's ambient, which keeps its own; light mode 2
// with the second light, else 1.
void setLightsFromBoxes(Configuration& config, bool secondLight,
                        const std::array<LightValues, 2>& typed);

// The largest slot count a library may have: the 16-bit range of the count. A larger count
// in a file is taken as this one, a negative one as 0.
inline constexpr int16_t kMaxToolSlots = 32767;
// Nb_Outil as a file gives it, bounded to 0..kMaxToolSlots.
int16_t readSlotCount(const IniFile& file);

}  // namespace tarvelo
