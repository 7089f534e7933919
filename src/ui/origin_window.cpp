/*
 * Builds a fixed-size dialog of four centred line edits, X, Y, Z and ED, and passes each edit the
 * operator types, with its box index, to programOriginTyped on the session's display, interpreter
 * and ui state. showOrigin writes the first three boxes from a point; refreshFromSession writes
 * all four from the session's AxeOrigine strings.
 */
#include "ui/origin_window.hpp"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/run_moves.hpp"
#include "app/session.hpp"
#include "base/text.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

OriginWindow::OriginWindow(Session& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      session_(session) {
  setObjectName(QStringLiteral("FormDef"));
  setWindowTitle(qtText(session_.setup.texts, 23071));

  auto* frame = new QGroupBox(qtText(session_.setup.texts, 23356), this);
  auto* form = new QFormLayout(frame);
  form->setLabelAlignment(Qt::AlignRight);
  const char* labels[] = {"X", "Y", "Z", "ED"};
  for (int i = 0; i < 4; ++i) {
    auto* box = new QLineEdit(QStringLiteral("0"), frame);
    box->setObjectName(QStringLiteral("AxeOrigine%1").arg(i + 1));
    box->setAlignment(Qt::AlignCenter);
    box->setFixedWidth(110);
    boxes_[i] = box;
    form->addRow(QString::fromLatin1(labels[i]), box);
    // textEdited fires only for the operator's typing, not for setText, so showOrigin and
    // refreshFromSession fill the boxes without sending the values back.
    connect(box, &QLineEdit::textEdited, this, [this, i](const QString& text) {
      programOriginTyped(session_.display, session_.interp, session_.ui, i, toUtf8(text));
    });
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  // The dialog takes the layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void OriginWindow::showOrigin(const Point3& origin) {
  const double values[] = {origin.x, origin.y, origin.z};
  for (int i = 0; i < 3; ++i)
    boxes_[i]->setText(QString::fromStdString(numberText(values[i])));
}

void OriginWindow::refreshFromSession() {
  for (int i = 0; i < 4; ++i)
    boxes_[i]->setText(QString::fromStdString(session_.display.AxeOrigine[i]));
}

}  // namespace tarvelo
