#include "viewer/viewer_texts.h"

#include <QDir>

static void initShippedTexts() { Q_INIT_RESOURCE(lang); }

namespace vc {

void ViewerTexts::load(const QString &langFolder) {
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

}  // namespace vc
