/*
 * Applies the tool window's field rules directly to the magazine: each call looks up the slot that
 * the toolNumber callback names at that moment and edits that slot's ToolRecord, or its
 * HolderRecord for the mounting length. Typing stores values through storeText, and losing focus
 * runs check, which validates and derives the cone length and the designation. The type and
 * reference buttons adjust dependent dimensions. confirm writes the slot into the situation file
 * and renames the tree node, while close only renames.
 */
#include "app/tool_definition.hpp"

#include <cmath>
#include <numbers>

#include "app/session.hpp"
#include "app/tool_library.hpp"
#include "base/text.hpp"
#include "drafting/holder_profile.hpp"

namespace tarvelo {

namespace {

// Dec_Z has no place in the tool record. fieldText and storeText handle it through the holder
// before calling this, so its null is never dereferenced.
double* toolValue(ToolRecord& tool, ToolField field) {
  switch (field) {
    case ToolField::Diametre:
      return &tool.Diametre;
    case ToolField::DiametreCorp:
      return &tool.DiametreCorp;
    case ToolField::LG:
      return &tool.LG;
    case ToolField::LG_Coupe:
      return &tool.LG_Coupe;
    case ToolField::RayonCoin:
      return &tool.RayonCoin;
    case ToolField::AngleCone:
      return &tool.AngleCone;
    case ToolField::DiametreBou:
      return &tool.DiametreBou;
    case ToolField::Dec_Z:
      break;
  }
  return nullptr;
}

// The angle field refuses what makes no cone: a flank along the axis (0), across it (90) or
// beyond, and a cone that would widen towards the tip (negative).
bool coneAngleAllowed(double angle) {
  // Both bounds are open: 45 passes, while 0 and 90 are refused.
  return angle > 0 && angle < 90;
}

// A cone or a drill whose diameters or type changed keeps the cone length of its angle.
void refreshConeLength(ToolRecord& tool) {
  // Other types, and a cone or drill with a refused angle, keep whatever LgCone they had.
  if ((tool.Type == kToolCone || tool.Type == kToolDrill) && coneAngleAllowed(tool.AngleCone)) {
    tool.LgCone = coneLength(tool.Diametre, tool.DiametreBou, tool.AngleCone);
  }
}

}  // namespace

TypeFields typeFields(int16_t type) {
  switch (type) {
    case kToolTorus:
      return {.RayonCoin = true};
    case kToolCone:
      return {.AngleCone = true, .DiametreBou = true};
    case kToolDrill:
      return {.AngleCone = true};
    default:
      return {};
  }
}

// For example, diameter 4, tip diameter 0 and angle 45 give 2 / tan 45°, just off 2 in binary,
// which rounds to exactly 2.
double coneLength(double diametre, double diametreBou, double angleCone) {
  // To the nanometre: tan 45° is not 1 in binary, and a 45° cone of 4 must fit a tool of 4.
  const double length = (diametre - diametreBou) / 2 / std::tan(angleCone * std::numbers::pi / 180);
  const double rounded = std::round(length * 1e6) / 1e6;
  // A non-finite result, such as from an angle of 0 where tan is 0, falls back to the unrounded
  // quotient.
  return std::isfinite(rounded) ? rounded : length;
}

bool referenceAtTipShown(const ToolRecord& tool) {
  return tool.Type == kToolFlat || tool.Type == kToolCone || tool.LG_Prog != 0;
}

ToolDefinition::ToolDefinition(Magazine& magazine, Tree& tree, const SetupState& setup, UiPort& ui,
                               std::function<int()> toolNumber)
    : magazine_(magazine),
      tree_(tree),
      setup_(setup),
      ui_(ui),
      toolNumber_(std::move(toolNumber)) {}

ToolRecord* ToolDefinition::tool() {
  // The number is fetched on every call, so a change of selection in the tree retargets the next
  // edit.
  const int n = toolNumber();
  return magazine_.hasSlot(n) ? &magazine_.tools[static_cast<size_t>(n)] : nullptr;
}

HolderRecord* ToolDefinition::holder() {
  const int n = toolNumber();
  const auto slot = static_cast<size_t>(n);
  // Bounds are checked against the holder table separately, since it need not be as long as the
  // tool table.
  return n >= 0 && slot < magazine_.holders.size() ? &magazine_.holders[slot] : nullptr;
}

void ToolDefinition::makeDesignation(ToolRecord& tool) {
  // Cleared first because toolShortName returns a non-empty Nom unchanged; without this the old
  // name would come back instead of a generated one.
  tool.Nom.clear();
  tool.Nom = Designation_Outil(tool, toolNumber(), setup_.texts);
}

void ToolDefinition::open() {
  ToolRecord* t = tool();
  // A Nom of "0" counts as unnamed.
  if (t && (t->Nom.empty() || t->Nom == "0")) makeDesignation(*t);
}

std::string ToolDefinition::fieldText(ToolField field) {
  if (field == ToolField::Dec_Z) {
    const HolderRecord* h = holder();
    return h ? numberText(h->Dec_Z) : std::string();
  }
  ToolRecord* t = tool();
  // Dec_Z was handled above, so toolValue gives a non-null pointer here.
  return t ? numberText(*toolValue(*t, field)) : std::string();
}

void ToolDefinition::storeText(ToolField field, std::string_view text) {
  const double value = readNumber(text);
  if (field == ToolField::Dec_Z) {
    if (HolderRecord* h = holder()) h->Dec_Z = value;
  } else if (ToolRecord* t = tool()) {
    *toolValue(*t, field) = value;
  }
}

FieldCheck ToolDefinition::check(ToolField field) {
  FieldCheck result;
  ToolRecord* t = tool();
  if (!t) return result;
  switch (field) {
    case ToolField::Diametre:
    case ToolField::RayonCoin:
      // Also runs for types other than cone or drill, where only the designation changes.
      refreshConeLength(*t);
      makeDesignation(*t);
      break;
    case ToolField::DiametreBou:
      // A tip wider than the body is refused. The cone length is not refreshed then, and the
      // designation is not remade in this case.
      if (t->DiametreBou > t->Diametre) {
        result.accepted = false;
        result.messages.push_back(setup_.texts.Msg(20760));
      } else {
        refreshConeLength(*t);
      }
      break;
    case ToolField::AngleCone:
      // A refused angle stays stored; the check only reports it.
      if (!coneAngleAllowed(t->AngleCone)) {
        result.accepted = false;
        result.messages.push_back(setup_.texts.Msg(20761));
      }
      // The length is computed for any non-zero angle, even a refused one, and is then compared
      // with LG; both messages can come back together, in this order.
      if (t->AngleCone != 0) {
        t->LgCone = coneLength(t->Diametre, t->DiametreBou, t->AngleCone);
        if (t->LgCone > t->LG) {
          result.accepted = false;
          result.messages.push_back(setup_.texts.Msg(20762, {numberText(t->LgCone)}));
        }
      }
      // The designation is remade even when the angle was refused.
      makeDesignation(*t);
      break;
    default:
      break;
  }
  return result;
}

void ToolDefinition::chooseType(int16_t type) {
  ToolRecord* t = tool();
  if (!t) return;
  t->Type = type;
  switch (type) {
    case kToolBall:
      // For example, a ball of diameter 10 gets a corner radius of 5; a torus keeps the radius it
      // had.
      t->RayonCoin = t->Diametre / 2;
      break;
    case kToolFlat:
    case kToolCone:
      t->RayonCoin = 0;
      break;
    case kToolDrill:
      t->RayonCoin = 0;
      t->DiametreBou = 0;
      break;
    default:
      break;
  }
  // Runs after the type change, so a switch to cone or drill gets its cone length at once.
  refreshConeLength(*t);
  makeDesignation(*t);
}

void ToolDefinition::chooseReference(bool atTip) {
  // The tip reference copies the current RayonCoin; a later change of the radius does not follow
  // it.
  if (ToolRecord* t = tool()) t->LG_Prog = atTip ? t->RayonCoin : 0;
}

void ToolDefinition::renameNode(std::string_view designation) {
  tree_.setText(toolNodeKey(toolNumber()), designation);
}

bool ToolDefinition::confirm(std::string_view designation, std::span<const HolderPoint> profile) {
  const int n = toolNumber();
  const std::optional<std::vector<HolderPoint>> points = holderPointsFromProfile(profile);
  HolderRecord* h = holder();
  // The holder's points are replaced only when the profile converts and the slot has a holder; the
  // same condition tells the write whether to include the profile.
  if (points && h) h->points = *points;
  const bool written =
      writeToolDefinition(magazine_, setup_.CheminSituation, {ui_, setup_.texts}, n, points && h);
  // Runs whether or not the write succeeded.
  renameNode(designation);
  if (const ToolRecord* t = tool()) showToolNodeType(tree_, n, *t);
  return written;
}

void ToolDefinition::close(std::string_view designation) {
  const TreeNode* node = tree_.find(toolNodeKey(toolNumber()));
  // A missing node, or one that already shows `designation`, is left alone.
  if (node && node->text != designation) renameNode(designation);
}

}  // namespace tarvelo
