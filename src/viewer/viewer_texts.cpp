/*
 * Looks a text up in the folder's language file first, then in the shipped one, and falls back to
 * the key. A camera's name is its profile title, else the language file's slot text, else a
 * generic name with the number.
 */
#include "viewer/viewer_texts.h"

#include <QDir>

#include "camera/camera_profile.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this wrapper at file scope.
static void initShippedTexts() { Q_INIT_RESOURCE(lang); }

namespace vc {

void ViewerTexts::load(const QString &langFolder) {
    // The shipped resource must be registered before its file is read.
    initShippedTexts();
    shipped_.load(QStringLiteral(":/lang/default.lan"));
    texts_.load(QDir(langFolder).filePath(QStringLiteral("default.lan")));
}

QString ViewerTexts::operator()(const char *key) const {
    const QString name = QString::fromLatin1(key);
    QString text = texts_.msg(name);
    if (text.isEmpty()) text = shipped_.msg(name);
    return text.isEmpty() ? name : text;
}

void ViewerTexts::loadCameraNames(const QString &profileFolder) {
    cameraTitles_.clear();
    // One entry for each of the 16 slots; an empty title still takes its place, so index n stays
    // camera n.
    for (int n = 0; n < 16; ++n) {
        CameraProfile profile;
        readProfileFile(QDir(profileFolder).filePath(QStringLiteral("cam%1.prf").arg(n)), profile);
        cameraTitles_ << profile.get(profileKeys::Title).trimmed();
    }
}

QString ViewerTexts::cameraName(int n) const {
    // value() is empty outside 0..15 or before loadCameraNames, so such cameras fall through to
    // the slot text.
    const QString title = cameraTitles_.value(n);
    if (!title.isEmpty()) return title;
    const QString slot = texts_.msg(QStringLiteral("L_t%1").arg(n)).trimmed();
    // For example, camera 3 with no title and no L_t3 text gets the viewer_camera text followed by
    // " 3".
    return slot.isEmpty() ? (*this)("viewer_camera") + u' ' + QString::number(n) : slot;
}

}  // namespace vc
