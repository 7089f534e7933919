#pragma once

#include <QString>

namespace tarvelo {

// The filters of the main window's file dialogs, "Name|*.ext|..." as Dialogs reads them.
QString programFileFilter();
QString projectFileFilter();
QString situationFileFilter();
QString stlOpenFilter();
QString stlSaveFilter();

}  // namespace tarvelo
