#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/holder_record.hpp"
#include "tools/tool_record.hpp"

namespace tarvelo {

struct Magazine;
struct SetupState;
class Tree;
class UiPort;

// The text boxes of the tool window that store a value: the tool's dimensions and the holder's
// mounting length.
enum class ToolField {
  Diametre,
  DiametreCorp,
  LG,
  LG_Coupe,
  RayonCoin,
  AngleCone,
  DiametreBou,
  Dec_Z
};

inline constexpr ToolField kToolFields[] = {
    ToolField::Diametre,  ToolField::DiametreCorp, ToolField::LG,          ToolField::LG_Coupe,
    ToolField::RayonCoin, ToolField::AngleCone,    ToolField::DiametreBou, ToolField::Dec_Z,
};

// The fields only some tool types show; the others are always shown.
struct TypeFields {
  bool RayonCoin = false;    // torus
  bool AngleCone = false;    // cone, drill
  bool DiametreBou = false;  // cone
  friend bool operator==(const TypeFields&, const TypeFields&) = default;
};
TypeFields typeFields(int16_t type);

// Axial length of the conical part: (Diametre − DiametreBou) / 2 / tan(AngleCone), the angle in
// degrees between flank and axis, rounded to the nanometre (6 decimals).
double coneLength(double diametre, double diametreBou, double angleCone);

// Whether the window shows the programmed point at the tool tip (else at the corner radius's
// centre): flat and cone tools, whose reference height is the tip, always; the others when
// LG_Prog is set.
bool referenceAtTipShown(const ToolRecord& tool);

// What checking a field when it loses the focus found.
struct FieldCheck {
  bool accepted = true;
  std::vector<std::string> messages;  // in the order they are shown
};

// The rules of the tool definition window's fields over the magazine. It keeps no
// copy of the tool: every edit goes at once into the slot of the tool number `toolNumber`
// gives at that moment (the tool chosen in the tree), and into the holder of the same slot for
// the mounting length. A number that names no slot makes every edit a no-op.
class ToolDefinition {
 public:
  ToolDefinition(Magazine& magazine, Tree& tree, const SetupState& setup, UiPort& ui,
                 std::function<int()> toolNumber);

  int toolNumber() const { return toolNumber_(); }
  // The edited slot's records; null when the number names no slot.
  ToolRecord* tool();
  HolderRecord* holder();

  // The opening: a tool whose Nom is empty or "0" takes its generated designation.
  void open();
  // The field's value as the window shows it ("" without a slot).
  std::string fieldText(ToolField field);
  // A field's text changed: its numeric value (leading numeric part, 0 when none) is stored.
  void storeText(ToolField field, std::string_view text);
  // The field lost the focus: the checks of that field, the derived values and the designation.
  FieldCheck check(ToolField field);
  // A type button: type 1..5 with its side effects, then the designation made again.
  void chooseType(int16_t type);
  // A reference button: LG_Prog 0 (corner radius centre) or RayonCoin (tip).
  void chooseReference(bool atTip);

  // OK: the tool, and the holder when `profile` has three vertices or more, are written into
  // the situation file in one atomic write (the mounting length is written with or without a
  // profile); the tool's tree node takes `designation`. False when the slot is missing or the
  // write failed (the status panel says why); the node is renamed all the same.
  bool confirm(std::string_view designation, std::span<const HolderPoint> profile);
  // Cancel or the close box: the tool's tree node takes `designation` when it differs.
  void close(std::string_view designation);

 private:
  void makeDesignation(ToolRecord& tool);
  void renameNode(std::string_view designation);

  Magazine& magazine_;
  Tree& tree_;
  const SetupState& setup_;
  UiPort& ui_;
  std::function<int()> toolNumber_;
};

}  // namespace tarvelo
