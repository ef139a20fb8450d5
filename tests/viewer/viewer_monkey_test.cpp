// A seeded monkey: thousands of random operator actions on the event browser (filters,
// selections, tabs, the day strips, the player, exports, window sizes) for a bounded time,
// while a station-like writer keeps filling Log.db and rotates files away underneath. It
// checks that nothing crashes, that the still panel and the player show the selected row's
// and no other's, and that every export that completes matches the rows it was given.
//   VIGILCORE_MONKEY_SEED     the seed (default: from the clock; always printed)
//   VIGILCORE_MONKEY_SECONDS  how long to run (default 30)
//   VIGILCORE_MONKEY_ACTIONS  at most this many actions (default 4000)
//   VIGILCORE_MONKEY_TRACE    set: each action is printed as it is taken
// The same seed repeats the same actions; the threads' timing still differs from run to run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

#include "station_like_writer.h"
#include "support/wait.h"
#include "viewer/clip_player.h"
#include "viewer/day_strip.h"
#include "viewer/day_view.h"
#include "viewer/event_list_model.h"
#include "viewer/export_dialog.h"
#include "viewer/filter_bar.h"
#include "viewer/picture_view.h"
#include "viewer/viewer_window.h"

using vc::EventKind;
using vc::EventRow;
using vc::EventRows;

namespace {

qint64 setting(const char *name, qint64 fallback) {
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? value : fallback;
}

QStringList csvFields(const QString &line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') field += line[++i];
            else if (c == u'"') quoted = false;
            else field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

class Monkey {
public:
    Monkey(quint32 seed, const QString &home, const QString &exports)
        : random_(seed), writer_(home, seed), exports_(exports) {
        texts_.load(home + "/Lang");
        av_log_set_level(AV_LOG_ERROR);  // the decoder's notes on every clip would bury the report
        writer_.start(40);
        window_ = std::make_unique<vc::ViewerWindow>(vc::ProgramFolders::at(home), texts_);
        window_->show();
        // The filter bar's controls in the order it makes them.
        const auto combos = window_->filterBar().findChildren<QComboBox *>();
        camera_ = combos.value(0);
        grade_ = combos.value(1);
        checks_ = window_->filterBar().findChildren<QCheckBox *>();  // dated, then the four kinds
        search_ = window_->filterBar().findChild<QLineEdit *>();
        QObject::connect(window_.get(), &vc::ViewerWindow::exported, [this](const vc::ExportResult &result) {
            checkExport(result);
        });
    }

    int actions() const { return actions_; }
    int exportsChecked() const { return exportsChecked_; }
    const vc::testing::StationLikeWriter &writer() const { return writer_; }

    void act() {
        ++actions_;
        const int action = pick(12);
        if (trace_) {
            const QModelIndex current = window_->table().selectionModel()->currentIndex();
            std::fprintf(stderr, "monkey: action %d: %d (rows %d, current %d)\n", actions_, action,
                         int(window_->model().rowCount()), current.isValid() ? current.row() : -1);
        }
        switch (action) {
        case 0: changeFilter(); break;
        case 1:
        case 2:
        case 3: selectRow(); break;
        case 4: window_->table().scrollToBottom(); break;
        case 5: window_->tabs().setCurrentIndex(pick(2)); break;
        case 6: clickDay(); break;
        case 7:
        case 8: usePlayer(); break;
        case 9: exportSelection(); break;
        case 10: window_->resize(400 + pick(1200), 300 + pick(700)); break;
        case 11: settle(pick(120)); break;
        }
        settle(pick(15));
        checkPanels();
    }

    // Lets every answer under way arrive, then checks once more.
    void finish() {
        writer_.stop();
        vc::testing::waitUntil([&] { return openExports() == 0; }, 60000);
        settle(500);
        checkPanels();
        EXPECT_EQ(openExports(), 0);
    }

    // Closes the window while whatever it started still runs.
    void closeWindow() { window_.reset(); }

private:
    int pick(int n) { return int(random_() % quint32(n)); }
    void settle(int ms) { vc::testing::waitUntil([] { return false; }, ms); }
    int openExports() const {
        int open = 0;
        for (const auto &dialog : dialogs_) open += dialog && dialog->running();
        return open;
    }

    void changeFilter() {
        switch (pick(5)) {
        case 0: camera_->setCurrentIndex(pick(6)); break;  // all, or cameras 0 to 4
        case 1: checks_.value(1 + pick(4))->toggle(); break;
        case 2: grade_->setCurrentIndex(pick(grade_->count())); break;
        case 3: {
            static const char *texts[] = {"", "motion", "V1_", "door", "zz", "%_"};
            search_->setText(QString::fromLatin1(texts[pick(6)]));
            break;
        }
        case 4: checks_.value(0)->toggle(); break;  // today only, or every day
        }
    }

    void selectRow() {
        const int rows = window_->model().rowCount();
        if (rows == 0) return;
        // Mostly near the top, where the station's rows arrive.
        const int row = pick(3) == 0 ? pick(rows) : pick(std::min(rows, 20));
        if (pick(4) == 0) {
            window_->table().selectionModel()->select(window_->model().index(row, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        } else {
            window_->table().selectRow(row);
            dayChoseLast_ = false;
        }
    }

    void clickDay() {
        window_->tabs().setCurrentIndex(1);
        if (pick(6) == 0) {
            auto *date = window_->dayView().findChild<QDateEdit *>();
            date->setDate(QDate::currentDate().addDays(-pick(2)));
            return;
        }
        const auto strips = window_->dayView().findChildren<vc::DayStrip *>();
        if (strips.isEmpty()) return;
        vc::DayStrip *strip = strips.value(pick(int(strips.size())));
        // Near the present, where today's spans and marks are, or anywhere.
        const int x = pick(2) == 0 ? strip->xOf(QDateTime::currentDateTime()) - pick(4) : pick(std::max(1, strip->width()));
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, strip->height() / 2));
        dayChoseLast_ = true;
    }

    void usePlayer() {
        vc::ClipPlayer &player = window_->player();
        switch (pick(5)) {
        case 0: player.play(); break;
        case 1: player.pause(); break;
        case 2: player.step(); break;
        case 3: player.seek(pick(int(std::max<qint64>(1, player.durationMs() + 200)))); break;
        case 4: player.setSpeed(QList<double>{0.25, 1.0, 2.0, 8.0}.value(pick(4))); break;
        }
    }

    void exportSelection() {
        if (window_->selectedRows().isEmpty()) window_->table().selectAll();
        const EventRows rows = window_->selectedRows();
        if (rows.isEmpty()) return;
        const QString folder = exports_.filePath(QStringLiteral("export-%1").arg(++exportsStarted_));
        vc::ExportDialog *dialog = window_->exportSelection(folder);
        expected_.insert(folder, rows);
        dialogs_ << dialog;
        if (pick(8) == 0) dialog->close();  // changed their mind at once
    }

    // The still panel shows the selected row's still or nothing; the player its recording.
    void checkPanels() {
        if (window_->readingStill() || dayChoseLast_) return;
        const QModelIndex current = window_->table().selectionModel()->currentIndex();
        const vc::PictureView &still = window_->still();
        if (!current.isValid()) {
            ASSERT_TRUE(still.image().isNull()) << "a picture with nothing selected: " << window_->stillShown().toStdString();
            return;
        }
        const EventRow &row = window_->model().row(current.row());
        if (row.kind != EventKind::Still) {
            ASSERT_TRUE(still.image().isNull()) << "a still beside row " << row.id << " " << row.file.toStdString()
                                                << ": " << window_->stillShown().toStdString();
            if (row.kind == EventKind::Recording) {
                if (!row.gone) {
                    ASSERT_EQ(window_->player().file(), row.file);
                }
            } else {
                ASSERT_TRUE(window_->player().file().isEmpty()) << window_->player().file().toStdString();
            }
            return;
        }
        if (still.image().isNull()) return;  // gone before it could be read
        ASSERT_EQ(window_->stillShown(), row.file);
        const QColor wanted = writer_.colourOf(row.file);
        const QColor shown = still.image().pixelColor(still.image().width() / 2, still.image().height() / 2);
        ASSERT_TRUE(std::abs(wanted.red() - shown.red()) < 24 && std::abs(wanted.green() - shown.green()) < 24 &&
                    std::abs(wanted.blue() - shown.blue()) < 24)
            << row.file.toStdString() << " should be " << wanted.name().toStdString() << ", shows "
            << shown.name().toStdString();
    }

    // A finished export lists exactly its rows, and each file it says it copied is there whole.
    void checkExport(const vc::ExportResult &result) {
        ++exportsChecked_;
        const EventRows rows = expected_.take(result.folder);
        ASSERT_FALSE(rows.isEmpty()) << "an export of no known selection: " << result.folder.toStdString();
        const QDir folder(result.folder);
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
            ASSERT_FALSE(name.endsWith(".part")) << "half-written: " << name.toStdString();
        if (result.stopped) return;
        QFile csv(result.csvFile);
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << result.csvProblem.toStdString();
        QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n");
        ASSERT_EQ(lines.takeLast(), "");
        ASSERT_EQ(lines.size(), rows.size() + 1);
        QSet<QString> failed;
        for (const vc::CopyFailure &failure : result.failures) failed.insert(failure.file);
        int copied = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList fields = csvFields(lines[i + 1]);
            ASSERT_EQ(fields.size(), 7) << lines[i + 1].toStdString();
            ASSERT_EQ(fields[0], rows[i].time.left(19));
            ASSERT_EQ(fields[5], rows[i].file);
            if (!rows[i].hasFile()) continue;
            if (fields[6].isEmpty()) {
                ASSERT_TRUE(failed.contains(rows[i].file)) << "neither copied nor named: " << rows[i].file.toStdString();
            } else {
                ASSERT_GT(QFileInfo(folder.filePath(fields[6])).size(), 0) << fields[6].toStdString();
                ++copied;
            }
        }
        ASSERT_GE(copied, result.filesCopied);
    }

    std::mt19937 random_;
    vc::testing::StationLikeWriter writer_;
    QDir exports_;
    vc::ViewerTexts texts_;
    std::unique_ptr<vc::ViewerWindow> window_;
    QComboBox *camera_ = nullptr;
    QComboBox *grade_ = nullptr;
    QList<QCheckBox *> checks_;
    QLineEdit *search_ = nullptr;
    QList<QPointer<vc::ExportDialog>> dialogs_;
    QHash<QString, EventRows> expected_;  // by folder
    int actions_ = 0;
    int exportsStarted_ = 0;
    int exportsChecked_ = 0;
    bool dayChoseLast_ = false;  // the day tab chose what the panels show, not the list
    const bool trace_ = qEnvironmentVariableIsSet("VIGILCORE_MONKEY_TRACE");
};

}  // namespace

TEST(ViewerMonkey, ThousandsOfRandomActionsWhileTheStationWrites) {
    const quint32 seed = quint32(setting("VIGILCORE_MONKEY_SEED", QDateTime::currentMSecsSinceEpoch() % 1000000));
    const qint64 seconds = setting("VIGILCORE_MONKEY_SECONDS", 30);
    const qint64 most = setting("VIGILCORE_MONKEY_ACTIONS", 4000);
    std::fprintf(stderr, "monkey: VIGILCORE_MONKEY_SEED=%u VIGILCORE_MONKEY_SECONDS=%lld\n", seed, (long long)seconds);
    SCOPED_TRACE(QStringLiteral("repeat with VIGILCORE_MONKEY_SEED=%1").arg(seed).toStdString());
    QTemporaryDir home, exports;
    Monkey monkey(seed, home.path(), exports.path());
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < seconds * 1000 && monkey.actions() < most && !::testing::Test::HasFatalFailure())
        monkey.act();
    monkey.finish();
    std::fprintf(stderr, "monkey: %d actions in %lld ms, %d alarms written, %d files rotated away, %d exports checked\n",
                 monkey.actions(), (long long)running.elapsed(), monkey.writer().alarms(), monkey.writer().rotated(),
                 monkey.exportsChecked());
    monkey.closeWindow();
    EXPECT_GT(monkey.actions(), 100);
}
