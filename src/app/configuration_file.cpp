/*
 * Moves the situation file's configuration sections between the file and the session.
 * ReadConfiguration takes views, colours, grid, library header, lights, stock, cycle rates and
 * program setup from a parsed IniFile, replacing zeros and out-of-range values with defaults. It
 * first stamps the current version into the file when the stored one differs. SaveConfiguration
 * reloads the file on disk, builds the sections it owns with configurationSections, and merges
 * them with the old file in rebuildFile, so unknown keys and sections survive. The result is
 * written atomically in the old file's encoding.
 */
#include "app/configuration_file.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/session.hpp"
#include "app/tool_library.hpp"
#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "base/text.hpp"
#include "config/configuration.hpp"
#include "config/ini_file.hpp"
#include "iso/simple_interpreter.hpp"

namespace tarvelo {

namespace {

constexpr int32_t kDefaultPartColour = 12632256;  // light grey
constexpr int32_t kMaxColour = 0xFFFFFF;

// Rows are the two lights; columns follow lightVector's order: ambient, diffuse, position,
// specular.
constexpr const char* kLightKeys[2][4] = {
    {"aflLightAmbient1", "aflLightDiffuse1", "aflLightPosition1", "aflLightSpecular1"},
    {"aflLightAmbient2", "aflLightDiffuse2", "aflLightPosition2", "aflLightSpecular2"},
};

// Maps column k of kLightKeys to its vector in light; any k outside 0..2 gives specular, so
// callers pass only 0..3.
std::array<float, 4>* lightVector(LightValues& light, int k) {
  switch (k) {
    case 0:
      return &light.ambient;
    case 1:
      return &light.diffuse;
    case 2:
      return &light.position;
    default:
      return &light.specular;
  }
}

// Always yields at least one part, empty ones included: "" gives {""}, "1,,2" gives {"1","","2"},
// and "1,2," ends with an empty part. Parts are not trimmed here.
std::vector<std::string> splitAtCommas(std::string_view text) {
  std::vector<std::string> parts;
  for (;;) {
    const size_t comma = text.find(',');
    parts.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

// "X,Y,Z" in mm; nothing when the key is absent or empty.
std::optional<Point3> pointValue(const IniFile& file, const char* section, const std::string& key) {
  const std::optional<std::string> text = file.find(section, key);
  if (!text || trim(*text).empty()) return std::nullopt;
  const std::vector<std::string> parts = splitAtCommas(*text);
  Point3 p;
  double* const axes[] = {&p.x, &p.y, &p.z};
  // With fewer than three parts the remaining axes keep Point3's defaults, so "5,6" sets only x=5
  // and y=6; parts beyond the third are ignored.
  for (size_t i = 0; i < 3 && i < parts.size(); ++i)
    *axes[i] = readNumber(trim(parts[i]));
  return p;
}

// The keys of section MACHINE that say how programs are read; a missing key keeps the default.
void readProgramSetup(const IniFile& file, ProgramSetup& programs) {
  // Reset first, so an offset or reference absent from this file does not survive from an earlier
  // load.
  programs = {};
  const std::string dialect = file.get("MACHINE", "Dialecte");
  programs.dialect = std::string(trim(dialect));
  static constexpr const char* kOffsets[] = {"G54", "G55",   "G56",   "G57",  "G58",
                                             "G59", "G59.1", "G59.2", "G59.3"};
  // Index i of kOffsets is index i of workOffsets: G54 is slot 0 and G59.3 slot 8, read from the
  // keys Origine_G54 to Origine_G59.3.
  for (size_t i = 0; i < std::size(kOffsets); ++i) {
    if (auto p = pointValue(file, "MACHINE", std::string("Origine_") + kOffsets[i]))
      programs.workOffsets[i] = *p;
  }
  programs.referenceG28 = pointValue(file, "MACHINE", "Reference_G28");
  programs.referenceG30 = pointValue(file, "MACHINE", "Reference_G30");
}

// A colour number outside the 24-bit range names no colour: the key's default applies.
int32_t colourOr(double value, int32_t fallback) {
  // Rounded before the check: 16777215.4 is kept, while 16777216 and any zero or negative value
  // give the fallback, so black (0) is never read as a colour.
  const int32_t colour = roundToInt32(value);
  return colour <= 0 || colour > kMaxColour ? fallback : colour;
}

std::string viewKey(const char* field, const char* suffix) {
  return std::string(field) + suffix;
}

// The order must match viewFields, which pairs each prefix with the field at the same index; a key
// is prefix plus suffix, such as Zoom_base.
constexpr const char* kViewFields[] = {"Xm_", "Ym_", "Zm_", "Zoom_", "PosX_", "PosY_", "PosZ_"};

std::array<float*, 7> viewFields(ViewValues& v) {
  return {&v.xm, &v.ym, &v.zm, &v.zoom, &v.posX, &v.posY, &v.posZ};
}

ViewValues readView(const IniFile& file, const char* suffix) {
  ViewValues view;
  const auto fields = viewFields(view);
  for (size_t i = 0; i < fields.size(); ++i)
    *fields[i] = static_cast<float>(readNumber(file.get("VUE", viewKey(kViewFields[i], suffix))));
  return view;
}

// One section of the rewritten file: its key lines, and what it owns of an older file.
struct OutSection {
  std::string name;
  std::vector<std::string> lines;
  std::unordered_set<std::string> keys;  // folded names written here
  bool ownsPointKeys = false;            // P1, P2... of a holder, however many were there
  bool blankAfter = true;

  void add(std::string_view key, std::string_view value) {
    lines.push_back(std::string(key) + "=" + std::string(value));
    keys.insert(foldCase(key));
  }
  // A key is owned when it is written here, or, in a holder section, when it is P followed by one
  // or more digits. P7 is owned even if only three points were written, so old surplus points are
  // dropped; P alone and P1a are not owned.
  bool owns(std::string_view key) const {
    if (keys.count(foldCase(key))) return true;
    if (!ownsPointKeys || key.size() < 2 || (key[0] != 'P' && key[0] != 'p')) return false;
    return std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
};

// Builds the owned sections in file order: CONFIG, VUE, BRUT, LIB_OUTIL, then an Outil n and
// Porte_Outil n pair per written slot, then COULEUR_OPENGL.
std::vector<OutSection> configurationSections(const Configuration& c, const PartModel& partModel,
                                              const StockSetup& s, const Magazine& magazine) {
  const ViewValues& detail = c.detailView;
  std::vector<OutSection> out;

  OutSection& config = out.emplace_back();
  config.name = "CONFIG";
  config.add("Version", applicationVersionText());

  OutSection& vue = out.emplace_back();
  vue.name = "VUE";
  vue.add("Facteur_Zoom", singleNumberText(c.zoomFactor));
  // Copies, because viewFields hands out pointers into a non-const ViewValues.
  ViewValues base = c.baseView;
  ViewValues aux = detail;
  const auto baseFields = viewFields(base);
  const auto auxFields = viewFields(aux);
  for (size_t i = 0; i < baseFields.size(); ++i)
    vue.add(viewKey(kViewFields[i], "base"), singleNumberText(*baseFields[i]));
  for (size_t i = 0; i < auxFields.size(); ++i)
    vue.add(viewKey(kViewFields[i], "Auxiliaire"), singleNumberText(*auxFields[i]));
  vue.add("PasGrille", std::to_string(c.PasGrille));
  vue.add("Chemin_fichier", c.Chemin_fichier);
  const MeshRecord& part = partModel.mesh;
  vue.add("Couleur_Piece", std::to_string(RGB_Vers_Couleur(part.red, part.green, part.blue)));
  vue.add("Couleur_Fond_Ecran",
          std::to_string(RGB_Vers_Couleur(c.background.r, c.background.g, c.background.b)));

  OutSection& brut = out.emplace_back();
  brut.name = "BRUT";
  brut.add("Increment", numberText(s.increment));
  brut.add("Origine_Brut_X", numberText(s.origin.x));
  brut.add("Origine_Brut_Y", numberText(s.origin.y));
  brut.add("Origine_Brut_Z", numberText(s.origin.z));
  brut.add("Mapping_X", numberText(s.lengthX));
  brut.add("Mapping_Y", numberText(s.lengthY));
  brut.add("Mapping_Z", numberText(s.heightZ));

  OutSection& lib = out.emplace_back();
  lib.name = "LIB_OUTIL";
  lib.add("Nom", c.library.Nom);
  lib.add("Nb_Outil", std::to_string(c.library.Nb_Outil));
  // Slots the table does not hold (the count grew since the last load) are not written: their
  // sections, if any, are kept as they are.
  const int slots = std::min<int>(c.library.Nb_Outil, static_cast<int>(magazine.tools.size()) - 1);
  // Slot 0 is not a tool, hence size minus one. With Nb_Outil 5 and a table of three entries,
  // slots 1 and 2 are written; an empty table gives -1 and writes none.
  for (int n = 1; n <= slots; ++n) {
    const ToolRecord& t = magazine.tools[n];
    OutSection& tool = out.emplace_back();
    tool.name = "Outil" + std::to_string(n);
    tool.add("Type", std::to_string(t.Type));
    tool.add("Nom", t.Nom);
    tool.add("Couleur", std::to_string(t.Couleur));
    tool.add("Diametre", numberText(t.Diametre));
    tool.add("DiametreCorp", numberText(t.DiametreCorp));
    tool.add("RayonCoin", numberText(t.RayonCoin));
    tool.add("LG", numberText(t.LG));
    tool.add("LG_Coupe", numberText(t.LG_Coupe));
    tool.add("LG_Prog", numberText(t.LG_Prog));
    tool.add("AngleCone", numberText(t.AngleCone));
    tool.add("DiametreBou", numberText(t.DiametreBou));
    tool.add("LgCone", numberText(t.LgCone));

    // A holder table shorter than the tool table writes a default holder for the slots it lacks.
    static const HolderRecord kNoHolder;
    const HolderRecord& h =
        n < static_cast<int>(magazine.holders.size()) ? magazine.holders[n] : kNoHolder;
    OutSection& holder = out.emplace_back();
    holder.name = "Porte_Outil" + std::to_string(n);
    holder.ownsPointKeys = true;
    holder.add("NB_point", std::to_string(h.NB_Point()));
    holder.add("Dec_Z", numberText(h.Dec_Z));
    for (size_t k = 0; k < h.points.size(); ++k)
      holder.add("P" + std::to_string(k + 1), holderPointText(h.points[k]));
  }
  // The light section follows the library directly.
  out.back().blankAfter = false;

  OutSection& lights = out.emplace_back();
  lights.name = "COULEUR_OPENGL";
  lights.add("DéfinitionLumières", std::to_string(c.lightMode));
  lights.add("FondEcran", numberText(c.background.r) + "," + numberText(c.background.g) + "," +
                              numberText(c.background.b));
  for (int l = 0; l < 2; ++l) {
    // Copied for the same reason as the views: lightVector needs a non-const LightValues.
    LightValues light = c.lights[l];
    for (int k = 0; k < 4; ++k) {
      const auto& v = *lightVector(light, k);
      lights.add(kLightKeys[l][k], singleNumberText(v[0]) + "," + singleNumberText(v[1]) + "," +
                                       singleNumberText(v[2]));
    }
  }
  return out;
}

// Blank means empty after trimming, so lines holding only whitespace are dropped too.
void dropTrailingBlanks(std::vector<std::string>& lines) {
  while (!lines.empty() && trim(lines.back()).empty())
    lines.pop_back();
}

// The rewritten file: the owned sections in their order, each followed by the keys of the old
// section it does not write; then the old file's other sections as they were. Text before the
// first section stays first.
std::string rebuildFile(std::vector<OutSection> sections, const IniFile& old) {
  // Maps each owned name, case-folded, to its index in sections, so old headers match whatever
  // their case.
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < sections.size(); ++i)
    index.emplace(foldCase(sections[i].name), i);

  std::vector<std::string> leading;
  std::vector<std::string> trailing;
  for (const IniFile::Block& block : old.blocks()) {
    // Text before the first header goes to leading in its original order, comments and blank lines
    // included.
    if (block.header.empty()) {
      for (const auto& line : block.lines)
        leading.push_back(line.text);
      continue;
    }
    const auto owned = index.find(foldCase(block.name));
    // A section not written here is copied whole, header first. Its trailing blank lines are
    // replaced by exactly one.
    if (owned == index.end()) {
      std::vector<std::string> lines{block.header};
      for (const auto& line : block.lines)
        lines.push_back(line.text);
      dropTrailingBlanks(lines);
      trailing.insert(trailing.end(), lines.begin(), lines.end());
      trailing.emplace_back();
      continue;
    }
    // A repeated section of an owned name was never read: the rewrite replaces it.
    if (block.repeated) continue;
    OutSection& section = sections[owned->second];
    // Only key lines carry over; comments and blank lines inside an owned section are dropped.
    // Adding each kept key to keys makes a later duplicate of it owned, so only its first
    // occurrence survives.
    for (const auto& line : block.lines) {
      if (!line.key.empty() && !section.owns(line.key)) {
        section.lines.push_back(line.text);
        section.keys.insert(foldCase(line.key));
      }
    }
  }

  std::string text;
  // Every line, the last included, ends in CRLF.
  const auto emit = [&](std::string_view line) {
    text += line;
    text += "\r\n";
  };
  dropTrailingBlanks(leading);
  for (const auto& line : leading)
    emit(line);
  // One blank line separates the leading text from the first section.
  if (!leading.empty()) emit("");
  for (const OutSection& section : sections) {
    emit("[" + section.name + "]");
    for (const auto& line : section.lines)
      emit(line);
    if (section.blankAfter) emit("");
  }
  for (const auto& line : trailing)
    emit(line);
  return text;
}

}  // namespace

void ReadConfiguration(Session& session, IniFile& file, const std::filesystem::path& path) {
  Configuration& c = session.setup.config;
  const auto number = [&](std::string_view section, std::string_view key) {
    return readNumber(file.get(section, key));
  };

  const std::string version = applicationVersionText();
  // An absent Version also differs, so a file without one is stamped too. A failed stamp only
  // shows status 20662; the rest of the configuration is still read from file.
  if (file.find("CONFIG", "Version") != version) {
    std::string error;
    if (!file.set("CONFIG", "Version", version) || !file.save(path, &error)) {
      session.Afficher_Statut(session.Msg(20662, {path.string(), error}), 0);
    }
  }

  c.baseView = readView(file, "base");
  // Only exactly zero is replaced, here by 0.01 and for the zoom factor by 0.1; negative values
  // are kept.
  if (c.baseView.zoom == 0) c.baseView.zoom = 0.01f;
  c.zoomFactor = static_cast<float>(number("VUE", "Facteur_zoom"));

  // The part colour falls back to kDefaultPartColour, and the background below to 0, when the VUE
  // number is outside the 24-bit range.
  const Rgb part = Couleur_Vers_RGB(colourOr(number("VUE", "Couleur_Piece"), kDefaultPartColour));
  session.part.setColour(part.r, part.g, part.b);

  c.background = Couleur_Vers_RGB(colourOr(number("VUE", "Couleur_Fond_Ecran"), 0));
  if (c.zoomFactor == 0) c.zoomFactor = 0.1f;

  const std::vector<std::string> fond = splitAtCommas(file.get("COULEUR_OPENGL", "FondEcran"));
  // FondEcran overrides the VUE background only with three or more parts whose sum is above zero,
  // so "0,0,0" or "5,6" leave the VUE colour in force.
  if (fond.size() >= 3) {
    const Rgb rgb{readNumber(fond[0]), readNumber(fond[1]), readNumber(fond[2])};
    if (rgb.r + rgb.g + rgb.b > 0) c.background = rgb;
  }

  // The display starts from the base view just read.
  session.display.view = c.baseView;

  c.PasGrille = roundToInt16(number("VUE", "PasGrille"));
  // Only zero takes the default 20; a negative grid step is kept.
  if (c.PasGrille == 0) c.PasGrille = 20;
  c.Chemin_fichier = file.get("VUE", "Chemin_fichier");

  c.library.Nom = file.get("LIB_OUTIL", "Nom");
  c.library.Nb_Outil = readSlotCount(file);

  c.lightMode = roundToInt16(number("COULEUR_OPENGL", "DéfinitionLumières"));
  // With lightMode zero the stored lights are not read, and c.lights keeps what it held.
  if (c.lightMode != 0) {
    for (int l = 0; l < 2; ++l) {
      for (int k = 0; k < 4; ++k) {
        // A missing key, or a list of fewer than three numbers, keeps the values in force.
        const std::optional<std::string> value = file.find("COULEUR_OPENGL", kLightKeys[l][k]);
        // The empty check is on the untrimmed text, so a value of only spaces still reaches
        // splitAtCommas and readNumber.
        if (!value || value->empty()) continue;
        const std::vector<std::string> parts = splitAtCommas(*value);
        auto& v = *lightVector(c.lights[l], k);
        for (size_t i = 0; i < 3 && i < parts.size(); ++i)
          v[i] = static_cast<float>(readNumber(parts[i]));
      }
    }
  }

  StockSetup& s = session.stock.setup;
  s.origin = {number("BRUT", "Origine_Brut_X"), number("BRUT", "Origine_Brut_Y"),
              number("BRUT", "Origine_Brut_Z")};
  // A grid step of zero or below describes no grid.
  s.increment = number("BRUT", "Increment");
  // Increment=0 and Increment=-1 both give 2.
  if (s.increment <= 0) s.increment = 2;
  const auto length = [&](const char* key) {
    const double value = number("BRUT", key);
    // Only exactly zero takes 100; a negative length is kept as read.
    return value == 0 ? 100 : value;
  };
  s.lengthX = length("Mapping_X");
  s.lengthY = length("Mapping_Y");
  s.heightZ = length("Mapping_Z");

  // A missing or unreadable value keeps the default; a rapid rate must be positive.
  CycleRates& rates = c.cycleRates;
  // Reset so that a rate missing here does not keep an earlier file's value.
  rates = {};
  if (const auto v = readWholeNumber(file.get("MACHINE", "Vitesse_Rapide")); v && *v > 0) {
    rates.rapidRate = *v;
  }
  if (const auto v = readWholeNumber(file.get("MACHINE", "Temps_Changement_Outil")); v && *v >= 0) {
    rates.toolChangeSeconds = *v;
  }

  readProgramSetup(file, c.programs);

  Init_Interpreteur_Simple(session.interp.etatSimple);
}

bool SaveConfiguration(SetupState& setup, const PartModel& part, const StockSetup& stock,
                       const Magazine& magazine, UiPort& ui) {
  const UserChannel channel{ui, setup.texts};
  const std::filesystem::path& path = setup.CheminSituation;
  // Starts as message 20501, so the status has a reason when the old file cannot be loaded and no
  // write is tried.
  const std::optional<IniFile> old = IniFile::loadForUpdate(path);
  std::string error = channel.Msg(20501);
  bool ok = false;
  if (old) {
    // The detail view is read from the file on disk, not taken from memory. The Auxiliaire keys
    // are therefore rewritten with the values they already had, and setup.config.detailView is
    // refreshed along the way.
    setup.config.detailView = readView(*old, "Auxiliaire");
    const std::string text =
        rebuildFile(configurationSections(setup.config, part, stock, magazine), *old);
    // Written in the encoding the old file was read in.
    ok = writeFileAtomically(path, encodeFileText(text, old->encoding()), &error);
  }
  if (!ok) {
    channel.Afficher_Statut(channel.Msg(20663, {path.string(), error}), 0);
  }
  return ok;
}

}  // namespace tarvelo
