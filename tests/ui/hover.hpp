#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

namespace tarvelo {

// QTest::mouseMove with no button held only warps the X pointer; the motion it causes may arrive
// after the test has looked. The move is handed to the widget directly instead.
inline void hover(QWidget* widget, QPoint pos) {
  QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier, QPointingDevice::primaryPointingDevice());
  QApplication::sendEvent(widget, &move);
}

}  // namespace tarvelo
