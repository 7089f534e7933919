/*
 * Returns the fixed filter strings of the main window's file dialogs; each pairs a shown name with
 * its pattern, all separated by bars, and none is read from the session's texts.
 */
#include "ui/file_filters.hpp"

namespace tarvelo {

QString programFileFilter() {
  return QStringLiteral(
      "ISO (*.nc)|*.nc|NUM (*.num)|*.num|Siemens (*.mpf)|*.mpf|Tous les fichiers (*.*)|*.*");
}

QString projectFileFilter() {
  return QStringLiteral("Projet (*.prj)|*.prj");
}

QString situationFileFilter() {
  return QStringLiteral("Fichier Outil  (*.dat)|*.dat");
}

QString stlOpenFilter() {
  return QStringLiteral("STL Ascii  (*.stl)|*.stl");
}

QString stlSaveFilter() {
  return QStringLiteral("Fichier STL|*.stl");
}

}  // namespace tarvelo
