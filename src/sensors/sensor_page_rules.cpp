#include "sensors/sensor_page_rules.h"

#include <QRegularExpression>

namespace vc {

QString pairedLevelBox(const QString &box) {
    static const QRegularExpression pair(QStringLiteral("^CB_sen([0-7])_([01])$"));
    const QRegularExpressionMatch m = pair.match(box);
    if (!m.hasMatch()) return QString();
    return QStringLiteral("CB_sen%1_%2").arg(m.captured(1), m.captured(2) == QLatin1String("1") ? QStringLiteral("0")
                                                                                                : QStringLiteral("1"));
}

QStringList controlsEnabledBy(const QString &box) {
    static const QRegularExpression enabling(QStringLiteral("^CB_Sen(Cam|Prog)([0-7])$"));
    const QRegularExpressionMatch m = enabling.match(box);
    if (!m.hasMatch()) return {};
    const QString n = m.captured(2);
    if (m.captured(1) == QLatin1String("Cam"))
        return {QStringLiteral("CBox_SenCam") + n, QStringLiteral("CB_SenMail") + n, QStringLiteral("CB_SenFTP") + n};
    return {QStringLiteral("E_SenProg") + n, QStringLiteral("E_SenProg%1R").arg(n)};
}

QStringList sensorEnablingBoxes() {
    QStringList out;
    for (int n = 0; n < 8; ++n) out << QStringLiteral("CB_SenCam%1").arg(n) << QStringLiteral("CB_SenProg%1").arg(n);
    return out;
}

}  // namespace vc
