#include "base/text_table.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/text.hpp"

namespace tarvelo {

namespace {

struct Text {
  int32_t id;
  const char* french;
  const char* english;
};

// One entry per number, with its wording in each language. Texts that serve as prefixes end
// without a blank (a table loses trailing blanks); the values a text shows stand in it as %1,
// %2... The program's own texts are numbered from 20000 up, a hundred numbers per subsystem.
constexpr Text kTexts[] = {
    {2, "Halvicor", "Halvicor"},
    {100, "Vous devez relancer le programme pour avoir les bons réglages",
     "You must restart the program to get the right settings"},
    {154, "Répertoire Racine ou Null  interdit", "Root or Null Directory forbiden"},
    {1524, "Condition : %1", "Condition: %1"},
    {1530, "Origine pièce X", "Part origin X"},
    {1531, " Y", " Y"},
    {1532, " Z", " Z"},
    {1534, "Origine programme X", "Program origin X"},
    {1535, "Position X", "Position X"},
    {1536, "Machine : %1", "Machine: %1"},
    {1537, " outil(s)", " tool(s)"},
    {1540, "Evénements de simulation", "Simulation events"},
    {1541, "Changements d'outil", "Tool changes"},
    {1542, "Evénements", "Events"},
    {1543, "Temps", "Time"},
    {1544, "Temps d'usinage : %1", "Machining time: %1"},
    {1545, "Zone programmée", "Programmed extent"},
    {1546, "Point mini", "Minimum point"},
    {1547, "Point maxi", "Maximum point"},
    {1548, "Passage n° %1", "Pass %1"},
    {1623, "Changement d'outil refusé", "Tool change refused"},
    {1624, "Arrêt programme (M0)", "Program stop (M0)"},
    {1625, "Arrêt demandé pendant l'attente M0", "Stop requested while waiting at M0"},
    {1633, "Affectation L", "Assignment L"},
    {1641, "Simulation arrêtée à la demande", "Simulation stopped on request"},
    {1642, "Saut au bloc N", "Jump to block N"},
    {1675, "Pas à pas : Entrée pour le bloc suivant", "Step by step: Enter for the next block"},
    {1676, "Fin de programme rencontrée dans le sous-programme",
     "End of program met in the sub-program"},
    {1677, "Arrêt sur point d'arrêt", "Stopped at a breakpoint"},
    {1681, "L", "L"},
    {1691, "G2 : collision de l'outil", "G2: tool collision"},
    {1692, "G2 : collision du porte-outil", "G2: holder collision"},
    {1693, "G2 : collisions de l'outil et du porte-outil", "G2: tool and holder collisions"},
    {1694, "G3 : collision de l'outil", "G3: tool collision"},
    {1695, "G3 : collision du porte-outil", "G3: holder collision"},
    {1696, "G3 : collisions de l'outil et du porte-outil", "G3: tool and holder collisions"},
    {2012, "Vous devez charger la situation avant de simuler",
     "You must load the situation before simulating"},
    {2030, "Erreur dans le tracé de l'arc", "Error in drawing the arc"},
    {7011, "Emplacement Vide", "Empty slot"},

    // The program's name, as the title of its boxes.
    {20000, "Tarvelo", "Tarvelo"},

    // The interpreters, the evaluator and the sub-programs.
    {20100, "L%1 : variable hors de la table L0..L%2, affectation ignorée",
     "L%1: variable outside the table L0..L%2, assignment ignored"},
    {20101, "Rayon %1 trop petit pour joindre le début et la fin de l'arc : bloc ignoré",
     "Radius %1 too small to join the start and the end of the arc: block ignored"},
    {20102, "Arc", "Arc"},
    {20103, "ERROR Subroutine Execute_Deplacement_Circulaire in Module Déplacement",
     "ERROR in the circular move"},
    {20110, "Valeur de '%1' inconnue", "Value of '%1' unknown"},
    {20111, "'%1' non valide à la fin de l'expression",
     "'%1' not valid at the end of the expression"},
    {20112, "Expression trop imbriquée (plus de %1 niveaux)",
     "Expression nested too deep (more than %1 levels)"},
    {20113, "'%1' attendu", "'%1' expected"},
    {20114, "Variable '%1' inconnue", "Unknown variable '%1'"},
    {20115, "Fonction '%1()' inconnue", "Unknown function '%1()'"},
    {20116, "'%1' n'est pas un nom de variable valide", "'%1' is not a valid variable name"},
    {20120, "Lecture interrompue après la ligne %1 : fichier modifié ou illisible %2",
     "Reading stopped after line %1: file changed or unreadable %2"},
    {20121, "G77 : plus de %1 appels imbriqués, simulation arrêtée",
     "G77: more than %1 nested calls, simulation stopped"},
    {20122, "G77 : plus de %1 blocs exécutés, simulation arrêtée",
     "G77: more than %1 blocks run, simulation stopped"},

    // Tool changes and straight moves.
    {20200, "Chargement de T%1", "Loading T%1"},
    {20201, "Outil Inexistant dans magasin courant", "No such tool in the current magazine"},
    {20202, "Pas d'outil dans le magasin !!!!!", "No tool in the magazine !!!!!"},
    {20210, "Ligne :%1", "Line :%1"},
    {20211, "PO Ligne :%1{+%2}", "Holder line :%1{+%2}"},

    // The stock and the removal.
    {20300, "Limite de résolution dépasssée", "Resolution limit exceeded"},
    {20301, "Pas de convergence aprés %1 itérations\r\rY=%2  A=%3  D=%4  Eps=%5",
     "No convergence after %1 iterations\r\rY=%2  A=%3  D=%4  Eps=%5"},
    {20302, "Fin de conversion de maillage", "Mesh conversion finished"},
    {20303, "Erreur memoire", "Memory error"},
    {21400, "Pas de la grille %1 mm au lieu de %2 mm : plus de %3 nœuds (limite de résolution)",
     "Grid step %1 mm instead of %2 mm: more than %3 nodes (resolution limit)"},
    {21401, "STL binaire", "Binary STL"},

    // Reading and writing STL files.
    {20400, "CHARGEMENT DE %1", "LOADING %1"},
    {20401, "ATTENTION FICHIER STL INEXISTANT !!!", "WARNING STL FILE NOT FOUND !!!"},
    {20402, "Maillage de %1 Facettes", "Mesh of %1 Facets"},
    {20403, " Sauver STL", " Save STL"},
    {20404, " Sauver Direct STL", " Save Direct STL"},
    {20405, "Attention pas de Mesh chargé ou calculé", "Warning no Mesh loaded or computed"},
    {20406, "Sauvegarde fichier STL", "Save STL file"},
    {20407, "Fichier STL|*.stl", "STL file|*.stl"},
    {20408, "Fin Ecriture fichier STL :%1", "End of writing STL file :%1"},
    {20409, "Erreur Ecriture fichier STL :%1", "Error writing STL file :%1"},
    {20410, "Fin Ecriture Fichier STL :%1", "End of writing STL File :%1"},
    {20411, "Erreur Ecriture Fichier STL :%1", "Error writing STL File :%1"},

    // The user settings.
    {20500, "aucun dossier de configuration (HOME et XDG_CONFIG_HOME absents)",
     "no configuration folder (HOME and XDG_CONFIG_HOME unset)"},
    {20501, "fichier illisible", "unreadable file"},
    {20502, "ERREUR DE CREATION DE CLEF", "ERROR CREATING KEY"},
    {20503, "ERREUR D'ECRITURE DE CLEF", "ERROR WRITING KEY"},
    {20504, "%1\n\nClef : %2\n\nCode d'erreur : %3", "%1\n\nKey: %2\n\nError code: %3"},
    {20505, "Erreur d'écriture des réglages", "Error writing the settings"},

    // The runs, the set-up and simulation trees, the situation, project and library files.
    {20600, "Vous devez charger un fichier !!!!!", "You must load a file !!!!!"},
    {20601, "Vous devez ouvrir un fichier Iso pour le simuler !!!!!",
     "You must open an ISO file to simulate it !!!!!"},
    {20602, "Vous devez charger le Situation !!!!!", "You must load the Situation !!!!!"},
    {20603, "Arret simulation sur erreur chargement outil",
     "Simulation stopped on a tool loading error"},
    {20604, "temps departs %1", "start time %1"},
    {20605, "temps fin %1", "end time %1"},
    {20606, "temps diff %1", "time taken %1"},
    {20607, "Temps Fin Calcul %1", "Calculation end time %1"},
    {20608, "Durée Calcul %1", "Calculation time %1"},
    {20609, "Temps Fin Affichage RESULTAT_USINAGE %1", "Display end time RESULTAT_USINAGE %1"},
    {20610, "Durée affichage RESULTAT_USINAGE %1", "Display time RESULTAT_USINAGE %1"},
    {20611, "Temps Fin Affichage RESULTAT_USINAGE Détail %1",
     "Display end time RESULTAT_USINAGE Detail %1"},
    {20612, "Durée affichage RESULTAT_USINAGE Détail %1",
     "Display time RESULTAT_USINAGE Detail %1"},
    {20613, "Outil(s)", "Tool(s)"},
    {20614, "Evénement(s)", "Event(s)"},
    {20615, "Réinitialisation  mapping", "Resetting the mapping"},
    {20616, "Fin de réinitialisation mapping", "End of the mapping reset"},
    {20617, "Réinitialisation  Brut", "Resetting the stock"},
    {20618, "Fin de réinitialisation brut", "End of the stock reset"},
    {20620, "Increment :%1", "Increment :%1"},
    {20621, "Longueur (X) :%1", "Length (X) :%1"},
    {20622, "Largeur  (Y) :%1", "Width  (Y) :%1"},
    {20623, "Hauteur  (Z) :%1", "Height  (Z) :%1"},
    {20624, "Origine (X) :%1", "Origin (X) :%1"},
    {20625, "        (Y) :%1", "       (Y) :%1"},
    {20626, "        (Z) :%1", "       (Z) :%1"},
    {20627, "Incrément :%1", "Increment :%1"},
    {20628, "Longueur (X):%1", "Length (X):%1"},
    {20629, "Largeur (Y) :%1", "Width (Y) :%1"},
    {20630, "Hauteur (Z) :%1", "Height (Z) :%1"},
    {20631, "Origine (Y) :%1", "Origin (Y) :%1"},
    {20632, "Origine (Z) :%1", "Origin (Z) :%1"},
    {20640, "ATTENTION FICHIER ILLISIBLE !!!", "WARNING UNREADABLE FILE !!!"},
    {20641, "ATTENTION FICHIER INEXISTANT !!!", "WARNING FILE NOT FOUND !!!"},
    {20642, "lecture impossible", "cannot be read"},
    {20643, "valeur impossible à écrire", "value cannot be written"},
    {20644, "Impossible d'écrire dans %1 : %2", "Cannot write into %1: %2"},
    {20645, "Nb_Outil=%1 : bibliothèque limitée à %2 outils",
     "Nb_Outil=%1: library limited to %2 tools"},
    {20646, "Brut Usinage", "Machining stock"},
    {20647, "Bibliothèque outil %1 Outil(s)", "Tool library %1 Tool(s)"},
    {20648, "Liste Fichier", "File list"},
    {20650, "FB%1", "BM%1"},
    {20651, "FP%1", "FM%1"},
    {20652, "FT%1R%2", "TM%1R%2"},
    {20653, "FC %1 A %2", "CM %1 A %2"},
    {20654, "Foret %1 A %2", "Drill %1 A %2"},
    {20660, "Impossible d'enregistrer le projet %1 : %2", "Cannot save the project %1: %2"},
    {20661, "Projet illisible : %1", "Unreadable project: %1"},
    {20662, "Impossible d'écrire la version dans %1 : %2", "Cannot write the version into %1: %2"},
    {20663, "Impossible d'enregistrer %1 : %2", "Cannot save %1: %2"},
    {20664, "Collision Porte-outil détectée Lg=%1", "Holder collision detected Lg=%1"},
    {20665, "Impossible de créer %1", "Cannot create %1"},
    {20666, "TOOL_LIB : nom de librairie refusé %1", "TOOL_LIB: library name refused %1"},
    {20667, "Impossible d'écrire %1 dans %2", "Cannot write %1 into %2"},

    // The desktop application's main window.
    {20700, "Simulation en cours : commande refusée (Échap arrête la simulation)",
     "A run is in progress: command refused (Esc stops the run)"},
    {20701, "Fichiers récents", "Recent files"},
    {20703,
     "Simulateur d'usinage 3 axes : le résultat est une simulation et ne remplace pas "
     "la vérification du programme sur la machine.",
     "3-axis machining simulator: the result is a simulation and does not replace checking the "
     "program on the machine."},
    {20705, "Le programme a été modifié. Enregistrer les modifications ?",
     "The program has been modified. Save the changes?"},
    {20706, "Impossible d'enregistrer %1", "Cannot save %1"},
    {20707, "Impossible de lire %1", "Cannot read %1"},
    {20708, "%1 lignes · %2 lignes/s · reste %3", "%1 lines · %2 lines/s · %3 left"},

    // The tool definition window's checks; the leading blank is the message's own.
    {20760, " Diamètre de bout d'outil doit être inférieur au Diamètre outil",
     " Tip diameter must be smaller than the tool diameter"},
    {20761, " Angle nul ou >=90 interdit", " Zero angle or >=90 not allowed"},
    {20762, " Lg Cone supérieur à longueur outil : %1",
     " Cone length greater than tool length: %1"},

    // The drawing of the tool window.
    {21000, "Affichage des Layers", "Layers shown"},
    {21001, "KT CAD (%1 Selected)", "KT CAD (%1 Selected)"},

    // The machined stock against the design part; rapids axis by axis.
    {21300, "Comparaison avec la pièce", "Comparison with the part"},
    {21301, "Tolérance %1 mm : creusement maxi %2 mm, surépaisseur maxi %3 mm",
     "Tolerance %1 mm: deepest gouge %2 mm, largest excess %3 mm"},
    {21302, "Creusement %1 mm en X%2 Y%3, ligne %4", "Gouge %1 mm at X%2 Y%3, line %4"},
    {21303, "Aucun creusement au-delà de la tolérance", "No gouge beyond the tolerance"},
    {21304, "Pas de pièce à comparer : chargez un fichier STL",
     "No part to compare: load an STL file"},
    {21305, "Comparer avec la pièce", "Compare with the part"},
    {21306, "Surface creusée %1 mm², volume %2 mm³", "Gouged area %1 mm², volume %2 mm³"},
    {21307, "Creusement au-delà de la tolérance : %1 mm", "Gouge beyond the tolerance: %1 mm"},
    {21310, "Rapides axe par axe", "Rapids axis by axis"},
    {21311, "Carte de comparaison", "Comparison map"},
    {21312, "Creusement jusqu'à %1 mm", "Gouge down to %1 mm"},
    {21313, "Dans la tolérance ±%1 mm", "Within tolerance ±%1 mm"},
    {21314, "Surépaisseur jusqu'à %1 mm", "Excess up to %1 mm"},
    {21315, "Non comparé", "Not compared"},
    {21320, "Brut automatique", "Automatic stock"},
    {21321, "Marge", "Margin"},
    {21322, "Le brut couvre l'étendue du programme, élargie de la marge en X, Y et en dessous",
     "The stock covers the program's extent, widened by the margin in X, Y and below"},
    {21323, "Le programme n'a pas pu être analysé : brut inchangé",
     "The program could not be analysed: stock unchanged"},
    // What a run over a whole program watches: time, warnings, limits.
    {20771, "Déplacement en avance sans F programmé (%1) : compté à la vitesse rapide (%2 mm/min)",
     "Feed move with no F programmed (%1): counted at the rapid rate (%2 mm/min)"},
    {20772,
     "Pas de grille %1 mm grossier pour l'outil T%2 (rayon %3 mm) : un pas de %4 mm conviendrait",
     "Grid step %1 mm is coarse for tool T%2 (radius %3 mm): a step of %4 mm would fit"},
    {20773, "Aucun outil monté pendant les déplacements : rien n'est usiné",
     "No tool mounted during the moves: nothing is cut"},
    {20774,
     "Les déplacements n'atteignent jamais le brut (X %1 à %4, Y %2 à %5, Z %3 à %6) : rien "
     "n'est usiné",
     "The moves never reach the stock (X %1 to %4, Y %2 to %5, Z %3 to %6): nothing is cut"},
    {20775,
     "Ligne %1 ignorée, adresses en minuscules : %2 (les lignes suivantes de ce genre aussi)",
     "Line %1 skipped, lower-case addresses: %2 (later such lines too)"},
    {20776, "Arrêt : limite de %1 lignes atteinte", "Stopped: limit of %1 lines reached"},
    {20777, "Arrêt : limite de temps de %1 s atteinte", "Stopped: time limit of %1 s reached"},
    {20778, "Le programme ne fait aucun déplacement : rien n'est usiné",
     "The program makes no move: nothing is cut"},
    {21002, "Coordonnées point -- (%1,%2)", "Point coordinates -- (%1,%2)"},
    // DXF import and drawing files of the tool window.
    {21100, "Dessin DXF %1", "DXF drawing %1"},
    {21101, "Ligne %1 : code de groupe attendu, lu « %2 »",
     "Line %1: group code expected, read \"%2\""},
    {21102, "Ligne %1 : code de groupe sans valeur", "Line %1: group code without a value"},
    {21103, "Ligne %1 : ligne trop longue", "Line %1: line too long"},
    {21104, "Ligne %1 : trop d'entités, lecture arrêtée",
     "Line %1: too many entities, reading stopped"},
    {21105, "Ligne %1 : trop de points, lecture arrêtée",
     "Line %1: too many points, reading stopped"},
    {21106, "Ligne %1 : fin du fichier dans la section %2",
     "Line %1: the file ends inside section %2"},
    {21107, "Le bloc %1 s'insère lui-même : insertion ignorée",
     "Block %1 inserts itself: insert left out"},
    {21108, "Le bloc %1 donne trop d'entités : insertion ignorée",
     "Block %1 expands to too many entities: insert left out"},
    {21109, "Ligne %1 : fichier DXF binaire, non lu", "Line %1: binary DXF file, not read"},
    {21110, "%1 valeur(s) illisible(s) ignorée(s), la première ligne %2",
     "%1 unreadable value(s) skipped, the first on line %2"},
    {21150, "Le dessin n'a pas pu être écrit dans %1 : %2",
     "The drawing could not be written to %1: %2"},

    // The reader of the world's dialects (22000-22049).
    {22000, "« %1 » illisible, ligne %2 : le reste du bloc est lu",
     "Cannot read \"%1\", line %2: the rest of the block is read"},
    {22001, "Paramètre %1 lu sans valeur, ligne %2 : 0 est pris",
     "Parameter %1 read with no value, line %2: 0 is taken"},
    {22002, "Adresse %1 deux fois dans un bloc, ligne %2 : la dernière valeur est prise",
     "Address %1 twice in a block, line %2: the last value is taken"},
    {22003, "Commentaire « %1 » non fermé, ligne %2 : la fin de la ligne est un commentaire",
     "Comment \"%1\" not closed, line %2: the rest of the line is a comment"},
    {22004, "Calcul impossible « %1 », ligne %2 : 0 est pris",
     "Cannot compute \"%1\", line %2: 0 is taken"},
    {22005, "Expression trop imbriquée « %1 », ligne %2 : mot ignoré",
     "Expression nested too deep \"%1\", line %2: word ignored"},
    {22006, "Nombre hors limites « %1 », ligne %2 : ignoré",
     "Number out of range \"%1\", line %2: ignored"},
    {22007, "Sous-programme %1 introuvable, ligne %2 : appel ignoré",
     "Sub-program %1 not found, line %2: call ignored"},
    {22008, "%1 : plus de %3 appels imbriqués, ligne %2 : appel ignoré",
     "%1: more than %3 nested calls, line %2: call ignored"},
    {22009, "%1 : cible du saut introuvable, ligne %2 : saut ignoré",
     "%1: jump target not found, line %2: jump ignored"},
    {22010, "« %1 » sans son début, ligne %2 : ignoré",
     "\"%1\" without its opening, line %2: ignored"},
    {22011, "« %1 » sans sa fin, ligne %2 : la suite du programme n'est pas lue",
     "\"%1\" without its end, line %2: the rest of the program is not read"},
    {22012, "%1 dans le programme principal, ligne %2 : fin du programme",
     "%1 in the main program, line %2: end of the program"},
    {22013,
     "Plus de %1 lignes lues sans bloc à exécuter (boucle sans fin ?), ligne %2 : lecture arrêtée",
     "More than %1 lines read with no block to run (an endless loop?), line %2: reading stopped"},
    {22014, "%1 non pris en charge, ligne %2 : ignoré", "%1 not supported, line %2: ignored"},
    {22015, "Variable %1 non déclarée, ligne %2 : elle vaut 0 au départ",
     "Variable %1 not declared, line %2: it starts at 0"},
    {22016, "Le programme principal s'arrête au début du programme %1, ligne %2",
     "The main program stops where program %1 starts, line %2"},

    // The interpreter of the world's dialects (22050-22099).
    {22050, "%1 non exécuté, première fois ligne %2", "%1 not carried out, first at line %2"},
    {22051, "Ligne %1 : le rayon de l'arc vaut %2 au début et %3 à la fin",
     "Line %1: the arc's radius is %2 at its start and %3 at its end"},
    {22052,
     "Ligne %1 : le rayon %2 ne peut atteindre le point final (demi-corde %3) : exécution arrêtée",
     "Line %1: radius %2 cannot reach the end point (half chord %3): run stopped"},
    {22053,
     "Ligne %1 : un arc donné par son rayon ne peut être un cercle complet : exécution arrêtée",
     "Line %1: an arc given by its radius cannot be a full circle: run stopped"},
    {22054, "Ligne %1 : arc sans centre ni rayon : exécution arrêtée",
     "Line %1: an arc with neither centre nor radius: run stopped"},
    {22055, "Ligne %1 : le centre de l'arc est son point de départ : exécution arrêtée",
     "Line %1: the arc's centre is its start point: run stopped"},
    {22056, "Exécution arrêtée après %1 blocs (boucle sans fin ?)",
     "Run stopped after %1 blocks (an endless loop?)"},
    {22057, "Ligne %1 : aucun outil nommé %2", "Line %1: no tool named %2"},
    {22058, "Mouvements d'usinage sans avance, le premier ligne %1",
     "Feed moves with no feed rate, the first at line %1"},
    {22059, "Ligne %1 : %2 sans %3 : exécution arrêtée", "Line %1: %2 without %3: run stopped"},
    {22060, "Ligne %1 : %2 sans Q, percé d'une traite", "Line %1: %2 without Q, drilled in one go"},
    {22061, "Ligne %1 : %2 sans plan R, la hauteur courante est prise",
     "Line %1: %2 without an R plane, the current height is taken"},
    {22062, "Ligne %1 : mouvement en inverse du temps sans F, le dernier F est pris",
     "Line %1: an inverse time move without F, the last F is taken"},
    {22063,
     "Ligne %1 : la position de référence de %2 n'est pas donnée : l'outil monte droit à la "
     "hauteur de sécurité",
     "Line %1: the reference position of %2 is not set: the tool goes straight up to the safe "
     "height"},
    {22064,
     "Ligne %1 : mots d'axe sans code de mouvement (au début ou après G80), exécutés en %2 ; "
     "LinuxCNC s'arrête ici",
     "Line %1: axis words with no motion code (at the start or after G80), run as %2; LinuxCNC "
     "stops here"},
    {22065,
     "Ligne %1 : %2 descend en coordonnées machine jusqu'à Z %3 : les décalages d'origine sont-ils "
     "donnés ?",
     "Line %1: %2 goes down in machine coordinates to Z %3: are the work offsets set?"},
    {22066, "Ligne %1 : correction de rayon : %2 : exécution arrêtée",
     "Line %1: cutter radius compensation: %2: run stopped"},
    {22067, "Ligne %1 : %2 ne désigne aucun décalage d'origine, non exécuté",
     "Line %1: %2 names no work offset, not carried out"},
    {22068, "Ligne %1 : P%2 n'est pas un nombre de tours, un tour pris",
     "Line %1: P%2 is no number of turns, one turn taken"},
    {22070, "le mouvement d'approche n'est pas plus long que le rayon de l'outil",
     "the entry move is not longer than the tool radius"},
    {22071, "un arc usiné par l'intérieur n'est pas plus large que l'outil",
     "an arc cut on its inside is not wider than the tool"},
    {22072, "dans un coin rentrant, les trajets décalés ne se rencontrent pas",
     "in a concave corner the offset paths do not meet"},
    {22073, "un coin rentrant ramène le mouvement précédent avant son départ",
     "a concave corner backs the previous move up past its start"},
    {22074, "le mouvement qui suit G40 est un arc", "the move after G40 is an arc"},
    {22075, "arc hors du plan XY pendant la correction",
     "an arc outside the XY plane while compensation is on"},

    // The runs of the world's dialects and the dialect choice (22100-22149).
    {22100, "Programme lu en %1 : %2", "Program read as %1: %2"},
    {22101, "Programme lu en %1 (dialecte choisi)", "Program read as %1 (the dialect chosen)"},
    {22102, "Programme lu en %1 : rien n'y indique un autre dialecte",
     "Program read as %1: nothing in it shows another dialect"},
    {22103,
     "Le lecteur simple ne porte pas %1 (ligne %2) : l'interpréteur complet exécute le programme",
     "The simple reader cannot carry %1 (line %2): the full interpreter runs the program"},
    {22110, "NUM", "NUM"},
    {22111, "ISO (Fanuc, Haas)", "ISO (Fanuc, Haas)"},
    {22112, "RS274NGC (LinuxCNC, Mach3, Grbl)", "RS274NGC (LinuxCNC, Mach3, Grbl)"},
    {22113, "Siemens 840D", "Siemens 840D"},
    {22120, "choisi", "chosen"},
    {22121, "codes NUM, %1 ligne %2", "NUM codes, %1 at line %2"},
    {22122, "unités %1 ligne %2", "units %1 at line %2"},
    {22123, "centres d'arc relatifs au départ, ligne %2",
     "arc centres relative to the start, line %2"},
    {22124, "numéros de programme, %1 ligne %2", "program numbers, %1 at line %2"},
    {22125, "mots O, %1 ligne %2", "O-words, %1 at line %2"},
    {22126, "commentaires « ; », ligne %2", "\";\" comments, line %2"},
    {22127, "mots Siemens, %1 ligne %2", "Siemens words, %1 at line %2"},
    {22128, "rien ne l'indique", "nothing shows it"},
    {22129, "mots RS274NGC, %1 ligne %2", "RS274NGC words, %1 at line %2"},
    {22130, "centres d'arc absolus, ligne %2", "absolute arc centres, line %2"},
};

// Texts written in several places at once can pick the same number: refuse it at build time.
constexpr bool numbersAreUnique() {
  for (size_t i = 0; i < std::size(kTexts); ++i)
    for (size_t j = i + 1; j < std::size(kTexts); ++j)
      if (kTexts[i].id == kTexts[j].id) return false;
  return true;
}
static_assert(numbersAreUnique(), "two texts share a number");

std::string debugText(const Text& t) {
  if (t.id == 2) return t.french;
  if (t.id == 100) return "Message 100";
  return std::to_string(t.id);
}

}  // namespace

std::string TextTable::Msg(int32_t id) const {
  if (entries.empty() || languageId == 0) {
    if (this == &defaultTexts()) return {};
    return defaultTexts().Msg(id);
  }
  const auto it =
      std::find_if(entries.begin(), entries.end(), [id](const TextEntry& e) { return e.id == id; });
  return it == entries.end() ? std::string() : it->text;
}

std::string TextTable::Msg(int32_t id, std::initializer_list<std::string_view> args) const {
  return fillPlaceholders(Msg(id), args);
}

TextTable LoadTextTable(int32_t languageId) {
  TextTable table;
  table.languageId = languageId;
  for (const Text& t : kTexts) {
    std::string text;
    switch (languageId) {
      case kLanguageDefault:
      case kLanguageFrench:
        text = t.french;
        break;
      case kLanguageEnglish:
        text = t.english;
        break;
      case kLanguageDebug:
        text = debugText(t);
        break;
      default:
        return table;
    }
    table.entries.push_back({t.id, std::string(trimRight(text))});
  }
  return table;
}

const TextTable& defaultTexts() {
  static const TextTable table = LoadTextTable(kLanguageDefault);
  return table;
}

std::string fillPlaceholders(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const size_t n = next >= '1' && next <= '9' ? static_cast<size_t>(next - '0') : 0;
    if (text[i] == '%' && n >= 1 && n <= args.size()) {
      out += args.begin()[n - 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tarvelo
