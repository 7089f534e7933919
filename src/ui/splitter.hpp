#pragma once

#include <QSplitter>
#include <QSplitterHandle>

namespace tarvelo {

// A splitter whose handle reports presses and double clicks: a double click folds the first
// pane away, and the next press on the handle lets it be dragged open again.
class CollapsingSplitter : public QSplitter {
  Q_OBJECT
 public:
  using QSplitter::QSplitter;

 Q_SIGNALS:
  void handlePressed();
  void handleDoubleClicked();

 protected:
  QSplitterHandle* createHandle() override;
};

class ReportingHandle : public QSplitterHandle {
  Q_OBJECT
 public:
  ReportingHandle(Qt::Orientation orientation, CollapsingSplitter* parent)
      : QSplitterHandle(orientation, parent), owner_(parent) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CollapsingSplitter* owner_;
};

}  // namespace tarvelo
