/*
 * Decides by one regular expression whether a path names a recording or still the station wrote.
 */
#include "recording/own_files.h"

#include <QDir>
#include <QRegularExpression>

#include "core/recording_files.h"

namespace vc {

bool isStationEventFile(const QString &path) {
    static const QRegularExpression own(QStringLiteral(R"(^/(?:.*/)?(?:video/V\d{1,2}_[\d_]+\.)") +
                                        recordingSuffixPattern() +
                                        QStringLiteral(R"(|frame/V\d{1,2}_[\d_]+\.jpg)$)"));
    // Equality with cleanPath rejects paths holding "..", "." or doubled slashes, so a matching
    // name cannot step outside its folder.
    return QDir::cleanPath(path) == path && own.match(path).hasMatch();
}

}  // namespace vc
