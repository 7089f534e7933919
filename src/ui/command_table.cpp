#include "ui/command_table.hpp"

#include <algorithm>
#include <array>

namespace tarvelo {

namespace {

using K = ButtonKind;

constexpr std::array<ToolbarEntry, 34> kToolbar{{
    {"Open", "Ouvrir fichier ISO", K::Push},
    {"Save", "Sauver STL", K::Push},
    {"", "", K::Separator},
    {"NouveauFichier", "Nouveau Fichier ISO", K::Push},
    {"Brut", "Edition dimension  Brut", K::Push},
    {"", "", K::Separator},
    {"Simulation_fichier", "Simulation Depuis Fichier", K::Push},
    {"Simulation_richtext", "Simulation depuis contrôle richtext", K::Push},
    {"", "", K::Separator},
    {"Maillage", "Transformation en Maillage", K::Push},
    {"ReinitMapping", "Réinit Mapping", K::Push},
    {"CleanB", "Efface le bloc", K::Push},
    {"Selection", "Activation Sélection ligne de code depuis maillage", K::Push},
    {"", "", K::Separator},
    {"Selection_box", "Sélection d'une zone de zoom", K::Push},
    {"Update_box", "Réduction du mappage à la zone sélectionnée", K::Push},
    {"", "", K::Separator},
    {"ZoomFenetre", "Zoom fenêtre", K::StaysPressed},
    {"Centrer", "Centrer la vue sur le brut", K::Push},
    {"Repere", "Voir Repère", K::Toggle},
    {"", "", K::Separator},
    {"VueBase", "Vue Base", K::Push},
    {"VueDétail", "Vue Détail", K::Push},
    {"VueX", "Vue X", K::Push},
    {"VueY", "Vue Y", K::Push},
    {"VueDessus", "Vue de dessus", K::Push},
    {"SauverVue", "Sauver la vue détail", K::Push},
    {"FixerPoint", "Centrer sur le point sélectionné", K::Push},
    {"", "", K::Separator},
    {"ModeCalcul", "Mode de calcul Exate/Maillé", K::Toggle},
    {"VoirParcours", "Voir le parcours", K::Toggle},
    {"VisuPendantSimu", "Mise a jour du résultat pendant simulation", K::Toggle},
    {"TestCollAvecHolder", "Test avec porte outil", K::Toggle},
    {"VoirOutil", "Voir Outil", K::Toggle},
}};

constexpr MenuEntry kMenus[] = {
    {"&Fichier", "", "&Ouvrir fichier ISO", "Open"},
    {"&Fichier", "", "Ouvrir Projet", "OuvrirProjet"},
    {"&Fichier", "", "Charger &outil", "ChargerOutil"},
    {"&Fichier", "", "&Sauver Fichier ISO", "SauverIso"},
    {"&Fichier", "", "Sauver Projet", "SauverProjet"},
    {"&Fichier", "", "&Nouveau Fichier ISO", "NouveauFichier"},
    {"&Fichier", "", "&Charger Fichier STL", "ChargerStl"},
    {"&Fichier", "", "Sauver STL", "Save"},
    {"&Fichier", "", "Copie Ecran", "CopieEcran"},
    {"&Fichier", "", "-", ""},
    {"&Fichier", "", "&Quitter", "Quitter"},
    {"&Simulation", "", "S&imulation Controle Richtext", "Simulation_richtext"},
    {"&Simulation", "", "Simulation Depuis Fichier", "Simulation_fichier"},
    {"&Simulation", "", "Simulation ligne suivante", "Simulation_richtext_suivante"},
    {"&Simulation", "", "Analyse fichier", "AnalyseFichier"},
    {"&Simulation", "", "Transformer en  Maillage", "Maillage"},
    {"&Simulation", "", "Exporter STL", "ExporterStl"},
    {"&Simulation", "", "Supprimer bloc", "CleanB"},
    {"&Simulation", "", "ReInitMaillage", "ReInitMaillage"},
    {"&Simulation", "", "Init Couleur Resultat ", "InitCouleur"},
    {"&Simulation", "", "RAZ maillage STL", "RazStl"},
    {"&Simulation", "", "Init Maillage selon STL", "InitMaillageStl"},
    {"&Simulation", "", "Affichage &Zone Programme", "ZoneProgramme"},
    {"&Simulation", "", "Re&Numérotation fichier Iso", "Renumeroter"},
    {"&Simulation", "", "RAZ affichage", "RAZ_Affichage"},
    {"Ou&tils", "", "&Sauver Liste outils", "SauverOutils"},
    {"Ou&tils", "", "Changer couleur", "ChangerCouleur"},
    {"Ou&tils", "", "Définir outil", "DefinirOutil"},
    {"Ou&tils", "", "Charger Librairie", "ChargerLibrairie"},
    {"&Pièce", "", "Pièce Visible", "VoirPièce", true},
    {"&Pièce", "Transfromation", "Convertir Metrique", "ConvertirMetrique"},
    {"&Pièce", "Transfromation", "Convertir INCH", "ConvertirInch"},
    {"&Pièce", "", "Comparer avec la pièce", "ComparerPiece"},
    {"&Pièce", "", "Carte de comparaison", "CarteComparaison", true},
    {"Parcours", "", "Voir parcours", "VoirParcours", true},
    {"Parcours", "", "Visualisation exacte", "ModeCalcul", true},
    {"Parcours", "", "Rapides axe par axe", "RapidesAxeParAxe", true},
    {"Parcours", "Dialecte des programmes", "Automatique (selon le programme)", "Dialecte_auto",
     true},
    {"Parcours", "Dialecte des programmes", "NUM", "Dialecte_num", true},
    {"Parcours", "Dialecte des programmes", "ISO (Fanuc, Haas)", "Dialecte_iso", true},
    {"Parcours", "Dialecte des programmes", "RS274NGC (LinuxCNC, Mach3, Grbl)", "Dialecte_rs274",
     true},
    {"Parcours", "Dialecte des programmes", "Siemens 840D", "Dialecte_siemens", true},
    {"Vue", "VuevStandard", "Vue X+", "VueX+"},
    {"Vue", "VuevStandard", "Vue Y+", "VueY+"},
    {"Vue", "VuevStandard", "Vue Z+", "VueZ+"},
    {"Vue", "VuevStandard", "Vue X-", "VueX-"},
    {"Vue", "VuevStandard", "Vue Y-", "VueY-"},
    {"Vue", "VuevStandard", "Vue Z-", "VueZ-"},
    {"Vue", "", "Vue Base", "VueBase"},
    {"Vue", "", "Vue Détail", "VueDétail"},
    {"Vue", "", "Dernière Vue", "DerniereVue"},
    {"Vue", "", "Voir Repère", "Repere", true},
    {"Vue", "", "Centrer Point", "CentrerPoint"},
    {"Vue", "", "Raz position", "RazPosition"},
    {"Vue", "", "Voir Point Rotation", "VoirPointRotation", true},
    {"O&ptions", "", "Définition Brut", "VisuOutil"},
    {"O&ptions", "", "Def origine", "DefOrigine"},
    {"O&ptions", "", "Info &Vue", "InfoVue"},
    {"O&ptions", "", "&Update Info Vue", "UpdateInfoVue"},
    {"O&ptions", "", "Update Info Vue Auxiliaire", "UpdateInfoVueAux"},
    {"O&ptions", "", "Couleur Piece", "CouleurPiece"},
    {"O&ptions", "", "&Raz Affichage parcours outil", "RazParcours"},
    {"O&ptions", "", "&RAZ Log", "RazLog"},
    {"O&ptions", "", "Options", "Option"},
    {"A propos", "", "Version", "Version"},
};

constexpr KeyEntry kKeys[] = {
    {"ExecuteSuivant", "F5", "Continuer la simulation depuis la ligne suivante"},
    {"Simulation_richtext_debut", "Ctrl+F5", "Simulation depuis le début"},
    {"Simulation_richtext_suivante", "F10", "Simulation ligne suivante"},
    {"Stop", "Shift+F5", "Arrêt de la simulation"},
    {"StopErreur", "Ctrl+E", "Arrêt sur erreur"},
    {"RAZ_Affichage", "Ctrl+R", "RAZ affichage"},
};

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

std::span<const ToolbarEntry> toolbarEntries() {
  return kToolbar;
}

std::span<const MenuEntry> menuEntries() {
  return kMenus;
}

std::span<const KeyEntry> keyEntries() {
  return kKeys;
}

bool changesWhatARunUses(std::string_view command) {
  return std::find(std::begin(kChangingCommands), std::end(kChangingCommands), command) !=
         std::end(kChangingCommands);
}

}  // namespace tarvelo
