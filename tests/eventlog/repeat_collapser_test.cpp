/*
 * Runs RepeatCollapser through scripted steps against a sink that records every logged line, then
 * compares the recorded lines with each case's expectation. A case is a list of reports, condition
 * ends and clock advances. SetUp installs a test clock that returns `now`, and TearDown removes
 * it. An advance moves `now` and then calls summarizeDue, standing in for the check timer. The
 * interface texts are set so that a summary reads as the first text, " ... repeated ", the count
 * and " times", which summary() rebuilds for the expectations.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <variant>

#include "core/event_sink.h"
#include "eventlog/repeat_collapser.h"
#include "platform/clock.h"
#include "settings/interface_texts.h"

namespace vc {
namespace {

// The defaulted equality lets EXPECT_EQ compare whole lists of logged lines, text and grade
// together.
struct Line {
    QString text;
    int grade;
    bool operator==(const Line &) const = default;
};

// Found by gtest through argument lookup in namespace vc, so a failed comparison prints each line
// as its quoted text and its grade.
void PrintTo(const Line &l, std::ostream *os) { *os << '"' << l.text.toStdString() << "\" @" << l.grade; }

// Only logLine calls are recorded; alarms and sensor readings are dropped, so the expectations
// hold nothing but the collapser's text lines.
class Lines : public EventSink {
public:
    void logLine(const QString &text, int grade) override { lines.append({text, grade}); }
    void logAlarm(const QString &, const QString &, const QString &) override {}
    void logSensor(int, const QString &, const QString &) override {}
    QList<Line> lines;
};

struct Report {
    QString key, text;
    // Error is the default, so only the cases about grades have to name one.
    int grade = grade::Error;
};
struct End {
    QString key;
};
// The sign counts: a negative value sets the clock back.
struct Advance {  // the clock moves on by this many seconds, then the check timer fires
    qint64 seconds;
};
using Step = std::variant<Report, End, Advance>;

struct Case {
    const char *name;
    std::vector<Step> steps;
    QList<Line> expected;
};

const QString kRepeated = QStringLiteral(" ... repeated ");
// This has to match how the collapser joins the two texts set in SetUp; for example, summary("b",
// 1) gives "b ... repeated 1 times".
QString summary(const QString &text, int n) { return text + kRepeated + QString::number(n) + QStringLiteral(" times"); }

class RepeatCollapserTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        now = QDateTime(QDate(2006, 1, 2), QTime(9, 0, 0));
        // The lambda reads `now` through this, so each Advance step moves the collapser's clock
        // too.
        Clock::setForTesting([this] { return now; });
        texts.values.setValue(QStringLiteral("log_repeated_1"), kRepeated);
        texts.values.setValue(QStringLiteral("log_repeated_2"), QStringLiteral(" times"));
    }
    // Clearing the hook puts the real clock back for any later test.
    void TearDown() override { Clock::setForTesting({}); }

    QDateTime now;
    Lines sink;
    InterfaceTexts texts;
};

TEST_P(RepeatCollapserTest, LogsTheFirstLineAndSummarisesRepeats) {
    RepeatCollapser collapser(sink, texts);
    for (const Step &step : GetParam().steps) {
        if (const auto *r = std::get_if<Report>(&step)) collapser.report(r->key, r->text, r->grade);
        else if (const auto *e = std::get_if<End>(&step)) collapser.conditionEnded(e->key);
        else {
            // The clock moves before summarizeDue runs, so a summary that falls due at the new
            // time is found in the same step.
            now = now.addSecs(std::get<Advance>(step).seconds);
            collapser.summarizeDue();
        }
    }
    EXPECT_EQ(sink.lines, GetParam().expected);
}

const QString A = QStringLiteral("cam0"), B = QStringLiteral("cam1");
const QString full = QStringLiteral("disk full: camera 0");

// For the ten-minute case: report at 0 s, repeat at 0 s, repeat at 599 s, then at 600 s a summary
// of 2; the repeat at 600 s and the one at 900 s give a second summary of 2 at 1200 s; End then
// has no new repeats to report.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatCollapserTest,
    ::testing::Values(
        Case{"OneReportOneLine", {Report{A, full}, End{A}}, {{full, grade::Error}}},
        Case{"RepeatsEndInOneSummary",
             {Report{A, full}, Report{A, full}, Report{A, full}, End{A}},
             {{full, grade::Error}, {summary(full, 2), grade::Error}}},
        Case{"AfterTheEndTheNextReportIsLoggedAgain",
             {Report{A, full}, Report{A, full}, End{A}, Report{A, full}},
             {{full, grade::Error}, {summary(full, 1), grade::Error}, {full, grade::Error}}},
        Case{"TheFirstTextStandsForRepeatsThatDifferInDetail",
             {Report{A, "ended: V0_1.avi"}, Report{A, "ended: V0_2.avi"}, End{A}},
             {{"ended: V0_1.avi", grade::Error}, {summary("ended: V0_1.avi", 1), grade::Error}}},
        Case{"KeysAreIndependentAndKeepTheirGrades",
             {Report{A, "a", grade::Error}, Report{B, "b", grade::Minor}, Report{B, "b", grade::Minor},
              Report{A, "a", grade::Error}, End{B}, Report{B, "b", grade::Minor}, End{A}},
             {{"a", grade::Error},
              {"b", grade::Minor},
              {summary("b", 1), grade::Minor},
              {"b", grade::Minor},
              {summary("a", 1), grade::Error}}},
        Case{"ALastingConditionIsSummarisedEveryTenMinutes",
             {Report{A, full}, Report{A, full}, Advance{599}, Report{A, full}, Advance{1}, Report{A, full},
              Advance{300}, Report{A, full}, Advance{300}, End{A}},
             {{full, grade::Error}, {summary(full, 2), grade::Error}, {summary(full, 2), grade::Error}}},
        Case{"AKeyQuietForTenMinutesIsForgotten",
             {Report{A, full}, Advance{600}, Report{A, full}, End{A}},
             {{full, grade::Error}, {full, grade::Error}}},
        Case{"AClockSetBackSummarisesAtOnce",
             {Report{A, full}, Report{A, full}, Advance{-3600}, End{A}},
             {{full, grade::Error}, {summary(full, 1), grade::Error}}},
        Case{"AnEndOfAnUnknownKeySaysNothing", {End{A}, Advance{600}}, {}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc
