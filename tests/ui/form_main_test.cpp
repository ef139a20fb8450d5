/*
 * These tests cover the main window on a fresh program folder: the grid arithmetic for its tiles,
 * window placement from stored or default bounds, maximising and dragging, the exit question, the
 * tray-less minimise, the log view's limit and protocol filter, and captions and Qt texts from
 * language files. The fixture writes an optional system.dat before building the Station, so
 * startUp reads those settings. Fake monitors are installed for each test and removed at teardown,
 * together with Qt's translation, so no state leaks between tests.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "station/station.h"
#include "settings/interface_texts.h"
#include "ui/caption_pass.h"
#include "ui/form_main.h"
#include "ui/log_view.h"
#include "ui/qt_language.h"
#include "ui/monitors.h"
#include "ui/panel.h"

using vc::MainWindow;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two fake monitors side by side; the first, 1920 x 1080, is where a first start places
        // the window.
        vc::setMonitorsForTesting([] { return QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}; });
    }
    void TearDown() override {
        vc::setMonitorsForTesting({});
        vc::applyLanguageToQt(vc::ValueList());  // the next tests meet Qt untranslated
    }

    // A started window on a fresh program folder, optionally with stored settings.
    std::unique_ptr<MainWindow> start(const QString &settingsText = QString()) {
        // Without text no system.dat is written, which is how the tests get a first start.
        if (!settingsText.isEmpty()) {
            vc::SystemSettings s;
            s.list().setText(settingsText);
            QDir().mkpath(dir.filePath("Profile"));
            EXPECT_TRUE(s.saveFile(dir.filePath("Profile/system.dat")));
        }
        // Built after the settings file exists, so the station reads it.
        station = std::make_unique<vc::Station>(vc::ProgramFolders::at(dir.path()));
        auto form = std::make_unique<MainWindow>(*station);
        form->startUp();
        form->show();
        return form;
    }
    // The size assertion in the grid test requires the video area to be 65 pixels narrower than
    // the window and the same height.
    void setVideoArea(MainWindow &form, int w, int h) { form.resize(w + 65, h); }

    QTemporaryDir dir;
    std::unique_ptr<vc::Station> station;
};

}  // namespace

TEST_F(MainWindowTest, GridArithmeticPlacesAndHidesTiles) {
    auto form = start("WINDOW_Left=0\r\nWINDOW_Top=0\r\nWINDOW_Width=800\r\nWINDOW_Height=600");
    struct Case {
        // The rows fit cell = floor(size / k), left = column × cell + 1 and width = cell - 1: for
        // 1200 / 3 = 400, tile 4 (column 1) gives left 401 and width 399, and 800 / 3 gives 266,
        // so top 267 and height 265.
        int videoW, videoH, view, tile, left, top, w, h;
    } cases[] = {{1200, 800, 9, 4, 401, 267, 399, 265}, {1201, 801, 16, 15, 901, 601, 299, 199},
                 {1200, 800, 4, 3, 601, 401, 599, 399}};
    for (const Case &c : cases) {
        setVideoArea(*form, c.videoW, c.videoH);
        form->showGrid(form->viewButton(c.view));
        ASSERT_EQ(form->videoArea()->size(), QSize(c.videoW, c.videoH));
        EXPECT_EQ(form->tile(c.tile)->geometry(), QRect(c.left, c.top, c.w, c.h)) << c.view;
        // k is the grid's side: 4, 3 or 2 tiles.
        const int k = c.view == 16 ? 4 : c.view == 9 ? 3 : 2;
        // Only the first k × k tiles are shown; for 4 views that is tiles 0 to 3.
        for (int n = 0; n < 16; ++n) EXPECT_EQ(form->tile(n)->isVisible(), n < k * k) << c.view << " tile " << n;
    }
    // Back to 4 x 4: the hidden tiles return at their new places.
    form->showGrid(form->viewButton(16));
    EXPECT_TRUE(form->tile(15)->isVisible());
    EXPECT_EQ(station->view().layout, vc::ViewLayout::Sixteen);
}

TEST_F(MainWindowTest, MapThenResizeBringsBackTheGridWithTheMapButtonPressed) {
    auto form = start();
    form->showMap();
    EXPECT_TRUE(form->mapPanel()->isVisible());
    setVideoArea(*form, 1000, 700);
    // A resize with the map showing hides the map and presses view button 0 again, with all 16
    // tiles visible.
    EXPECT_FALSE(form->mapPanel()->isVisible());
    EXPECT_TRUE(form->viewButton(0)->isChecked());
    EXPECT_TRUE(form->tile(15)->isVisible());
}

TEST_F(MainWindowTest, FirstStartFillsTheFirstMonitorWithSixteenTiles) {
    auto form = start();
    // With no stored bounds, the window fills the first monitor, maximised, with 16 tiles.
    EXPECT_EQ(form->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(form->isMaximised());
    EXPECT_TRUE(form->viewButton(16)->isChecked());
    EXPECT_TRUE(form->tile(15)->isVisible());
}

TEST_F(MainWindowTest, StoredViewTwentyFiveFallsBackToSixteen) {
    auto form = start("SYS_last_view=25\r\nWINDOW_Left=5\r\nWINDOW_Top=6\r\nWINDOW_Width=900\r\nWINDOW_Height=700");
    EXPECT_EQ(form->geometry(), QRect(5, 6, 900, 700));
    EXPECT_TRUE(form->viewButton(16)->isChecked());
    // The unsupported 25 is replaced by 16 both on screen and in the settings.
    EXPECT_EQ(station->settings().value("SYS_last_view"), QStringLiteral("16"));
}

TEST_F(MainWindowTest, MaximiseMoveMaximiseRestoresTheFirstBounds) {
    auto form = start("WINDOW_Left=100\r\nWINDOW_Top=100\r\nWINDOW_Width=800\r\nWINDOW_Height=600");
    form->toggleMaximised();
    EXPECT_EQ(form->geometry(), QRect(0, 0, 1920, 1080));
    QWidget *side = form->sidePanel();
    // A press at (20, 300) and a release at (50, 340) drag the side panel by 30 across and 40
    // down.
    QTest::mousePress(side, Qt::LeftButton, {}, QPoint(20, 300));
    // The move carries the left button in its button state, so the panel handles it as part of a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 340), side->mapToGlobal(QPointF(50, 340)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(side, &move);
    QTest::mouseRelease(side, Qt::LeftButton, {}, QPoint(50, 340));
    // The maximised window started at (0, 0), so the drag leaves it at (30, 40).
    EXPECT_EQ(form->pos(), QPoint(30, 40));
    form->toggleMaximised();
    // Un-maximising goes back to the stored bounds, not to where the drag left the window.
    EXPECT_EQ(form->geometry(), QRect(100, 100, 800, 600));
    EXPECT_FALSE(form->isMaximised());
}

TEST_F(MainWindowTest, CloseRequestAsksLikeTheExitButton) {
    auto form = start();
    int asked = 0;
    station->confirmExit = [&asked](const QString &) {
        ++asked;
        return false;
    };
    // A No from confirmExit refuses the close, leaves the window up and writes no settings file.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("Profile/system.dat")));
}

TEST_F(MainWindowTest, StealthModeWithoutTrayKeepsTheWindowAndSaysWhy) {
    auto form = start();
    // Only meaningful where no tray exists; otherwise the test is skipped.
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
    const int before = form->logView()->lineCount();
    form->minimiseWindow();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->logView()->lineCount(), before + 1);
    EXPECT_TRUE(form->logView()->toPlainText().contains(station->texts().msg("log_no_tray")));
}

TEST_F(MainWindowTest, LogViewKeepsTheNewestThousandLines) {
    auto form = start();
    // 1001 lines, numbers 0 to 1000, one more than the view keeps.
    for (int i = 0; i <= 1000; ++i) station->log().logLine(QStringLiteral("line %1 it's").arg(i), 2);
    EXPECT_EQ(form->logView()->lineCount(), vc::LogView::kMaxLines);
    const QStringList lines = form->logView()->toPlainText().split('\n');
    // A line logged with grade 2 is shown after a ": ** " marker, and the newest one is last.
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(": ** line 1000 it's")));
    // The oldest line is the one dropped.
    EXPECT_FALSE(form->logView()->toPlainText().contains(QStringLiteral(" line 0 it's")));
}

TEST_F(MainWindowTest, ServersProtocolLinesShowOnlyWhenAskedFor) {
    auto form = start();
    const int before = form->logView()->lineCount();
    // Protocol-grade lines stay out of the view until CB_show_protocol is True, and are shown with
    // a ": - " marker.
    station->log().logLine(QStringLiteral("SMTP: 250 OK"), vc::grade::Protocol);
    EXPECT_EQ(form->logView()->lineCount(), before);
    station->log().logLine(QStringLiteral("Mail sent."), vc::grade::Plain);
    EXPECT_EQ(form->logView()->lineCount(), before + 1);
    station->settings().setValue(QStringLiteral("CB_show_protocol"), QStringLiteral("True"));
    station->log().logLine(QStringLiteral("SMTP: 221 Bye"), vc::grade::Protocol);
    EXPECT_EQ(form->logView()->lineCount(), before + 2);
    EXPECT_TRUE(form->logView()->toPlainText().endsWith(QStringLiteral(": - SMTP: 221 Bye")));
    // Switching the option on does not bring back lines already dropped.
    EXPECT_FALSE(form->logView()->toPlainText().contains(QStringLiteral("250 OK")));
}

// Qt's standard buttons and the locale follow the chosen language; English puts them back.
TEST_F(MainWindowTest, QtsOwnTextsAndTheLocaleFollowTheLanguage) {
    QDir().mkpath(dir.filePath("Lang"));
    // The German file becomes the folder's default language for the first window.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/Deutsch.lan"), dir.filePath("Lang/default.lan")));
    {
        auto form = start();
        QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text().remove(u'&'), QStringLiteral("Nein"));
        EXPECT_EQ(QLocale().language(), QLocale::German);
        // The German locale groups with a dot and uses a comma for the decimal point.
        EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
    }
    station.reset();
    QFile::remove(dir.filePath("Lang/default.lan"));
    // With the English default file, Qt's buttons and the locale go back to English.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/default.lan"), dir.filePath("Lang/default.lan")));
    auto form = start();
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(QLocale().language(), QLocale::English);
}

TEST_F(MainWindowTest, CaptionPassSetsTextsAndBlanksMissingEntries) {
    auto form = start();
    vc::ValueList lang;
    // Image_floor has an entry but keeps its picture; Tab_log names the first tab.
    lang.setText("P_rec0=Aufn.\r\nP_rec0_H=Aufnahme\r\nSB_4_H=Vier\r\nImage_floor=oops\r\nTab_log=Start");
    vc::applyCaptions(form.get(), lang);
    auto *rec = form->findChild<vc::Panel *>("P_rec0");
    EXPECT_EQ(rec->caption(), QStringLiteral("Aufn."));
    EXPECT_EQ(rec->toolTip(), QStringLiteral("Aufnahme"));
    // A control without an entry gets a blank caption instead of keeping its old text.
    EXPECT_EQ(form->findChild<vc::Panel *>("P_rec1")->caption(), QString());  // missing: blank
    EXPECT_EQ(form->title(0)->text(), QString());
    EXPECT_EQ(form->viewButton(4)->toolTip(), QStringLiteral("Vier"));
    EXPECT_EQ(form->findChild<QLabel *>("Image_floor")->text(), QString());  // kept: a picture
    EXPECT_EQ(form->pages()->tabText(0), QStringLiteral("Start"));
}

TEST_F(MainWindowTest, ShippedLanguagesCaptionEveryControl) {
    auto form = start();
    for (const char *file : {"default.lan", "Deutsch.lan"}) {
        vc::InterfaceTexts texts;
        ASSERT_TRUE(texts.load(dir.filePath(QStringLiteral("Lang/") + file)));
        // Checks every widget of the started window against both shipped files, loaded from the
        // program folder.
        for (QWidget *w : form->findChildren<QWidget *>()) {
            const QString name = w->objectName();
            const QMetaObject *m = w->metaObject();
            // Exact class matches, so subclasses of these types are not counted as captioned.
            const bool captioned = m == &QLabel::staticMetaObject || m == &QToolButton::staticMetaObject ||
                                   m == &vc::Panel::staticMetaObject || m == &QCheckBox::staticMetaObject ||
                                   m == &QRadioButton::staticMetaObject || m == &vc::TabSheet::staticMetaObject;
            // Unnamed widgets, the tab bar's own children and widgets tagged with kKeepCaptionTag
            // need no entry.
            if (!captioned || name.isEmpty() || qobject_cast<QTabBar *>(w->parentWidget()) || w->property("tag").toInt() == vc::kKeepCaptionTag) continue;
            EXPECT_TRUE(texts.values.contains(name)) << file << ": " << name.toStdString();
            const bool hinted = m == &QLabel::staticMetaObject || m == &QToolButton::staticMetaObject ||
                                m == &vc::Panel::staticMetaObject;
            // Labels, tool buttons and panels also need an _H entry for their hint.
            if (hinted) EXPECT_TRUE(texts.values.contains(name + "_H")) << file << ": " << name.toStdString();
        }
    }
}
