#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "settings/settings_keys.h"
#include "settings/settings_table.h"
#include "settings/system_settings.h"

namespace vc {
namespace {

// A stored value of `e` that differs from its initial one and lies in its range, so a key
// that is lost, renamed or read under another key's name shows.
QString valueFor(const SettingEntry &e, int row) {
    const SettingDeclaration &d = *e.declaration;
    switch (e.kind) {
    case SettingKind::Flag:
        return e.initial == QLatin1String("True") ? QStringLiteral("False") : QStringLiteral("True");
    case SettingKind::Text:
        return QStringLiteral("%1 Überwachung=%2").arg(e.key).arg(row);  // not ASCII, holds "="
    case SettingKind::Number:
    case SettingKind::Index: {
        const qint64 span = qint64(d.maximum) - d.minimum + 1;
        int n = int(d.minimum + (row * 7 + 1) % span);
        if (QString::number(n) == e.initial) n = n == d.maximum ? d.minimum : n + 1;
        return QString::number(n);
    }
    }
    return {};
}

// Writes through the typed setter, reads through the typed getter.
void setTyped(SystemSettings &s, const SettingEntry &e, const QString &v) {
    switch (e.kind) {
    case SettingKind::Flag: s.set(FlagKey{e.declaration, e.number}, v == QLatin1String("True")); break;
    case SettingKind::Text: s.set(TextKey{e.declaration, e.number}, v); break;
    case SettingKind::Number: s.set(NumberKey{e.declaration, e.number}, v.toInt()); break;
    case SettingKind::Index: s.set(IndexKey{e.declaration, e.number}, v.toInt()); break;
    }
}

QString getTyped(const SystemSettings &s, const SettingEntry &e) {
    switch (e.kind) {
    case SettingKind::Flag: return s.get(FlagKey{e.declaration, e.number}) ? QStringLiteral("True") : QStringLiteral("False");
    case SettingKind::Text: return s.get(TextKey{e.declaration, e.number});
    case SettingKind::Number: return QString::number(s.get(NumberKey{e.declaration, e.number}));
    case SettingKind::Index: return QString::number(s.get(IndexKey{e.declaration, e.number}));
    }
    return {};
}

TEST(SettingKeys, EveryKeyRoundTripsThroughTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("system.dat"));
    const auto &table = settingsTable();
    SystemSettings written;
    for (int row = 0; row < table.size(); ++row) setTyped(written, table[row], valueFor(table[row], row));
    QString error;
    ASSERT_TRUE(written.saveFile(path, &error)) << error.toStdString();

    SystemSettings loaded;
    ASSERT_TRUE(loaded.loadFile(path, &error)) << error.toStdString();
    for (int row = 0; row < table.size(); ++row) {
        const SettingEntry &e = table[row];
        EXPECT_EQ(getTyped(loaded, e), valueFor(e, row)) << e.key.toStdString();
        // Stored under its own key, as the pages and older files spell it.
        EXPECT_EQ(loaded.value(e.key), valueFor(e, row)) << e.key.toStdString();
    }
}

TEST(SettingKeys, NumberedKeysSpellTheStoredNames) {
    EXPECT_EQ(keys::CameraGroup[0].name(), QStringLiteral("CB_Gcam0"));
    EXPECT_EQ(keys::CameraGroup[15].name(), QStringLiteral("CB_Gcam15"));
    EXPECT_EQ(keys::SensorProgramEndCommand[7].name(), QStringLiteral("E_SenProg7R"));
    EXPECT_EQ(keys::SensorAlarmsOnHigh[2].name(), QStringLiteral("CB_sen2_1"));
    EXPECT_EQ(keys::SensorName[4].initial(), QStringLiteral("Window"));
    EXPECT_EQ(keys::MotionRecordSeconds.name(), QStringLiteral("E_motion_rec_length"));
    EXPECT_EQ(keys::CameraGroup.count(), 16);
    EXPECT_EQ(keys::SensorEnabled.count(), 8);
}

TEST(SettingKeys, EveryInitialValueLiesInItsRange) {
    for (const SettingEntry &e : settingsTable()) {
        if (e.kind != SettingKind::Number && e.kind != SettingKind::Index) continue;
        const int n = e.initial.toInt();
        EXPECT_TRUE(n >= e.declaration->minimum && n <= e.declaration->maximum) << e.key.toStdString();
    }
}

// A value the file holds that is no good for its kind reads as the declared fallback.
TEST(SettingKeys, BadStoredValuesFallBackOrClamp) {
    struct Case {
        const char *key;
        const char *stored;
        const char *expected;
    } cases[] = {
        {"E_motion_rec_length", "abc", "15"},         // not a number: the initial value
        {"E_motion_rec_length", "", "15"},            // missing
        {"E_motion_rec_length", " 30 ", "30"},        // spaces aside
        {"E_motion_rec_length", "-4", "0"},           // below the range
        {"E_motion_rec_length", "9999999999", "15"},  // no int at all
        {"E_ftp_port", "70000", "65535"},             // above the range
        {"E_net_port", "x", "0"},                     // no initial value
        {"WINDOW_Left", "-40", "-40"},                // a monitor left of the first
        {"CB_Gcam3", "12", "8"},                      // no such group
        {"CBox_SenCam2", "", "-1"},                   // no camera chosen
        {"CB_lang", "2", "2"},
        {"CB_motion_rec", "true", "False"},           // only "True" is true
        {"CB_motion_rec", "True", "True"},
        {"RBm_any", "", "False"},                     // a flag has no fallback but false
        {"E_sen4", "", ""},                           // text reads as stored
    };
    for (const Case &c : cases) {
        SystemSettings s;
        const SettingEntry *e = findSetting(QLatin1String(c.key));
        ASSERT_NE(e, nullptr) << c.key;
        s.setValue(e->key, QLatin1String(c.stored));
        EXPECT_EQ(getTyped(s, *e), QLatin1String(c.expected)) << c.key << "=" << c.stored;
    }
}

}  // namespace
}  // namespace vc
