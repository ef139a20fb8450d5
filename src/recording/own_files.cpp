#include "recording/own_files.h"

#include <QDir>
#include <QRegularExpression>

namespace vc {

bool isStationEventFile(const QString &path) {
    static const QRegularExpression own(QStringLiteral(R"(^/(?:.*/)?(?:video/V\d{1,2}_[\d_]+\.avi|frame/V\d{1,2}_[\d_]+\.jpg)$)"));
    return QDir::cleanPath(path) == path && own.match(path).hasMatch();
}

}  // namespace vc
