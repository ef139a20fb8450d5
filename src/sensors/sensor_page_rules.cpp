/*
 * Maps sensor setting box names to related names by pattern: the partner of a level pair, the
 * controls a box enables, and the list of enabling boxes. Each function looks only at the key text
 * and reads no setting values.
 */
#include "sensors/sensor_page_rules.h"

#include <QRegularExpression>

#include "settings/settings_keys.h"

namespace vc {

QString pairedLevelBox(const QString &box) {
    // Only sensors 0 to 7 match, so "CB_sen5_0" pairs with "CB_sen5_1" and "CB_sen8_0" gets
    // nothing.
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
    // The sensor number comes from the name itself, so "CB_SenProg2" yields sensor 2's two command
    // keys.
    const int n = m.captured(2).toInt();
    if (m.captured(1) == QLatin1String("Cam"))
        return {keys::SensorCamera[n].name(), keys::SensorMailsRecording[n].name(), keys::SensorFtpsRecording[n].name()};
    return {keys::SensorProgramCommand[n].name(), keys::SensorProgramEndCommand[n].name()};
}

QStringList sensorEnablingBoxes() {
    QStringList out;
    // Gives 16 names, two per sensor, starting with sensor 0's pair.
    for (int n = 0; n < 8; ++n) out << keys::SensorRecords[n].name() << keys::SensorProgram[n].name();
    return out;
}

}  // namespace vc
