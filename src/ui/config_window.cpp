/*
 * Builds and runs the software configuration dialog, whose page tree on the left picks one of the
 * stacked pages on the right. showPage is the single route to a page: it fills the page from the
 * session and keeps the tree selection in step, with the tree's signals blocked so that refilling
 * never loops back into itself. Most edits write straight into session_.setup or the session's
 * part and display data as soon as the user acts. Colour, lamp and transparency changes end in
 * reinitView. showEvent reloads everything on each programmatic show, and done writes the user
 * settings on every close.
 */
#include "ui/config_window.hpp"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

#include "app/configuration_file.hpp"
#include "app/display_commands.hpp"
#include "app/session.hpp"
#include "base/colour.hpp"
#include "base/text.hpp"
#include "config/user_settings.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

namespace {

// The window's sizes were set in twips, fifteen to a pixel at 96 dpi.
constexpr int twips(int value) {
  // Integer division truncates: twips(1000) gives 66 pixels and twips(3000) gives 200.
  return value / 15;
}

// Item data role under which each tree item stores its page key, which showPage compares against
// the keys below.
constexpr int kKeyRole = Qt::UserRole;
// Page keys shared by the tree items and showPage; they are compared as strings.
const QString kOptions = QStringLiteral("OPTIONS");
const QString kColour = QStringLiteral("COULEUR");
const QString kSort = QStringLiteral("TRI");

// Parallel to kLanguageIds: combo index i stands for id i, so both arrays must keep the same order
// and length.
constexpr const char* kLanguages[] = {"Français", "English US", "Debug Menu"};
constexpr int32_t kLanguageIds[] = {kLanguageFrench, kLanguageEnglish, kLanguageDebug};

// Shown until the light page is filled from memory.
constexpr const char* kDefaultLightTexts[2][4][3] = {
    {{"0", "0", "8000"}, {"0.2", "0.2", "0.2"}, {"1", "1", "1"}, {"1", "1", "1"}},
    {{"-8000", "-8000", "-8000"}, {"0.12", "0.1", "0.1"}, {"0.3", "0.3", "0.3"}, {"1", "1", "1"}},
};
// Text numbers for the four column headers of a light box, in the order that columns() returns the
// vectors.
constexpr int32_t kLightColumns[] = {23327, 23328, 23329, 23330};
// Object-name stems for the light boxes; for example, light index 1, column 2, component 0 becomes
// "LightDiffuse2_0".
constexpr const char* kLightNames[] = {"LightPosition", "LightAmbiant", "LightDiffuse",
                                       "LightSpecular"};

// The light vectors in the order of the window's columns.
std::array<std::array<float, 4>*, 4> columns(LightValues& light) {
  // The pointers aim into the LightValues passed in, so they are valid only while that object
  // lives, and writing through them changes it.
  return {&light.position, &light.ambient, &light.diffuse, &light.specular};
}

QColor fromRgb(double r, double g, double b) {
  // Builds all three swatch colours from three floating-point components.
  return toQColor(static_cast<uint32_t>(RGB_Vers_Couleur(r, g, b)));
}

// The shading page's picture in the tree: a lit sphere.
QIcon shadingIcon() {
  // 16x16 and transparent, so only the sphere shows; the 14x14 ellipse is inset by one pixel on
  // each side.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient is centred above and left of the sphere's middle, so white at the centre turns to
  // blue towards the lower right, like a highlight.
  QRadialGradient light(QPointF(5.5, 5.5), 10);
  light.setColorAt(0, Qt::white);
  light.setColorAt(1, QColor(40, 80, 160));
  p.setPen(Qt::NoPen);
  p.setBrush(light);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  return QIcon(pixmap);
}

// Background auto-fill is on because fillGeneral shows the colour through the palette's Window
// role, which a label paints only when it fills its background.
QLabel* swatch(const char* name, const QString& tip, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setToolTip(tip);
  label->setFixedSize(60, 22);
  label->setFrameShape(QFrame::Box);
  label->setAutoFillBackground(true);
  return label;
}

// The fixed 32-pixel width keeps every "..." button the same small size, whatever the layout
// stretch.
QPushButton* ellipsisButton(const char* name, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("..."), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedWidth(32);
  return button;
}

}  // namespace

// Only builds the widgets and the tree. The pages stay unfilled until showEvent calls load,
// because the tree's selection signal is blocked during rebuildTree.
ConfigWindow::ConfigWindow(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("FormConfig"));
  setWindowTitle(qtText(session_.setup.texts, 23300));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(qtText(session_.setup.texts, 23220));
  save_ = file->addAction(qtText(session_.setup.texts, 23235));
  save_->setObjectName(QStringLiteral("Sauver"));
  quit_ = file->addAction(qtText(session_.setup.texts, 23301));
  quit_->setObjectName(QStringLiteral("Quitter"));
  // Rebuilding the tree after saving makes the root show the situation path that CheminSituation
  // holds after the save.
  connect(save_, &QAction::triggered, this, [this] {
    SaveConfiguration(session_.setup, session_.part, session_.stock.setup, session_.magazine,
                      session_.ui);
    rebuildTree();
  });
  connect(quit_, &QAction::triggered, this, &QDialog::close);

  tree_ = new QTreeWidget;
  tree_->setObjectName(QStringLiteral("TreeViewElement"));
  tree_->setHeaderHidden(true);
  // The root shows the situation file's path: its end, the file name, matters most.
  tree_->setTextElideMode(Qt::ElideLeft);
  tree_->setMinimumWidth(twips(1000));
  // A null item can arrive when the tree is cleared; it is ignored so the page shown stays.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) showPage(item->data(0, kKeyRole).toString());
  });

  auto* frame = new QGroupBox(qtText(session_.setup.texts, 23302));
  frame->setObjectName(QStringLiteral("FrameParam"));
  // Page order matters: showPage selects index 0 for OPTIONS, 1 for COULEUR and 2 for TRI.
  pages_ = new QStackedWidget(frame);
  pages_->addWidget(buildGeneralPage());
  pages_->addWidget(buildColourPage());
  pages_->addWidget(new QWidget);  // "TRI": no page
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(pages_);
  // The splitter keeps the pages at least 3000 twips wide.
  frame->setMinimumWidth(twips(3000));

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->setObjectName(QStringLiteral("resize_shape_H"));
  splitter->addWidget(tree_);
  splitter->addWidget(frame);
  // With collapsing off and stretch factor 1 on the frame, widening the window widens only the
  // pages, and neither side can be dragged to nothing.
  splitter->setChildrenCollapsible(false);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({200, 520});

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(splitter);

  // Runs while page_ is still empty, so the root is selected.
  rebuildTree();
}

QWidget* ConfigWindow::buildGeneralPage() {
  auto* page = new QGroupBox(qtText(session_.setup.texts, 23303));
  page->setObjectName(QStringLiteral("FrameGeneral"));
  auto* grid = new QGridLayout(page);

  // Rows must stay in the order of the Colour enum, because each row's index is cast to Colour and
  // also indexes swatches_.
  struct ColourRow {
    int32_t label;
    const char* swatch;
    const char* button;
    int32_t tip;
  };
  const ColourRow rows[] = {
      {23304, "Picture_Piece", "Command_Couleur_Piece", 23305},
      {23306, "Picture_Parcours", "Command_Couleur_Picture_Parcours", 0},
      {23307, "Picture_FondEcran", "Command_Couleur_fond_ecran", 23308},
  };
  int row = 0;
  for (const ColourRow& r : rows) {
    const auto which = static_cast<Colour>(row);
    // A tip number of 0 gives no tooltip, as for the path colour.
    swatches_[row] =
        swatch(r.swatch, r.tip ? qtText(session_.setup.texts, r.tip) : QString(), page);
    QPushButton* button = ellipsisButton(r.button, page);
    // which is captured by value, so each button keeps its own colour after the loop moves on.
    connect(button, &QPushButton::clicked, this, [this, which] { chooseColour(which); });
    // The "..." button sits by the colour it changes.
    auto* pair = new QHBoxLayout;
    pair->addWidget(swatches_[row]);
    pair->addWidget(button);
    pair->addStretch(1);
    grid->addWidget(new QLabel(qtText(session_.setup.texts, r.label), page), row, 0);
    grid->addLayout(pair, row, 1, 1, 2);
    ++row;
  }

  folder_ = new QLineEdit(page);
  folder_->setObjectName(QStringLiteral("Text_Chemin_Fichier"));
  folder_->setToolTip(qtText(session_.setup.texts, 23309));
  // The folder is chosen with the button: a typed text would not be checked.
  folder_->setReadOnly(true);
  folder_->setMinimumWidth(200);
  QPushButton* browse = ellipsisButton("Command_Chemin", page);
  connect(browse, &QPushButton::clicked, this, &ConfigWindow::chooseFolder);
  grid->addWidget(new QLabel(qtText(session_.setup.texts, 23310), page), row, 0);
  grid->addWidget(folder_, row, 1);
  grid->addWidget(browse, row, 2);
  ++row;

  zoom_ = new QLineEdit(page);
  zoom_->setObjectName(QStringLiteral("Text_Facteur_Zoom"));
  zoom_->setToolTip(qtText(session_.setup.texts, 23311));
  zoom_->setFixedWidth(90);
  // textEdited fires only on user typing, not on setText in fillGeneral, so refilling the box
  // never writes back; each keystroke sets the zoom factor straight away.
  connect(zoom_, &QLineEdit::textEdited, this, [this](const QString& text) {
    session_.setup.config.zoomFactor = static_cast<float>(readNumber(toUtf8(text)));
  });
  grid->addWidget(new QLabel(qtText(session_.setup.texts, 23312), page), row, 0);
  grid->addWidget(zoom_, row, 1, Qt::AlignLeft);
  ++row;

  // Preferences of the user beside those of the situation: a typed value that is not one is
  // marked, and the preference is the one shown when the page was filled until the box holds
  // one again; the file gets them when the window closes.
  const auto preferenceBox = [&](const char* name, int32_t label, int32_t tip, auto keep) {
    auto* box = new QLineEdit(page);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(qtText(session_.setup.texts, tip));
    box->setFixedWidth(90);
    // The inner lambda copies box and keep, so it outlives this function. The outer lambda
    // captures row by reference, so it may be called only while the page is being built.
    connect(box, &QLineEdit::textEdited, this, [box, keep](const QString& text) {
      // keep stores the accepted value, or restores the shown one, and reports validity. A valid
      // text clears the red border, and an invalid one sets it.
      const bool kept = keep(readWholeNumber(toUtf8(text)));
      box->setStyleSheet(kept ? QString()
                              : QStringLiteral("QLineEdit { border: 2px solid rgb(200, 0, 0); }"));
    });
    grid->addWidget(new QLabel(qtText(session_.setup.texts, label), page), row, 0);
    grid->addWidget(box, row, 1, Qt::AlignLeft);
    ++row;
    return box;
  };
  tolerance_ =
      preferenceBox("Text_Tolerance_Comparaison", 23313, 23314, [this](std::optional<double> v) {
        // Example: if the page was filled with a tolerance of 0.01 and the typed text fails
        // validCompareTolerance, compareTolerance goes back to 0.01 and the box turns red.
        const bool valid = validCompareTolerance(v);
        session_.setup.user.compareTolerance = valid ? *v : shownTolerance_;
        return valid;
      });
  maxNodes_ = preferenceBox("Text_Limite_Noeuds", 23315, 23316, [this](std::optional<double> v) {
    const bool valid = validMaxNodes(v);
    // Same rule as the tolerance: a rejected text puts back shownMaxNodes_, the value fillGeneral
    // last displayed.
    session_.setup.user.maxNodes = valid ? *v : shownMaxNodes_;
    return valid;
  });

  language_ = new QComboBox(page);
  language_->setObjectName(QStringLiteral("ComboLangue"));
  for (const char* name : kLanguages)
    language_->addItem(QString::fromUtf8(name));
  // activated fires only on user choice, not on setCurrentIndex in load. SelectLanguage receives
  // the item's displayed text, not the id from kLanguageIds.
  connect(language_, &QComboBox::activated, this, [this](int index) {
    SelectLanguage(session_.setup, session_.ui, toUtf8(language_->itemText(index)));
  });
  grid->addWidget(new QLabel(qtText(session_.setup.texts, 23317), page), row, 0);
  grid->addWidget(language_, row, 1, Qt::AlignLeft);
  ++row;

  // Column 1 takes the extra width, and the empty last row takes the extra height, which keeps the
  // rows packed at the top.
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(row, 1);
  return page;
}

QWidget* ConfigWindow::buildColourPage() {
  auto* page = new QGroupBox(qtText(session_.setup.texts, 23318));
  page->setObjectName(QStringLiteral("FrameCouleur"));
  auto* lightFrame = new QGroupBox(qtText(session_.setup.texts, 23319), page);
  lightFrame->setObjectName(QStringLiteral("FrameLumiere"));
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(lightFrame);
  pageLayout->addStretch(1);

  auto* lamp = new QPushButton(qtText(session_.setup.texts, 23320), lightFrame);
  lamp->setObjectName(QStringLiteral("CommandLampe"));
  // The typed light values reach the session only through this button; editing a light box alone
  // changes nothing.
  connect(lamp, &QPushButton::clicked, this, &ConfigWindow::applyLamp);
  secondLight_ = new QCheckBox(qtText(session_.setup.texts, 23321), lightFrame);
  secondLight_->setObjectName(QStringLiteral("Lampe2"));
  // Starts checked, and fillLights does not change it, so applyLamp passes true until the user
  // unchecks it.
  secondLight_->setChecked(true);
  auto* lampRow = new QHBoxLayout;
  lampRow->addWidget(lamp);
  lampRow->addWidget(secondLight_);
  lampRow->addStretch(1);

  alpha_ = new QSlider(Qt::Horizontal, lightFrame);
  alpha_->setObjectName(QStringLiteral("sldAlpha"));
  // The scale is inverted against the transparency: fillLights and alphaMoved map a slider value v
  // to a globalAlpha of (100 - v) / 100.
  alpha_->setRange(0, 100);
  alpha_->setTickPosition(QSlider::TicksBelow);
  alpha_->setTickInterval(10);
  // The filter catches FocusOut. sliderReleased fires only after a mouse drag, so keyboard moves
  // are settled when the slider loses focus.
  alpha_->installEventFilter(this);
  connect(alpha_, &QSlider::valueChanged, this, &ConfigWindow::alphaMoved);
  connect(alpha_, &QSlider::sliderReleased, this, &ConfigWindow::alphaSettled);
  auto* alphaGrid = new QGridLayout;
  // The title spans both columns above the slider, and the two end labels sit under its left and
  // right ends.
  alphaGrid->addWidget(new QLabel(qtText(session_.setup.texts, 23322), lightFrame), 0, 0, 1, 2);
  alphaGrid->addWidget(alpha_, 1, 0, 1, 2);
  alphaGrid->addWidget(new QLabel(qtText(session_.setup.texts, 23323), lightFrame), 2, 0,
                       Qt::AlignLeft);
  alphaGrid->addWidget(new QLabel(qtText(session_.setup.texts, 23324), lightFrame), 2, 1,
                       Qt::AlignRight);

  auto* lightLayout = new QVBoxLayout(lightFrame);
  lightLayout->addLayout(lampRow);
  lightLayout->addLayout(alphaGrid);
  for (int light = 0; light < 2; ++light) {
    // The group title text gets the light's number, 1 or 2, as its argument.
    auto* box =
        new QGroupBox(qtText(session_.setup.texts, 23326, {std::to_string(light + 1)}), lightFrame);
    auto* grid = new QGridLayout(box);
    for (int column = 0; column < 4; ++column) {
      grid->addWidget(new QLabel(qtText(session_.setup.texts, kLightColumns[column]), box), 0,
                      column, Qt::AlignCenter);
      // Row 0 of the grid holds the column headers, so the components 0..2 go in rows 1..3.
      for (int i = 0; i < 3; ++i) {
        // The box starts with the default text from kDefaultLightTexts, which fillLights replaces
        // with the session values.
        auto* edit = new QLineEdit(QString::fromLatin1(kDefaultLightTexts[light][column][i]), box);
        edit->setObjectName(QStringLiteral("%1%2_%3")
                                .arg(QString::fromLatin1(kLightNames[column]))
                                .arg(light + 1)
                                .arg(i));
        edit->setFixedWidth(70);
        edit->setAlignment(Qt::AlignRight);
        // Indexed [light][column][component]; applyLamp, fillLights and lightBox all rely on this
        // layout.
        lightBoxes_[light][column][i] = edit;
        grid->addWidget(edit, i + 1, column);
      }
    }
    lightLayout->addWidget(box);
  }
  return page;
}

// A spontaneous show comes from the window system, such as a restore from minimised, and leaves
// the typed state as it is. A programmatic show reloads it.
void ConfigWindow::showEvent(QShowEvent* event) {
  // Each opening starts as a freshly loaded form: the tree, the language, the general page.
  if (!event->spontaneous()) load();
  // The base handler still runs for both kinds of show.
  QDialog::showEvent(event);
}

void ConfigWindow::load() {
  rebuildTree();
  // The loop has no break, so the last matching id wins. If no id matches, index stays -1 and
  // setCurrentIndex(-1) leaves the combo with no selection.
  const int32_t id = session_.setup.user.MYLangId;
  int index = -1;
  for (int i = 0; i < 3; ++i) {
    if (kLanguageIds[i] == id) index = i;
  }
  language_->setCurrentIndex(index);
  // Each load ends on the general page, whatever page was shown before.
  showPage(kOptions);
}

void ConfigWindow::rebuildTree() {
  // Blocking the tree's signals stops clear() and setCurrentItem from calling showPage, which
  // would refill a page mid-rebuild.
  const QSignalBlocker quiet(tree_);
  tree_->clear();
  QString situation = toQt(session_.setup.CheminSituation);
  // With no situation file, the root shows the key "OPTIONS" itself as its text.
  if (situation.isEmpty()) situation = kOptions;
  auto* root = new QTreeWidgetItem(tree_, {situation});
  root->setData(0, kKeyRole, kOptions);
  root->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
  root->setToolTip(0, situation);
  auto* shading = new QTreeWidgetItem(root, {qtText(session_.setup.texts, 23325)});
  shading->setData(0, kKeyRole, kColour);
  shading->setIcon(0, shadingIcon());
  root->setExpanded(true);
  // TRI has no tree item, so in that case, as for OPTIONS, the root is selected.
  const QString shown = page_ == kColour ? kColour : kOptions;
  tree_->setCurrentItem(shown == kColour ? shading : root);
}

// Filling happens at each showing, so a page always shows the current session values rather than
// those of its last visit.
void ConfigWindow::showPage(const QString& key) {
  if (key == kOptions) {
    fillGeneral();
    pages_->setCurrentIndex(0);
  } else if (key == kColour) {
    fillLights();
    pages_->setCurrentIndex(1);
  } else if (key == kSort) {
    // The empty third page; nothing is filled.
    pages_->setCurrentIndex(2);
  } else {
    // page_ and the tree stay unchanged.
    return;
  }
  page_ = key;
  // The tree marks the page shown, whoever asked for it.
  const QSignalBlocker quiet(tree_);
  // For TRI no item matches, so the selection stays where it was. The loop does not stop at a
  // match, but the keys in the tree are distinct.
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
    if ((*it)->data(0, kKeyRole).toString() == key) tree_->setCurrentItem(*it);
  }
}

// Besides filling, this resets the preference state: it records the shown values that the
// preference boxes fall back to, and it clears their red borders.
void ConfigWindow::fillGeneral() {
  const Configuration& config = session_.setup.config;
  // Replaces any text in the zoom and preference boxes too, so a call from chooseColour drops text
  // typed but not yet valid.
  folder_->setText(QString::fromStdString(config.Chemin_fichier));
  for (int which = 0; which < 3; ++which) {
    QPalette palette = swatches_[which]->palette();
    palette.setColor(QPalette::Window, colour(static_cast<Colour>(which)));
    swatches_[which]->setPalette(palette);
  }
  zoom_->setText(QString::fromStdString(singleNumberText(config.zoomFactor)));
  const UserSettings& user = session_.setup.user;
  // These become the values restored when a typed preference is rejected.
  shownTolerance_ = user.compareTolerance;
  shownMaxNodes_ = user.maxNodes;
  for (QLineEdit* box : {tolerance_, maxNodes_})
    box->setStyleSheet({});
  // setText does not emit textEdited, so these lines leave the settings unchanged.
  tolerance_->setText(QString::fromStdString(numberText(user.compareTolerance)));
  maxNodes_->setText(QString::fromStdString(numberText(user.maxNodes)));
}

void ConfigWindow::fillLights() {
  // A copy, only read: the boxes show components 0..2 of each four-element vector.
  auto lights = session_.setup.config.lights;
  for (int light = 0; light < 2; ++light) {
    const auto vectors = columns(lights[light]);
    for (int column = 0; column < 4; ++column) {
      for (int i = 0; i < 3; ++i) {
        lightBoxes_[light][column][i]->setText(
            QString::fromStdString(singleNumberText((*vectors[column])[i])));
      }
    }
  }
  // Without the blocker, setValue would emit valueChanged, and alphaMoved would flag a rebuild and
  // repaint for a value that did not change.
  const QSignalBlocker quiet(alpha_);
  // Example: a globalAlpha of 0.25 gives lround(100 - 25) = 75, and alphaMoved maps 75 back to
  // 0.25.
  alpha_->setValue(static_cast<int>(std::lround(100 - session_.setup.config.globalAlpha * 100)));
}

void ConfigWindow::chooseFolder() {
  // An injected chooser, when set, replaces the standard folder dialog; the dialog starts at the
  // folder shown.
  QString path = chooseFolder_ ? chooseFolder_(this)
                               : QFileDialog::getExistingDirectory(
                                     this, qtText(session_.setup.texts, 23310), folder_->text());
  // An empty path (cancel) and a root directory both give the warning and leave the folder as it
  // was.
  if (path.isEmpty() || QDir(path).isRoot()) {
    session_.ui.messageBox(session_.Msg(154), session_.Msg(20000), MessageButtons::Ok,
                           MessageIcon::Warning);
    return;
  }
  // Example: "/data//iso/" becomes "/data/iso" through cleanPath and then "/data/iso/". The stored
  // folder always ends with the native separator.
  path = QDir::toNativeSeparators(QDir::cleanPath(path)) + QDir::separator();
  session_.setup.config.Chemin_fichier = toUtf8(path);
  folder_->setText(path);
}

// Reads each colour from where the session keeps it, so the swatches follow changes made outside
// this window.
QColor ConfigWindow::colour(Colour which) const {
  switch (which) {
    case PartColour: {
      const MeshRecord& part = session_.part.mesh;
      return fromRgb(part.red, part.green, part.blue);
    }
    case PathColour: {
      const auto& path = session_.display.PathPoints;
      // The path colour is taken from the first path point, and it is black when there is no path.
      return path.empty() ? QColor(Qt::black) : fromRgb(path[0].r, path[0].g, path[0].b);
    }
    case BackgroundColour: {
      const Rgb& background = session_.setup.config.background;
      return fromRgb(background.r, background.g, background.b);
    }
  }
  // Reached only for a value outside the enum; it returns an invalid QColor.
  return {};
}

// Converts the QColor to a colour number once; then each case hands that number to the core setter
// for its colour.
void ConfigWindow::setColour(Colour which, const QColor& chosen) {
  const auto number = static_cast<int32_t>(toColourNumber(chosen));
  switch (which) {
    case PartColour:
      choosePartColour(session_.part, session_.setup, number);
      break;
    case PathColour:
      choosePathColour(session_.display, number);
      break;
    case BackgroundColour:
      chooseBackgroundColour(session_.setup, number);
      break;
  }
}

// Starts the chooser from the current colour; a replacement chooser, when set, takes the place of
// QColorDialog.
void ConfigWindow::chooseColour(Colour which) {
  const QColor current = colour(which);
  const QColor chosen =
      chooseColour_ ? chooseColour_(current, this) : QColorDialog::getColor(current, this);
  // An invalid colour means cancel: no setter runs and the view is not rebuilt.
  if (!chosen.isValid()) return;
  setColour(which, chosen);
  // Refills the whole general page so the swatch shows the new colour.
  fillGeneral();
  reinitView();
}

void ConfigWindow::applyLamp() {
  Configuration& config = session_.setup.config;
  // A copy of the current lights, so each vector's fourth component keeps its value while
  // components 0..2 come from the boxes.
  auto typed = config.lights;
  for (int light = 0; light < 2; ++light) {
    const auto vectors = columns(typed[light]);
    for (int column = 0; column < 4; ++column) {
      for (int i = 0; i < 3; ++i) {
        (*vectors[column])[i] =
            static_cast<float>(readNumber(toUtf8(lightBoxes_[light][column][i]->text())));
      }
    }
  }
  // Both lights' typed values go in; the check box decides whether the second light is used.
  setLightsFromBoxes(config, secondLight_->isChecked(), typed);
  reinitView();
}

void ConfigWindow::alphaMoved(int value) {
  // The lists keep their former transparency until the slider settles and they are rebuilt.
  session_.setup.config.globalAlpha = static_cast<float>(100 - value) / 100;
  // Marks that the view still needs the rebuild that alphaSettled performs.
  alphaPending_ = true;
  session_.ui.repaint();
}

// Rebuilds only if the slider moved since the last rebuild, so a click release or focus loss with
// no change costs nothing.
void ConfigWindow::alphaSettled() {
  // The flag is cleared before reinitView, so a second trigger such as done after a release does
  // not rebuild twice.
  if (!alphaPending_) return;
  alphaPending_ = false;
  reinitView();
}

// Only watches the slider; the event is never consumed.
bool ConfigWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == alpha_ && event->type() == QEvent::FocusOut) alphaSettled();
  return QDialog::eventFilter(watched, event);
}

void ConfigWindow::reinitView() {
  // An injected rebuild replaces the default entirely; the default path is then skipped.
  if (reinitView_) {
    reinitView_();
    return;
  }
  // The stock display is rebuilt with false, and then the view is repainted.
  session_.ui.rebuildStockDisplay(false);
  session_.ui.repaint();
}

// Runs for accept, reject and close alike, because QDialog routes all of them through done.
void ConfigWindow::done(int result) {
  alphaSettled();  // a transparency still waiting for its rebuild gets it
  // The settle comes first, so the rebuild uses the final transparency before the preferences are
  // written.
  SaveUserSettings(session_.setup, session_.ui);
  // Called last, so the window is hidden only after the settings are written.
  QDialog::done(result);
}

}  // namespace tarvelo
