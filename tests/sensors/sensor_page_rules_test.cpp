/*
 * Checks the pure rules of the sensor settings page. pairedLevelBox maps CB_senN_1 to CB_senN_0
 * and back, and returns an empty name for sensor 8, non-level boxes and a "_10" suffix.
 * controlsEnabledBy lists the fields an enabling box unlocks.
 */
#include <gtest/gtest.h>

#include "sensors/sensor_page_rules.h"

TEST(SensorPageRules, LevelBoxesPairUp) {
    struct Case {
        const char *box, *other;
    } cases[] = {{"CB_sen0_1", "CB_sen0_0"}, {"CB_sen7_0", "CB_sen7_1"}, {"CB_sen8_1", ""},
                 {"CB_sen3", ""},            {"CB_SenCam3", ""},        {"CB_sen3_10", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(vc::pairedLevelBox(QLatin1String(c.box)), QLatin1String(c.other)) << c.box;
}

TEST(SensorPageRules, BoxesEnableTheirFields) {
    EXPECT_EQ(vc::controlsEnabledBy(QStringLiteral("CB_SenCam4")),
              (QStringList{"CBox_SenCam4", "CB_SenMail4", "CB_SenFTP4"}));
    EXPECT_EQ(vc::controlsEnabledBy(QStringLiteral("CB_SenProg0")), (QStringList{"E_SenProg0", "E_SenProg0R"}));
    EXPECT_TRUE(vc::controlsEnabledBy(QStringLiteral("CB_SenMail4")).isEmpty());
    EXPECT_TRUE(vc::controlsEnabledBy(QStringLiteral("CB_SenCam8")).isEmpty());
    const QStringList boxes = vc::sensorEnablingBoxes();
    // Each of the 16 enabling boxes unlocks at least one field.
    EXPECT_EQ(boxes.size(), 16);
    for (const QString &box : boxes) EXPECT_FALSE(vc::controlsEnabledBy(box).isEmpty()) << box.toStdString();
}
