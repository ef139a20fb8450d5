#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "scheduler/scheduler.h"
#include "station/station.h"
#include "support/wait.h"
#include "ui/form_main.h"
#include "ui/monitors.h"
#include "ui/page_scheduler.h"
#include "ui/panel.h"
#include "ui/setup_centre.h"

namespace {

class SchedulerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        vc::setMonitorsForTesting([] { return QList<QRect>{{0, 0, 1920, 1080}}; });
    }
    void TearDown() override { vc::setMonitorsForTesting({}); }

    // A started window on a fresh program folder, optionally with a schedule.dat; the
    // centre shows the Scheduler page.
    void start(const QByteArray &schedule = QByteArray()) {
        QDir().mkpath(dir.filePath("Profile"));
        qputenv("VIGILCORE_VOLUMES", dir.path().toUtf8());
        if (!schedule.isEmpty()) {
            QFile f(dir.filePath("Profile/schedule.dat"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(schedule);
        }
        station = std::make_unique<vc::Station>(vc::ProgramFolders::at(dir.path()));
        form = std::make_unique<vc::MainWindow>(*station);
        form->startUp();
        centre().openSetup();
        centre().pages().schedulerButton->click();
        page = centre().findChild<vc::SchedulerPage *>();
        ASSERT_NE(page, nullptr);
        page->beep = [this] { ++beeps; };
    }
    vc::SetupCentre &centre() { return form->centre(); }
    template <class T>
    T *control(const QString &name) {
        T *w = centre().pages().schedulerSheet->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QRadioButton *task(int i) { return control<QRadioButton>(QStringLiteral("RB_act%1").arg(i)); }
    QCheckBox *camera(int n) { return control<QCheckBox>(QStringLiteral("CB_cam%1").arg(n)); }
    QCheckBox *day(int k) { return control<QCheckBox>(QStringLiteral("CB_d%1").arg(k)); }
    QComboBox *box(const char *name) { return control<QComboBox>(QLatin1String(name)); }
    QToolButton *button(const char *name) { return control<QToolButton>(QLatin1String(name)); }
    QTableWidget *list() { return control<QTableWidget>(QStringLiteral("VE_sch")); }
    QFrame *panel(const char *name) { return control<QFrame>(QLatin1String(name)); }
    const vc::Schedule &schedule() { return station->scheduler().schedule(); }

    // The four steps, as the operator sets them.
    void steps(int taskIndex, const char *times, std::initializer_list<int> cameras, std::initializer_list<int> days) {
        task(taskIndex)->click();
        const QString t = QLatin1String(times);
        box("CBox_hh1")->setEditText(t.mid(0, 2));
        box("CBox_mm1")->setEditText(t.mid(2, 2));
        box("CBox_hh2")->setEditText(t.mid(4, 2));
        box("CBox_mm2")->setEditText(t.mid(6, 2));
        for (int n = 0; n < 16; ++n) camera(n)->setChecked(false);
        for (int n : cameras) camera(n)->setChecked(true);
        for (int k = 1; k <= 7; ++k) day(k)->setChecked(false);
        for (int k : days) day(k)->setChecked(true);
    }
    QStringList codes() {
        QStringList out;
        for (const vc::ScheduleRow &r : schedule().rows()) out << r.code;
        return out;
    }
    QStringList shownCodes() {
        QStringList out;
        for (int i = 0; i < list()->rowCount(); ++i)
            out << list()->item(i, 0)->data(vc::SchedulerPage::kScheduleCodeRole).toString();
        return out;
    }
    void clickRow(int row) {
        QTableWidget *t = list();
        const QRect cell = t->visualRect(t->model()->index(row, 0));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QTemporaryDir dir;
    std::unique_ptr<vc::Station> station;
    std::unique_ptr<vc::MainWindow> form;
    vc::SchedulerPage *page = nullptr;
    int beeps = 0;
};

}  // namespace

TEST_F(SchedulerPageTest, ThePageStartsWithItsInitialSteps) {
    start();
    EXPECT_EQ(centre().pages().pageTabs->currentWidget(), centre().pages().schedulerSheet);
    EXPECT_TRUE(task(0)->isChecked());
    for (auto [name, text] : {std::pair{"CBox_hh1", "23"}, {"CBox_mm1", "00"}, {"CBox_hh2", "23"}, {"CBox_mm2", "00"}})
        EXPECT_EQ(box(name)->currentText(), QLatin1String(text)) << name;
    EXPECT_EQ(box("CBox_hh1")->count(), 24);
    EXPECT_EQ(box("CBox_mm1")->count(), 12);
    EXPECT_EQ(box("CBox_mm1")->itemText(11), "55");
    EXPECT_EQ(camera(15)->text(), "Cam 15");
    EXPECT_EQ(day(7)->text(), "Sunday");
    ASSERT_EQ(list()->columnCount(), 1) << "the stored code is not shown";
    EXPECT_EQ(list()->horizontalHeaderItem(0)->text(), "Task");
}

TEST_F(SchedulerPageTest, RefusedEntriesBeepAndStoreNothing) {
    start();
    const struct {
        const char *name;
        int task;
        const char *times;
        std::initializer_list<int> cameras;
        std::initializer_list<int> days;
    } cases[] = {
        {"no weekday", 0, "08001730", {0}, {}},
        {"no camera to record", 0, "08001730", {}, {1}},
        {"no camera to arm", 1, "08001730", {}, {1}},
        {"one-digit hour", 0, "8 001730", {0}, {1}},
        {"empty minute", 2, "08  1730", {}, {1}},
    };
    for (const auto &c : cases) {
        steps(c.task, c.times, c.cameras, c.days);
        if (QLatin1String(c.times).contains(u' ')) {
            // A box left with one digit or none.
            for (const char *name : {"CBox_hh1", "CBox_mm1", "CBox_hh2", "CBox_mm2"})
                box(name)->setEditText(box(name)->currentText().trimmed());
        }
        const int before = beeps;
        button("SB_sch_add")->click();
        EXPECT_EQ(beeps, before + 1) << c.name;
        EXPECT_TRUE(schedule().isEmpty()) << c.name;
    }
    // The system needs no camera.
    steps(2, "08001730", {}, {1});
    const int before = beeps;
    button("SB_sch_add")->click();
    EXPECT_EQ(beeps, before);
    EXPECT_EQ(codes(), QStringList{"001;08001730;;1000000"});
}

TEST_F(SchedulerPageTest, TimeBoxesBeepAndResetOnAWrongKey) {
    start();
    const struct {
        const char *box;
        const char *before;
        Qt::Key key;
        const char *after;
        bool beeps;
    } cases[] = {
        {"CBox_hh1", "2", Qt::Key_3, "23", false}, {"CBox_hh1", "2", Qt::Key_4, "00", true},
        {"CBox_hh2", "", Qt::Key_A, "00", true},   {"CBox_hh2", "1", Qt::Key_Backspace, "00", true},
        {"CBox_mm1", "5", Qt::Key_9, "59", false}, {"CBox_mm1", "6", Qt::Key_0, "00", true},
        {"CBox_mm2", "", Qt::Key_7, "7", false},   {"CBox_mm2", "", Qt::Key_Minus, "00", true},
    };
    for (const auto &c : cases) {
        QComboBox *b = box(c.box);
        b->setEditText(QLatin1String(c.before));
        b->lineEdit()->setCursorPosition(int(b->currentText().size()));
        const int before = beeps;
        QTest::keyClick(b, c.key);
        EXPECT_EQ(b->currentText(), QLatin1String(c.after)) << c.box << " after " << c.before << " key " << c.key;
        EXPECT_EQ(beeps - before, c.beeps ? 1 : 0) << c.box << " after " << c.before << " key " << c.key;
        if (c.beeps) {
            EXPECT_EQ(b->lineEdit()->selectedText(), "00") << c.box;
        }
    }
    QComboBox *b = box("CBox_hh1");
    b->setEditText(QString());
    QTest::keyClicks(b, QStringLiteral("123"));
    EXPECT_EQ(b->currentText(), "12") << "at most two characters";
}

TEST_F(SchedulerPageTest, AppendShowsTheEntryAndAKnownCodeOnlyTakesTheNewDescription) {
    start();
    steps(0, "08001730", {0, 2}, {1, 2, 3, 4, 5});
    button("SB_sch_add")->click();
    steps(1, "22000600", {15}, {6, 7});
    button("SB_sch_add")->click();
    ASSERT_EQ(list()->rowCount(), 2);
    ASSERT_EQ(list()->columnCount(), 1);
    EXPECT_EQ(shownCodes(), (QStringList{"100;08001730;1010000000000000;1111100", "010;22000600;0000000000000001;0000011"}));
    EXPECT_EQ(list()->item(0, 0)->text(),
              "Record video from 08:00 to 17:30 every Monday, Tuesday, Wednesday, Thursday, Friday, (Camera 0,2,)");
    EXPECT_EQ(list()->item(1, 0)->text(), "Arm camera(s) from 22:00 to 06:00 every Saturday, Sunday, (Camera 15,)");

    station->scheduler().store({"100;08001730;1010000000000000;1111100", "an older description"});
    steps(0, "08001730", {0, 2}, {1, 2, 3, 4, 5});
    button("SB_sch_add")->click();
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(shownCodes(), codes());
    EXPECT_EQ(codes().size(), 2) << "no second row with the same code";
    EXPECT_TRUE(list()->item(0, 0)->text().startsWith("Record video from 08:00"));
}

TEST_F(SchedulerPageTest, ClickingARowLoadsItsStepsAndTheLayoutFollowsTheTask) {
    start("100;08001730;1010000000000000;1111100=day\r\n"
          "001;22000600;;0000011=night\r\n");
    ASSERT_EQ(shownCodes(), codes()) << "schedule.dat is loaded at start-up";
    ASSERT_EQ(codes().size(), 2);
    QFrame *when = panel("P_sch_when");
    QFrame *who = panel("P_sch_who");

    clickRow(1);
    EXPECT_TRUE(task(2)->isChecked());
    EXPECT_EQ(box("CBox_hh1")->currentText(), "22");
    EXPECT_EQ(box("CBox_mm2")->currentText(), "00");
    EXPECT_EQ(box("CBox_hh2")->currentText(), "06");
    EXPECT_FALSE(day(5)->isChecked());
    EXPECT_TRUE(day(6)->isChecked() && day(7)->isChecked());
    EXPECT_EQ(when->width(), vc::SchedulerPage::kWhenWide);
    EXPECT_TRUE(when->geometry().contains(who->geometry().intersected(when->parentWidget()->rect())))
        << "the times panel covers the cameras";

    clickRow(0);
    EXPECT_TRUE(task(0)->isChecked());
    EXPECT_EQ(box("CBox_hh1")->currentText(), "08");
    EXPECT_EQ(box("CBox_mm1")->currentText(), "00");
    EXPECT_EQ(box("CBox_hh2")->currentText(), "17");
    EXPECT_EQ(box("CBox_mm2")->currentText(), "30");
    for (int n = 0; n < 16; ++n) EXPECT_EQ(camera(n)->isChecked(), n == 0 || n == 2) << n;
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(day(k)->isChecked(), k <= 5) << k;
    EXPECT_EQ(when->width(), vc::SchedulerPage::kWhenNarrow);
    EXPECT_FALSE(when->geometry().intersects(who->geometry()));

    for (auto [index, width] : {std::pair{2, vc::SchedulerPage::kWhenWide}, {1, vc::SchedulerPage::kWhenNarrow},
                                {2, vc::SchedulerPage::kWhenWide}, {0, vc::SchedulerPage::kWhenNarrow}}) {
        task(index)->click();
        EXPECT_EQ(when->width(), width) << "RB_act" << index;
    }
}

TEST_F(SchedulerPageTest, UpdatePutsTheNewEntryLastInPlaceOfTheSelectedOne) {
    start("100;08001730;1010000000000000;1111100=a\r\n"
          "010;22000600;0100000000000000;0000011=b\r\n"
          "001;12001300;;0010000=c\r\n");
    clickRow(0);
    box("CBox_hh1")->setEditText("09");
    camera(3)->setChecked(true);
    button("SB_sch_update")->click();
    EXPECT_EQ(codes(), (QStringList{"010;22000600;0100000000000000;0000011", "001;12001300;;0010000",
                                    "100;09001730;1011000000000000;1111100"}));
    EXPECT_EQ(shownCodes(), codes());
    EXPECT_EQ(page->selectedRow(), 2) << "the new entry is selected";
    EXPECT_EQ(box("CBox_hh1")->currentText(), "09");

    // The same code as an existing entry: that entry keeps its place.
    clickRow(0);
    button("SB_sch_update")->click();
    EXPECT_EQ(codes().size(), 3);
    EXPECT_EQ(codes()[0], "010;22000600;0100000000000000;0000011");
    EXPECT_EQ(page->selectedRow(), 0);

    // A refused entry changes nothing.
    for (int k = 1; k <= 7; ++k) day(k)->setChecked(false);
    button("SB_sch_update")->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(codes().size(), 3);
}

TEST_F(SchedulerPageTest, UpdateOnAnEmptyListBeepsAndStoresNothing) {
    start();
    steps(0, "08001730", {0}, {1});
    button("SB_sch_update")->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(schedule().isEmpty());
}

TEST_F(SchedulerPageTest, RemoveTakesTheSelectedEntryAndSelectsTheNextOrTheLast) {
    start("100;08001730;1000000000000000;1111100=a\r\n"
          "100;09001730;0100000000000000;1111100=b\r\n"
          "001;12001300;;0010000=c\r\n");
    clickRow(1);
    button("SB_sch_del")->click();
    EXPECT_EQ(codes(), (QStringList{"100;08001730;1000000000000000;1111100", "001;12001300;;0010000"}));
    EXPECT_EQ(page->selectedRow(), 1);
    EXPECT_TRUE(task(2)->isChecked()) << "the entry now selected is loaded";
    button("SB_sch_del")->click();
    EXPECT_EQ(codes(), QStringList{"100;08001730;1000000000000000;1111100"});
    EXPECT_EQ(page->selectedRow(), 0) << "past the end: the last row";
    EXPECT_TRUE(camera(0)->isChecked());
    button("SB_sch_del")->click();
    EXPECT_TRUE(schedule().isEmpty());
    EXPECT_EQ(list()->rowCount(), 0);
    button("SB_sch_del")->click();  // nothing left: nothing happens
    EXPECT_TRUE(schedule().isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(SchedulerPageTest, CloseSavesTheListAndShowsTheHomePage) {
    start();
    steps(0, "08001730", {0, 2}, {1, 2, 3, 4, 5});
    button("SB_sch_add")->click();
    steps(2, "22000600", {}, {6, 7});
    button("SB_sch_add")->click();
    const QString file = dir.filePath("Profile/schedule.dat");
    EXPECT_FALSE(QFile::exists(file)) << "written only when the page closes";
    button("SB_sch_close")->click();
    EXPECT_EQ(centre().pages().pageTabs->currentWidget(), centre().pages().logSheet);
    station->scheduler().waitForWrites();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              "100;08001730;1010000000000000;1111100=Record video from 08:00 to 17:30 every Monday, Tuesday, "
              "Wednesday, Thursday, Friday, (Camera 0,2,)\r\n"
              "001;22000600;;0000011=Arm system from 22:00 to 06:00 every Saturday, Sunday, \r\n");
}
