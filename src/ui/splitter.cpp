/*
 * The splitter builds handles that report left-button presses and double clicks through the
 * splitter's own signals.
 */
#include "ui/splitter.hpp"

#include <QMouseEvent>

namespace tarvelo {

QSplitterHandle* CollapsingSplitter::createHandle() {
  return new ReportingHandle(orientation(), this);
}

void ReportingHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Q_EMIT owner_->handlePressed();
  // Passing the event on keeps dragging working.
  QSplitterHandle::mousePressEvent(event);
}

void ReportingHandle::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Q_EMIT owner_->handleDoubleClicked();
  QSplitterHandle::mouseDoubleClickEvent(event);
}

}  // namespace tarvelo
