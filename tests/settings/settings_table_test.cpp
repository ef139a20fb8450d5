#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <QSet>

#include "settings/system_settings.h"

namespace vc {
namespace {

TEST(SettingsTable, PagesHoldEveryKeyOnceInPageOrder) {
    QSet<QString> seen;
    int onPages = 0;
    int lastPage = 0;
    for (const SettingEntry &s : settingsTable()) {
        EXPECT_FALSE(seen.contains(s.key.toLower())) << s.key.toStdString() << " twice";
        seen.insert(s.key.toLower());
        EXPECT_GE(int(s.page), lastPage) << s.key.toStdString() << " out of page order";
        lastPage = int(s.page);
        if (s.page != SettingsPage::None) ++onPages;
        if (s.kind == SettingKind::Flag)
            EXPECT_TRUE(s.initial == QLatin1String("True") || s.initial == QLatin1String("False")) << s.key.toStdString();
    }
    // The six pages' controls; the start-up and exit keys come after them.
    EXPECT_EQ(onPages, 204);  // with E_mail_rate on the Remote page and CB_show_protocol on the General page, the 15 integration keys and the 6 web console keys
    ASSERT_NE(findSetting(QStringLiteral("e_motion_rec_length")), nullptr);  // any letter case
    EXPECT_EQ(findSetting(QStringLiteral("CB_Gcam15"))->initial, QStringLiteral("8"));
    EXPECT_EQ(findSetting(QStringLiteral("E_sen4"))->initial, QStringLiteral("Window"));
    EXPECT_EQ(findSetting(QStringLiteral("no_such_key")), nullptr);
}

TEST(SettingsTable, NumbersFallBackToTheirInitialValue) {
    SystemSettings s;
    struct Case {
        const char *key;
        const char *stored;
        int expected;
    } cases[] = {
        {"E_motion_rec_length", "", 15},      // missing: the page's initial value, not 0
        {"E_motion_rec_length", "abc", 15},   // not a number
        {"E_motion_rec_length", " 30 ", 30},  // stored numbers win, spaces aside
        {"E_email_size", "", 5000},
        {"E_mail_rate", "", 6},
        {"E_ftp_port", "0", 0},
        {"WINDOW_Left", "", 0},               // no initial value
        {"unknown_key", "", 0},
    };
    for (const Case &c : cases) {
        s.setValue(QLatin1String(c.key), QLatin1String(c.stored));
        EXPECT_EQ(s.number(QLatin1String(c.key)), c.expected) << c.key << "=" << c.stored;
    }
}

}  // namespace
}  // namespace vc
