/*
 * Reads typed values out of a camera profile's text lines and loads a profile file. Numbers are
 * trimmed, then either fall back or throw; required flags accept only "True", "False" or empty.
 * readProfileFile decodes the whole file into the value list without any checks.
 */
#include "camera/camera_profile.h"

#include <QFile>

#include "settings/text_encoding.h"

namespace vc {

int CameraProfile::get(ProfileNumber key, int fallback) const {
    bool ok = false;
    const int v = text(key).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

int CameraProfile::required(ProfileNumber key) const {
    bool ok = false;
    const int v = text(key).trimmed().toInt(&ok);
    if (!ok) throw ProfileError("unreadable " + key.name().toStdString());
    return v;
}

bool CameraProfile::required(ProfileFlag key) const {
    const QString v = text(key);
    if (v == QLatin1String("True")) return true;
    // Case matters: "true" is neither value and throws.
    if (v == QLatin1String("False") || v.isEmpty()) return false;
    throw ProfileError("unreadable " + key.name().toStdString());
}

bool readProfileFile(const QString &path, CameraProfile &into) {
    into.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    into.values().setText(decodeStoredText(file.readAll()));
    return true;
}

}  // namespace vc
