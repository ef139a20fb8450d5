/*
 * Checks awayText's three forms: seconds under a minute, minutes and seconds under an hour, then
 * hours and minutes, with negatives shown as 0 s.
 */
#include <gtest/gtest.h>

#include "camera/away_time.h"

TEST(AwayTime, SecondsThenMinutesThenHours) {
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {{-5, "0 s"},           {0, "0 s"},           {59999, "59 s"},         {60000, "1 min 0 s"},
                 {62500, "1 min 2 s"},  {3599999, "59 min 59 s"}, {3600000, "1 h 0 min"}, {90061000, "25 h 1 min"}};
    for (const auto &c : cases) EXPECT_EQ(vc::awayText(c.ms), QLatin1String(c.text)) << c.ms;
}
