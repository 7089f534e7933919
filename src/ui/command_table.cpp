/*
 * Holds the fixed command tables the window builds its toolbar, menus and shortcuts from, and the
 * list of commands refused while a run is in progress. Each table is a constexpr array handed out
 * as a span, so callers see the entries in declaration order without a copy. Command keys tie the
 * tables together: a toolbar button and a menu item with the same key run the same command.
 */
#include "ui/command_table.hpp"

#include <algorithm>
#include <array>

namespace tarvelo {

namespace {

using K = ButtonKind;

// The count must match the entries: fewer initialisers would value-initialise the rest, adding
// trailing entries with an empty key, tooltip 0 and kind Separator, while more would not compile.
// Several tooltips reuse the caption number of the menu item with the same key (Save 23027,
// Simulation_fichier 23031, VueBase 23063, VueDétail 23064, Repere 23066), so the button and the
// item show the same text.
constexpr std::array<ToolbarEntry, 34> kToolbar{{
    {"Open", 23100, K::Push},
    {"Save", 23027, K::Push},
    {"", 0, K::Separator},
    {"NouveauFichier", 23101, K::Push},
    {"Brut", 23102, K::Push},
    {"", 0, K::Separator},
    {"Simulation_fichier", 23031, K::Push},
    {"Simulation_richtext", 23103, K::Push},
    {"", 0, K::Separator},
    {"Maillage", 23104, K::Push},
    {"ReinitMapping", 23105, K::Push},
    {"CleanB", 23106, K::Push},
    {"Selection", 23107, K::Push},
    {"", 0, K::Separator},
    {"Selection_box", 23108, K::Push},
    {"Update_box", 23109, K::Push},
    {"", 0, K::Separator},
    {"ZoomFenetre", 23110, K::StaysPressed},
    {"Centrer", 23111, K::Push},
    {"Repere", 23066, K::Toggle},
    {"", 0, K::Separator},
    {"VueBase", 23063, K::Push},
    {"VueDétail", 23064, K::Push},
    {"VueX", 23112, K::Push},
    {"VueY", 23113, K::Push},
    {"VueDessus", 23114, K::Push},
    {"SauverVue", 23115, K::Push},
    {"FixerPoint", 23116, K::Push},
    {"", 0, K::Separator},
    {"ModeCalcul", 23117, K::Toggle},
    {"VoirParcours", 23118, K::Toggle},
    {"VisuPendantSimu", 23119, K::Toggle},
    {"TestCollAvecHolder", 23120, K::Toggle},
    {"VoirOutil", 23121, K::Toggle},
}};

// The captions are numbers of the text table (the menu item's, 0 for a separator), so that
// the menus speak the language chosen; the dialects keep the names the reader's texts give.
constexpr MenuEntry kMenus[] = {
    {23000, 0, 23020, "Open"},
    {23000, 0, 23021, "OuvrirProjet"},
    {23000, 0, 23022, "ChargerOutil"},
    {23000, 0, 23023, "SauverIso"},
    {23000, 0, 23024, "SauverProjet"},
    {23000, 0, 23025, "NouveauFichier"},
    {23000, 0, 23026, "ChargerStl"},
    {23000, 0, 23027, "Save"},
    {23000, 0, 23028, "CopieEcran"},
    {23000, 0, 0, ""},
    {23000, 0, 23029, "Quitter"},
    {23001, 0, 23030, "Simulation_richtext"},
    {23001, 0, 23031, "Simulation_fichier"},
    {23001, 0, 23032, "Simulation_richtext_suivante"},
    {23001, 0, 23033, "AnalyseFichier"},
    {23001, 0, 23034, "Maillage"},
    {23001, 0, 23035, "ExporterStl"},
    {23001, 0, 23036, "CleanB"},
    {23001, 0, 23037, "ReInitMaillage"},
    {23001, 0, 23038, "InitCouleur"},
    {23001, 0, 23039, "RazStl"},
    {23001, 0, 23040, "InitMaillageStl"},
    {23001, 0, 23041, "ZoneProgramme"},
    {23001, 0, 23042, "Renumeroter"},
    {23001, 0, 23043, "RAZ_Affichage"},
    {23002, 0, 23044, "SauverOutils"},
    {23002, 0, 23045, "ChangerCouleur"},
    {23002, 0, 23046, "DefinirOutil"},
    {23002, 0, 23047, "ChargerLibrairie"},
    {23003, 0, 23048, "VoirPièce", true},
    {23003, 23010, 23049, "ConvertirMetrique"},
    {23003, 23010, 23050, "ConvertirInch"},
    {23003, 0, 23051, "ComparerPiece"},
    {23003, 0, 23052, "CarteComparaison", true},
    {23004, 0, 23053, "VoirParcours", true},
    {23004, 0, 23054, "ModeCalcul", true},
    {23004, 0, 23055, "RapidesAxeParAxe", true},
    {23004, 23012, 23056, "Dialecte_auto", true},
    {23004, 23012, 22110, "Dialecte_num", true},
    {23004, 23012, 22111, "Dialecte_iso", true},
    {23004, 23012, 22112, "Dialecte_rs274", true},
    {23004, 23012, 22113, "Dialecte_siemens", true},
    {23005, 23011, 23057, "VueX+"},
    {23005, 23011, 23058, "VueY+"},
    {23005, 23011, 23059, "VueZ+"},
    {23005, 23011, 23060, "VueX-"},
    {23005, 23011, 23061, "VueY-"},
    {23005, 23011, 23062, "VueZ-"},
    {23005, 0, 23063, "VueBase"},
    {23005, 0, 23064, "VueDétail"},
    {23005, 0, 23065, "DerniereVue"},
    {23005, 0, 23066, "Repere", true},
    {23005, 0, 23067, "CentrerPoint"},
    {23005, 0, 23068, "RazPosition"},
    {23005, 0, 23069, "VoirPointRotation", true},
    {23006, 0, 23070, "VisuOutil"},
    {23006, 0, 23071, "DefOrigine"},
    {23006, 0, 23072, "InfoVue"},
    {23006, 0, 23073, "UpdateInfoVue"},
    {23006, 0, 23074, "UpdateInfoVueAux"},
    {23006, 0, 23075, "CouleurPiece"},
    {23006, 0, 23076, "RazParcours"},
    {23006, 0, 23077, "RazLog"},
    {23006, 0, 23078, "Option"},
    {23007, 0, 23079, "Version"},
};

// Simulation_richtext_suivante and RAZ_Affichage use the caption numbers of their menu items
// (23032, 23043) as their descriptions; the others have numbers of their own.
constexpr KeyEntry kKeys[] = {
    {"ExecuteSuivant", "F5", 23130},
    {"Simulation_richtext_debut", "Ctrl+F5", 23131},
    {"Simulation_richtext_suivante", "F10", 23032},
    {"Stop", "Shift+F5", 23132},
    {"StopErreur", "Ctrl+E", 23133},
    {"RAZ_Affichage", "Ctrl+R", 23043},
};

// Matched by exact key, so a command added to a table is not refused during a run until its key is
// also listed here. The list also holds RecentFile, which has no entry in these tables.
constexpr std::string_view kChangingCommands[] = {
    "Open",
    "NouveauFichier",
    "Brut",
    "OuvrirProjet",
    "ChargerOutil",
    "ChargerLibrairie",
    "ChargerStl",
    "RapidesAxeParAxe",
    "Dialecte_auto",
    "Dialecte_num",
    "Dialecte_iso",
    "Dialecte_rs274",
    "Dialecte_siemens",
    "Simulation_fichier",
    "Simulation_richtext",
    "Maillage",
    "ReinitMapping",
    "CleanB",
    "Update_box",
    "ReInitMaillage",
    "InitCouleur",
    "RazStl",
    "InitMaillageStl",
    "Renumeroter",
    "RAZ_Affichage",
    "ConvertirMetrique",
    "ConvertirInch",
    "AnalyseFichier",
    "Simulation_richtext_debut",
    "Simulation_richtext_suivante",
    "ExecuteSuivant",
    "ChangerCouleur",
    "DefinirOutil",
    "SauverOutils",
    "RecentFile",
};

}  // namespace

// The arrays have static storage, so the returned spans stay valid for the whole program.
std::span<const ToolbarEntry> toolbarEntries() {
  return kToolbar;
}

std::span<const MenuEntry> menuEntries() {
  return kMenus;
}

std::span<const KeyEntry> keyEntries() {
  return kKeys;
}

// A linear search over the 35 keys with exact, case-sensitive comparison; an empty or unknown
// command gives false.
bool changesWhatARunUses(std::string_view command) {
  return std::find(std::begin(kChangingCommands), std::end(kChangingCommands), command) !=
         std::end(kChangingCommands);
}

}  // namespace tarvelo
