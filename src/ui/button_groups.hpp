#pragma once

#include <QAbstractButton>
#include <QButtonGroup>

namespace tarvelo {

// Checks one button of an exclusive group, or none.
inline void checkOnly(QButtonGroup* group, QAbstractButton* button) {
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons())
    b->setChecked(b == button);
  group->setExclusive(true);
}

}  // namespace tarvelo
