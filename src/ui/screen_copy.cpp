/*
 * Saves the OpenGL view's current framebuffer as a JPEG at a path the operator picks, asking
 * before it replaces an existing file.
 */
#include "ui/screen_copy.hpp"

#include <QFileInfo>
#include <QImageWriter>
#include <QOpenGLWidget>

#include "ui/dialogs.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

QString jpegDestination(const QString& chosen) {
  // Example: "part" becomes "part.jpg", while "part.png" is kept as it is.
  return QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".jpg") : chosen;
}

bool saveJpeg(const QImage& image, const QString& path) {
  QImageWriter writer(path, "jpg");
  writer.setQuality(kScreenCopyQuality);
  // The writer's format is fixed to jpg whatever the suffix; RGB888 drops any alpha channel.
  return writer.write(image.convertToFormat(QImage::Format_RGB888));
}

bool copyScreen(QOpenGLWidget& view, Dialogs& dialogs, QWidget* parent, const TextTable& texts) {
  // The frame is taken before the dialog covers the view.
  QImage frame = view.grabFramebuffer();
  if (frame.isNull()) return false;
  const QString chosen = dialogs.saveFile(parent, qtText(texts, 23284), qtText(texts, 23358),
                                          QStringLiteral("CopieEcran.jpg"), false);
  if (chosen.isEmpty()) return false;
  const QString path = jpegDestination(chosen);
  // The existence check uses the path with its appended extension.
  if (QFileInfo::exists(path) &&
      dialogs.message(parent, qtText(texts, 23359), QString(), MessageButtons::YesNo,
                      MessageIcon::Question) != MessageAnswer::Yes) {
    return false;
  }
  return saveJpeg(frame, path);
}

}  // namespace tarvelo
