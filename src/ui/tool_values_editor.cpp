/*
 * Lays out the editor of one tool's values: number and designation, a row per value, picture
 * buttons for the tool type and the programmed reference, and OK and Cancel. The widget keeps no
 * values of its own. It passes typing to definition_ through storeText and clicks through
 * chooseType and chooseReference, and fill redraws every box, row and checked button from it. A
 * field is checked only when the focus moves from it to another field, on a later pass of the
 * event loop, and a refusal takes the focus back.
 */
#include "ui/tool_values_editor.hpp"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/session.hpp"
#include "ui/button_groups.hpp"
#include "ui/qt_text.hpp"
#include "ui/tool_window.hpp"

namespace tarvelo {

namespace {

constexpr uint32_t kMountingBackground = 0xFF8080;  // the label of the holder's length
constexpr int kFieldWidth = 72;
const QColor kRefusedColour(200, 0, 0);

struct FieldInfo {
  int32_t label;
  const char* objectName;
};
// Indexed by index(f), so the entries must follow the ToolField values in order; the static_assert
// checks only that the counts agree.
constexpr FieldInfo kFieldInfo[] = {
    {23200, "TextDiam"},     {23201, "TextDiamètreQueue"},
    {23202, "TextLongueur"}, {23203, "TextLongueurCoupante"},
    {23204, "TextRayon"},    {23205, "TextAngle"},
    {23206, "TextDiamBou"},  {23207, "TextDec_Z"},
};
static_assert(std::size(kFieldInfo) == std::size(kToolFields));

// A field's slot in fields_, messages_, rowWidgets_ and kFieldInfo is its enum value.
size_t index(ToolField f) {
  return static_cast<size_t>(f);
}

// A tool's side view as its type makes it: shank above, cutting part below, axis vertical.
QPainterPath toolOutline(int16_t type, const QRectF& box) {
  // Sizes are fractions of the box: shank 0.4 of its width, cutting part 0.64, shoulder at 42% of
  // its height; the 22 by 31 box at (4, 1) gives cx 15, cut half 7.04, shoulder 14.02, bottom 32.
  const double cx = box.center().x();
  const double shankHalf = box.width() * 0.2;
  const double cutHalf = box.width() * 0.32;
  const double top = box.top();
  const double shoulder = box.top() + box.height() * 0.42;
  const double bottom = box.bottom();
  QPainterPath path;
  path.addRect(QRectF(cx - shankHalf, top, 2 * shankHalf, shoulder - top));
  QPainterPath cut;
  cut.moveTo(cx - cutHalf, shoulder);
  cut.lineTo(cx + cutHalf, shoulder);
  // The cutting part starts along the shoulder; each case draws the right side and the tip, and
  // closeSubpath adds the left side back up.
  switch (type) {
    case kToolBall:  // a half circle of the cutting radius
      cut.lineTo(cx + cutHalf, bottom - cutHalf);
      cut.arcTo(QRectF(cx - cutHalf, bottom - 2 * cutHalf, 2 * cutHalf, 2 * cutHalf), 0, -180);
      break;
    case kToolTorus: {  // rounded corners
      const double r = cutHalf * 0.6;
      cut.lineTo(cx + cutHalf, bottom - r);
      // The corner radius is 0.6 of the half width; each arc turns 90° clockwise, first at the
      // lower right, then at the lower left.
      cut.arcTo(QRectF(cx + cutHalf - 2 * r, bottom - 2 * r, 2 * r, 2 * r), 0, -90);
      cut.lineTo(cx - cutHalf + r, bottom);
      cut.arcTo(QRectF(cx - cutHalf, bottom - 2 * r, 2 * r, 2 * r), 270, -90);
      break;
    }
    case kToolCone: {  // a taper down to a small flat tip
      const double tipHalf = cutHalf * 0.3;
      cut.lineTo(cx + cutHalf, shoulder + (bottom - shoulder) * 0.3);
      cut.lineTo(cx + tipHalf, bottom);
      cut.lineTo(cx - tipHalf, bottom);
      cut.lineTo(cx - cutHalf, shoulder + (bottom - shoulder) * 0.3);
      break;
    }
    case kToolDrill:  // a pointed tip
      cut.lineTo(cx + cutHalf, bottom - cutHalf * 0.8);
      cut.lineTo(cx, bottom);
      cut.lineTo(cx - cutHalf, bottom - cutHalf * 0.8);
      break;
    default:  // flat
      cut.lineTo(cx + cutHalf, bottom);
      cut.lineTo(cx - cutHalf, bottom);
      break;
  }
  cut.closeSubpath();
  // Uniting merges shank and cut into one outline, so the shank's lower edge is not stroked across
  // the shoulder.
  return path.united(cut);
}

QPixmap toolPicture(int16_t type, int reference) {
  // Drawn at twice the resolution, 60 by 76 pixels, while painting uses the 30 by 38 logical size,
  // so the picture stays sharp on dense screens.
  const qreal dpr = 2;
  QPixmap picture(QSize(30, 38) * dpr);
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(4, 1, 22, 31);  // room under the tip for the reference mark
  p.setPen(QPen(QColor(40, 40, 60), 1.2));
  p.setBrush(QColor(150, 160, 178));
  p.drawPath(toolOutline(type, box));
  // -1 draws no mark; 0 marks the ball centre at 32 - 7.04 = 24.96, any other value the tip at 32;
  // the 6 px under the box hold the cross's 5 px arm.
  if (reference >= 0) {
    // The programmed point: the centre of the ball, or the tip.
    const double cutHalf = box.width() * 0.32;
    const QPointF at(box.center().x(), reference == 0 ? box.bottom() - cutHalf : box.bottom());
    p.setPen(QPen(QColor(220, 0, 0), 2));
    p.drawLine(at - QPointF(5, 0), at + QPointF(5, 0));
    p.drawLine(at - QPointF(0, 5), at + QPointF(0, 5));
  }
  return picture;
}

QToolButton* pictureButton(QWidget* parent, const QPixmap& picture, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setIcon(QIcon(picture));
  button->setIconSize(QSize(30, 38));
  button->setFixedSize(36, 44);
  button->setCheckable(true);
  button->setToolTip(tip);
  // The chosen type and reference must stand out at a glance.
  button->setStyleSheet(QStringLiteral(
      "QToolButton { border: 1px solid #9aa3c0; border-radius: 3px; background: #f4f5fb; }"
      "QToolButton:checked { border: 2px solid #203c9a; background: #9fb4ee; }"));
  // Buttons keep the focus in the field being typed, so that a field is checked only when
  // the operator leaves it for another one, or by OK.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QLabel* boldLabel(const QString& text, QWidget* parent, bool bold = true) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(bold);
  label->setFont(font);
  return label;
}

}  // namespace

ToolValuesEditor::ToolValuesEditor(Session& session, std::function<int()> toolNumber,
                                   QWidget* parent)
    : QWidget(parent),
      session_(session),
      definition_(session.magazine, session.tree, session.setup, session.ui,
                  std::move(toolNumber)) {
  QWidget* zone = this;
  auto* layout = new QVBoxLayout(zone);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);

  auto* head = new QGridLayout;
  head->setHorizontalSpacing(6);
  head->addWidget(boldLabel(QStringLiteral("T"), zone), 0, 0);
  toolNumberBox_ = new QLineEdit(zone);
  toolNumberBox_->setObjectName(QStringLiteral("TextToolNum"));
  toolNumberBox_->setReadOnly(true);
  toolNumberBox_->setFocusPolicy(Qt::NoFocus);
  toolNumberBox_->setFixedWidth(49);
  toolNumberBox_->setAlignment(Qt::AlignCenter);
  QFont bold = toolNumberBox_->font();
  bold.setBold(true);
  toolNumberBox_->setFont(bold);
  head->addWidget(toolNumberBox_, 0, 1, Qt::AlignLeft);
  head->addWidget(boldLabel(qtText(session_.setup.texts, 23208), zone, false), 1, 0);
  designation_ = new QLineEdit(zone);
  designation_->setObjectName(QStringLiteral("TextDesignation"));
  head->addWidget(designation_, 1, 1);
  head->setColumnStretch(1, 1);
  layout->addLayout(head);

  layout->addWidget(makeRow(ToolField::Diametre));
  layout->addWidget(makeRow(ToolField::DiametreCorp));

  auto* middle = new QHBoxLayout;
  middle->setSpacing(6);
  auto* typeColumn = new QVBoxLayout;
  typeColumn->setSpacing(2);
  auto* types = new QButtonGroup(this);
  // Top to bottom: ball, torus, flat, cone, drill.
  struct TypeButton {
    int16_t type;
    int32_t tip;
  };
  constexpr TypeButton kTypes[] = {{kToolBall, 23209},
                                   {kToolTorus, 23210},
                                   {kToolFlat, 23211},
                                   {kToolCone, 23212},
                                   {kToolDrill, 23213}};
  for (const TypeButton& t : kTypes) {
    const int16_t type = t.type;
    // The id from typeButtonId is the button's id in the group, its slot in typeButtons_ and the
    // suffix of its object name.
    const int id = typeButtonId(type);
    QToolButton* button =
        pictureButton(zone, toolPicture(type, -1), qtText(session_.setup.texts, t.tip));
    button->setObjectName(QStringLiteral("Type_outil%1").arg(id));
    types->addButton(button, id);
    typeButtons_[static_cast<size_t>(id)] = button;
    typeColumn->addWidget(button);
    // A new type changes which values matter, so fill rereads every box, row visibility and
    // checked button from definition_ before toolEdited goes out.
    connect(button, &QToolButton::clicked, this, [this, type] {
      definition_.chooseType(type);
      fill();
      Q_EMIT toolEdited();
    });
  }
  typeColumn->addStretch(1);
  middle->addLayout(typeColumn);
  auto* fieldColumn = new QVBoxLayout;
  fieldColumn->setSpacing(4);
  for (ToolField f : {ToolField::LG, ToolField::LG_Coupe, ToolField::RayonCoin,
                      ToolField::AngleCone, ToolField::DiametreBou, ToolField::Dec_Z}) {
    fieldColumn->addWidget(makeRow(f));
  }
  fieldColumn->addStretch(1);
  middle->addLayout(fieldColumn, 1);
  layout->addLayout(middle);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  auto* references = new QButtonGroup(this);
  const int32_t referenceTips[] = {23214, 23215};
  for (int k = 0; k < 2; ++k) {
    // Both reference buttons show a ball tool, marked at the centre for k = 0 and at the tip for k
    // = 1.
    QToolButton* button = pictureButton(zone, toolPicture(kToolBall, k),
                                        qtText(session_.setup.texts, referenceTips[k]));
    button->setObjectName(QStringLiteral("Ref_outil%1").arg(k));
    references->addButton(button, k);
    referenceButtons_[static_cast<size_t>(k)] = button;
    bottom->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, k] {
      // k = 1 means at the tip; unlike a type change only the checked reference button needs
      // refreshing.
      definition_.chooseReference(k == 1);
      showReference(k == 1);
      Q_EMIT toolEdited();
    });
  }
  bottom->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), zone);
  ok_->setObjectName(QStringLiteral("CmDOK"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), zone);
  cancel_->setObjectName(QStringLiteral("CmDCancel"));
  for (QPushButton* b : {ok_, cancel_}) {
    // Clicking OK or Cancel moves no focus, so the field being typed gets no FocusOut check;
    // settleFocusedField can check it instead.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(60);
    bottom->addWidget(b, 0, Qt::AlignBottom);
  }
  // OK and Cancel only emit signals; checking and closing are left to whoever listens.
  connect(ok_, &QPushButton::clicked, this, &ToolValuesEditor::confirmRequested);
  connect(cancel_, &QPushButton::clicked, this, &ToolValuesEditor::cancelRequested);
  layout->addLayout(bottom);
}

// One row per field: its label and box, and the message of a refusal under them.
QWidget* ToolValuesEditor::makeRow(ToolField f) {
  // Besides building the row, stores the box, row and message label under the field's index so
  // fill, checkField and showTypeFields reach them.
  const size_t i = index(f);
  auto* rowWidget = new QWidget(this);
  auto* grid = new QGridLayout(rowWidget);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(1);
  QLabel* label = boldLabel(qtText(session_.setup.texts, kFieldInfo[i].label), rowWidget);
  label->setWordWrap(true);
  // Only the Dec_Z label gets a coloured background; autoFillBackground is needed for a label to
  // paint its Window colour.
  if (f == ToolField::Dec_Z) {
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, toQColor(kMountingBackground));
    label->setPalette(p);
  }
  auto* box = new QLineEdit(rowWidget);
  box->setObjectName(QString::fromUtf8(kFieldInfo[i].objectName));
  box->setFixedWidth(kFieldWidth);
  box->setAlignment(Qt::AlignCenter);
  label->setBuddy(box);
  auto* message = new QLabel(rowWidget);
  message->setObjectName(box->objectName() + QStringLiteral("_message"));
  message->setWordWrap(true);
  QPalette red = message->palette();
  red.setColor(QPalette::WindowText, kRefusedColour);
  message->setPalette(red);
  // The message stays hidden until markField gets a non-empty text.
  message->hide();
  // The unit, so that nobody types inches or a full angle.
  auto* unit =
      new QLabel(f == ToolField::AngleCone ? QStringLiteral("°") : QStringLiteral("mm"), rowWidget);
  unit->setFixedWidth(24);
  grid->addWidget(label, 0, 0);
  grid->addWidget(box, 0, 1, Qt::AlignRight);
  grid->addWidget(unit, 0, 2);
  grid->addWidget(message, 1, 0, 1, 3);
  grid->setColumnStretch(0, 1);
  fields_[i] = box;
  rowWidgets_[i] = rowWidget;
  messages_[i] = message;
  // textChanged also fires on setText, so fill raises filling_ to keep its own writes from being
  // stored back and reported as edits.
  connect(box, &QLineEdit::textChanged, this, [this, f](const QString& text) {
    if (filling_) return;
    definition_.storeText(f, toUtf8(text));
    Q_EMIT toolEdited();
  });
  box->installEventFilter(this);
  return rowWidget;
}

void ToolValuesEditor::open() {
  definition_.open();
  fill();
}

QString ToolValuesEditor::designation() const {
  return designation_->text();
}

void ToolValuesEditor::fill() {
  filling_ = true;
  const ToolRecord* tool = definition_.tool();
  // With no tool the type is taken as 0, the designation left empty and the centre reference
  // checked.
  const int16_t type = tool ? tool->Type : 0;
  for (ToolField f : kToolFields) {
    fields_[index(f)]->setText(toQt(definition_.fieldText(f)));
    markField(f, {});
  }
  designation_->setText(tool ? toQt(tool->Nom) : QString());
  const int n = definition_.toolNumber();
  toolNumberBox_->setText(QString::number(n));
  Q_EMIT captionChanged(qtText(session_.setup.texts, 23216, {std::to_string(n)}));
  showTypeFields(type);
  showType(type);
  showReference(tool && referenceAtTipShown(*tool));
  filling_ = false;
}

void ToolValuesEditor::showTypeFields(int16_t type) {
  // Only the RayonCoin, AngleCone and DiametreBou rows depend on the type; the other rows stay
  // visible.
  const TypeFields shown = typeFields(type);
  rowWidgets_[index(ToolField::RayonCoin)]->setVisible(shown.RayonCoin);
  rowWidgets_[index(ToolField::AngleCone)]->setVisible(shown.AngleCone);
  rowWidgets_[index(ToolField::DiametreBou)]->setVisible(shown.DiametreBou);
}

void ToolValuesEditor::showType(int16_t type) {
  // A type outside kToolBall to kToolDrill has no button, and checkOnly is given null.
  QAbstractButton* button = type >= kToolBall && type <= kToolDrill
                                ? typeButtons_[static_cast<size_t>(typeButtonId(type))]
                                : nullptr;
  checkOnly(typeButtons_[0]->group(), button);
}

void ToolValuesEditor::showReference(bool atTip) {
  checkOnly(referenceButtons_[0]->group(), referenceButtons_[atTip ? 1 : 0]);
}

QString ToolValuesEditor::fieldMessage(ToolField f) const {
  const QLabel* message = messages_[index(f)];
  // A hidden message counts as none, so the result is empty once a field has been accepted or
  // refilled.
  return message->isHidden() ? QString() : message->text();
}

void ToolValuesEditor::markField(ToolField f, const QString& message) {
  QLineEdit* box = fields_[index(f)];
  QLabel* label = messages_[index(f)];
  label->setText(message);
  label->setVisible(!message.isEmpty());
  // A refusal frames the box in red; an accepted value restores the default style and clears the
  // tooltip checkField left.
  box->setStyleSheet(message.isEmpty()
                         ? QString()
                         : QStringLiteral("QLineEdit { border: 2px solid rgb(200, 0, 0);"
                                          " background: rgb(255, 235, 235); }"));
  if (message.isEmpty()) box->setToolTip({});
}

bool ToolValuesEditor::checkField(ToolField f) {
  const FieldCheck result = definition_.check(f);
  // After Diametre, RayonCoin or AngleCone the designation box is reloaded from the tool's current
  // name.
  if (f == ToolField::Diametre || f == ToolField::RayonCoin || f == ToolField::AngleCone) {
    if (const ToolRecord* tool = definition_.tool()) designation_->setText(toQt(tool->Nom));
  }
  // Messages are trimmed and joined one per line under the field, and toolEdited goes out whether
  // or not the value was accepted.
  QStringList messages;
  for (const std::string& m : result.messages)
    messages << toQt(m).trimmed();
  markField(f, messages.join(QLatin1Char('\n')));
  Q_EMIT toolEdited();
  if (result.accepted) return true;
  QLineEdit* box = fields_[index(f)];
  // checking_ keeps focus moves caused by the message boxes from scheduling further checks.
  checking_ = true;
  for (const std::string& m : result.messages) {
    // Each message gets its own box; the tooltip ends up holding the last one.
    box->setToolTip(toQt(m));
    session_.ui.messageBox(m, "", MessageButtons::Ok, MessageIcon::None);
  }
  checking_ = false;
  // The focus returns to the refused box with its text selected, so the next keystroke replaces
  // it.
  box->setFocus(Qt::OtherFocusReason);
  box->selectAll();
  return false;
}

bool ToolValuesEditor::settleFocusedField() {
  // Checks the one visible box that has the focus; with none, or only hidden ones, there is
  // nothing to settle and the result is true.
  for (ToolField f : kToolFields) {
    QLineEdit* box = fields_[index(f)];
    if (box->hasFocus() && box->isVisible()) return checkField(f);
  }
  return true;
}

bool ToolValuesEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && !checking_) {
    // Leaving a field for another one checks it; losing the focus to another window (a
    // message box, the main window) does not.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const bool left = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
    for (ToolField f : kToolFields) {
      if (watched == fields_[index(f)] && left) {
        // After the focus has moved, so that a refusal can take it back.
        QTimer::singleShot(0, this, [this, f] { checkField(f); });
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tarvelo
