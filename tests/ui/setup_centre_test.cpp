/*
 * Tests drive the setup centre of a started main window through its public slots and its named
 * child widgets. They then check the visible page, the error texts collected in place of dialogs,
 * the in-memory settings and the settings file on disk. Each test builds a fresh Station and
 * MainWindow on a temporary program folder through the fixture's start, which may first write
 * stored settings. Controls are found by object name beneath the page tabs, so a renamed widget
 * fails the lookup and reports its name. Some tests set environment variables before start and
 * remove or restore them afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <QToolButton>

#include "notify/sms/gsm_modem.h"
#include "remote/command_server.h"
#include "remote/remote_control.h"
#include "settings/settings_table.h"
#include "station/station.h"
#include "ui/form_main.h"
#include "ui/form_setup.h"
#include "ui/help_window.h"
#include "ui/page_camera.h"
#include "ui/page_camera_controls.h"
#include "ui/map_controller.h"
#include "ui/monitors.h"
#include "ui/panel.h"
#include "ui/setup_centre.h"
#include "ui/settings_walk.h"
#include "remote/daily_report.h"
#include "sensors/sensor_inputs.h"
#include "support/free_port.h"
#include "support/wait.h"

namespace {

// Catches what the centre hands to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL received, in arrival order; the help test checks both the count and the first
    // entry.
    QList<QUrl> opened;
public slots:
    // Registered by the name "open" through QDesktopServices::setUrlHandler, so it has to stay a
    // slot taking a QUrl; it only records and opens nothing.
    void open(const QUrl &url) { opened << url; }
};

// Holds the temporary folder, the station and window built on it, and the texts the centre would
// otherwise show in message boxes.
class SetupCentreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two fixed monitors side by side: 1920x1080 at the origin and 1280x1024 starting at
        // x=1920, so every test sees the same second screen.
        vc::setMonitorsForTesting([] { return QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}; });
    }
    // An empty function clears the override set in SetUp, so the fixed screens do not carry into
    // later tests in the same process.
    void TearDown() override { vc::setMonitorsForTesting({}); }

    // A started window on a fresh program folder, optionally with stored settings.
    void start(const QString &settingsText = QString()) {
        // The Profile subfolder must exist before a settings file can be saved into it.
        QDir().mkpath(dir.filePath("Profile"));
        // Set before the Station below is constructed.
        qputenv("VIGILCORE_VOLUMES", dir.path().toUtf8());
        // Empty text writes no file at all, which one test uses to stand for a fresh install.
        if (!settingsText.isEmpty()) {
            vc::SystemSettings s;
            // The text holds CR-LF separated name=value lines, as in the tests' own strings.
            s.list().setText(settingsText);
            ASSERT_TRUE(s.saveFile(dir.filePath("Profile/system.dat")));
        }
        // The window takes the station by reference, so the station is built first; form is
        // declared after station and is therefore destroyed before it.
        station = std::make_unique<vc::Station>(vc::ProgramFolders::at(dir.path()));
        form = std::make_unique<vc::MainWindow>(*station);
        form->startUp();
        // Replaces the centre's error dialog with a recorder, so a refused action shows up as text
        // in boxes instead of a modal box that would block the test.
        centre().errorBox = [this](const QString &text) { boxes << text; };
    }
    vc::SetupCentre &centre() { return form->centre(); }
    // The sheet the page tabs show; tests compare it with the named sheets of the pages.
    QWidget *current() { return centre().pages().pageTabs->currentWidget(); }
    template <class T>
    T *control(const char *name) {
        // findChild searches recursively by object name; a missing control adds a non-fatal
        // failure naming it and yields null.
        T *w = centre().pages().pageTabs->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit *field(const char *name) { return control<QLineEdit>(name); }
    QCheckBox *box(const char *name) { return control<QCheckBox>(name); }
    // Message text in the station's current language, so expectations follow whatever language was
    // loaded.
    QString msg(const char *key) { return station->texts().msg(QLatin1String(key)); }
    // Reads system.dat afresh on each call, so it shows what the last save wrote, not the
    // in-memory settings.
    vc::SystemSettings stored() {
        vc::SystemSettings s;
        s.loadFile(dir.filePath("Profile/system.dat"));
        return s;
    }

    // Declared first, so it is destroyed last, after the window and the station that use it.
    QTemporaryDir dir;
    std::unique_ptr<vc::Station> station;
    std::unique_ptr<vc::MainWindow> form;
    // Texts handed to errorBox, in the order they arrived.
    QStringList boxes;
};

}  // namespace

TEST_F(SetupCentreTest, OpeningShowsHomeOrLoginAndClosingLeavesTheBlankPage) {
    // Stores the translucency key with an empty value so the opening rule for an empty value
    // applies; no CB_conf_pass means no login page.
    start("CB_general_translucent=");
    centre().openSetup();
    EXPECT_TRUE(centre().window()->isVisible());
    EXPECT_EQ(current(), centre().pages().logSheet);
    // The page tabs live inside the centre's own window.
    EXPECT_EQ(centre().pages().pageTabs->parentWidget(), centre().window());
    // An empty translucency setting becomes "True" at opening, in memory only.
    EXPECT_EQ(station->settings().value("CB_general_translucent"), QStringLiteral("True"));
    EXPECT_TRUE(centre().translucent());
    // The toggle handler is called directly; the flag follows its argument.
    centre().translucentToggled(false);
    EXPECT_FALSE(centre().translucent());
    // Closing also switches the tabs to the blank sheet, so the next opening starts from a known
    // page.
    centre().closeSetup();
    EXPECT_FALSE(centre().window()->isVisible());
    EXPECT_EQ(current(), centre().pages().blankSheet);
}

TEST_F(SetupCentreTest, LoginWithEmptyStoredValuesOpensTheHomePage) {
    // A login is required, but no user or password is stored: the empty fields match the empty
    // stored values, so logging in without typing opens the home page with no box.
    start("CB_conf_pass=True");
    centre().openSetup();
    ASSERT_EQ(current(), centre().pages().loginSheet);
    centre().logIn();
    EXPECT_EQ(current(), centre().pages().logSheet);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(SetupCentreTest, LoginComparesExactlyAndAWrongOneClosesTheWindow) {
    // Stored credentials Admin / Secret; the cases show the comparison is case-sensitive in both
    // fields and that empty input does not match.
    start("CB_conf_pass=True\r\nE_username=Admin\r\nE_pass1=Secret");
    const struct {
        const char *user, *pass;
        bool opens;
    } cases[] = {{"Admin", "Secret", true}, {"Admin", "secret", false}, {"admin", "Secret", false}, {"", "", false}};
    for (const auto &c : cases) {
        // Each failed attempt adds one box text, so the list is cleared per case.
        boxes.clear();
        centre().openSetup();
        ASSERT_EQ(current(), centre().pages().loginSheet);
        // keyClicks types into the real widgets, so the edits' own handlers run as for an
        // operator.
        QTest::keyClicks(centre().pages().loginUserEdit, QLatin1String(c.user));
        QTest::keyClicks(centre().pages().loginPasswordEdit, QLatin1String(c.pass));
        EXPECT_EQ(centre().pages().loginPasswordEdit->echoMode(), QLineEdit::Password);
        QTest::keyClick(centre().pages().loginPasswordEdit, Qt::Key_Return);  // Enter logs in
        // Success shows the home page and keeps the window; failure closes it.
        EXPECT_EQ(current() == centre().pages().logSheet, c.opens) << c.user << "/" << c.pass;
        EXPECT_EQ(centre().window()->isVisible(), c.opens) << c.user << "/" << c.pass;
        EXPECT_EQ(boxes, c.opens ? QStringList() : QStringList{msg("msg_login_fail")});
        // Both fields are emptied after every attempt, successful or not.
        EXPECT_TRUE(centre().pages().loginUserEdit->text().isEmpty());
        EXPECT_TRUE(centre().pages().loginPasswordEdit->text().isEmpty());
        // Closing before the next case makes openSetup show the login page again.
        centre().closeSetup();
    }
}

TEST_F(SetupCentreTest, NumericGuardsRestoreTheFallback) {
    start();
    centre().openSetup();
    // Fills the controls from the settings and shows the settings sheet, so the named fields exist
    // and hold known values.
    centre().showSettingsPages();
    const struct {
        const char *field;
        const char *before;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *after;
    } cases[] = {
        {"E_ftp_port", "", Qt::Key_A, Qt::NoModifier, "21"},
        {"E_ftp_port", "", Qt::Key_5, Qt::KeypadModifier, "21"},
        {"E_ftp_port", "2", Qt::Key_2, Qt::NoModifier, "22"},
        {"E_smtp_port", "", Qt::Key_Home, Qt::NoModifier, "25"},
        {"E_pop_port", "", Qt::Key_X, Qt::NoModifier, "110"},
        {"E_net_port", "", Qt::Key_Up, Qt::NoModifier, "8080"},
        {"E_remote_tcp_port", "", Qt::Key_Q, Qt::NoModifier, "99999"},
        {"E_email_size", "", Qt::Key_0, Qt::NoModifier, "1000"},
        {"E_ftp_size", "", Qt::Key_0, Qt::NoModifier, "5000"},
        {"E_split_size", "", Qt::Key_0, Qt::NoModifier, "2"},
        {"E_split_size", "1", Qt::Key_0, Qt::NoModifier, "10"},
        {"E_motion_rec_length", "", Qt::Key_0, Qt::NoModifier, "15"},
        {"E_motion_rec_length", "", Qt::Key_B, Qt::NoModifier, "15"},
        {"E_ftp_interval", "", Qt::Key_Z, Qt::NoModifier, "5"},
    };
    // A key that leaves no valid number restores the field's fallback: "" plus 'A' in E_ftp_port
    // gives "21", and a keypad 5 is refused the same way, while "2" plus '2' is kept as "22".
    // E_split_size shows a range: "" plus '0' gives "2", but "1" plus '0' gives "10".
    for (const auto &c : cases) {
        QLineEdit *e = field(c.field);
        e->setText(QLatin1String(c.before));
        // Cursor at the end, so the key appends rather than inserts.
        e->setCursorPosition(e->text().size());
        QTest::keyClick(e, c.key, c.modifiers);
        EXPECT_EQ(e->text(), QLatin1String(c.after)) << c.field << " key " << c.key;
    }
    // Leaving the upload interval: below 10 becomes 10.
    for (auto [typed, left] : {std::pair{"7", "10"}, {"12", "12"}}) {
        QLineEdit *e = field("E_ftp_interval");
        e->setText(QLatin1String(typed));
        // A synthetic FocusOut sent straight to the edit runs its focus-out handling without
        // moving real focus.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(e, &out);
        EXPECT_EQ(e->text(), QLatin1String(left)) << typed;
    }
}

TEST_F(SetupCentreTest, SaveEndsFolderFieldsWithASeparator) {
    // Save appends "/" unless the folder already ends in a separator of either kind: "pub" gives
    // "pub/", "D:\copies\" and "pub/" stay as typed, and "" gives "/".
    start();
    centre().openSetup();
    centre().showSettingsPages();
    const struct {
        const char *typed, *saved;
    } cases[] = {{"pub", "pub/"}, {"/srv/copies", "/srv/copies/"}, {"D:\\copies\\", "D:\\copies\\"}, {"", "/"},
                 {"pub/", "pub/"}};
    for (const auto &c : cases) {
        // A successful save leaves the settings sheet, so it is shown again before each round.
        centre().showSettingsPages();
        field("E_ftp_folder")->setText(QLatin1String(c.typed));
        field("E_rec_remote_folder")->setText(QLatin1String(c.typed));
        centre().saveSettings();
        EXPECT_EQ(stored().value("E_ftp_folder"), QLatin1String(c.saved)) << c.typed;
        EXPECT_EQ(stored().value("E_rec_remote_folder"), QLatin1String(c.saved)) << c.typed;
    }
}

TEST_F(SetupCentreTest, SaveRefusesDifferingPasswordsAndRemoteControlWithoutCode) {
    // A stored server name lets the test see that a refused save applied nothing.
    start("E_ftp_server=kept.example.org");
    centre().openSetup();
    const struct {
        const char *pass1, *pass2;
        const char *remoteBox;
        const char *code;
        const char *message;
    } cases[] = {{"abc", "abd", nullptr, "", "msg_pass_not_tally"},
                 {"", "", "CB_remote_tcp", "   ", "msg_set_password"},
                 {"", "", "CB_pop_enable", "", "msg_set_password"}};
    for (const auto &c : cases) {
        boxes.clear();
        centre().showSettingsPages();
        field("E_ftp_server")->setText("changed.example.org");
        field("E_pass1")->setText(QLatin1String(c.pass1));
        field("E_pass2")->setText(QLatin1String(c.pass2));
        if (c.remoteBox) box(c.remoteBox)->setChecked(true);
        field("E_auth_code")->setText(QLatin1String(c.code));
        centre().saveSettings();
        // Exactly one box per refusal, carrying the case's message.
        EXPECT_EQ(boxes, QStringList{msg(c.message)}) << c.message;
        EXPECT_EQ(current(), centre().pages().sys.settingsSheet);  // the page stays as edited
        // Neither the in-memory settings nor the file take the changed server name.
        EXPECT_EQ(station->settings().value("E_ftp_server"), QStringLiteral("kept.example.org"));
        EXPECT_EQ(stored().value("E_ftp_server"), QStringLiteral("kept.example.org"));
        // Unticks the box so the next case starts with only its own box ticked.
        if (c.remoteBox) box(c.remoteBox)->setChecked(false);
    }
    // With a code (and a port the server can open) the save goes through.
    field("E_pass2")->setText(field("E_pass1")->text());
    box("CB_remote_tcp")->setChecked(true);
    field("E_auth_code")->setText("k3y");
    // A free port, so opening the server cannot fail and add a box of its own.
    field("E_remote_tcp_port")->setText(QString::number(vc::testing::freeTcpPort()));
    boxes.clear();
    centre().saveSettings();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(stored().value("E_ftp_server"), QStringLiteral("changed.example.org"));
    // A save that goes through returns to the home page.
    EXPECT_EQ(current(), centre().pages().logSheet);
}

TEST_F(SetupCentreTest, SaveLeavesThePageKeysThenTheMarkerKeys) {
    // Three stored keys that no page shows; they are absent from the expected list, so the saved
    // file is rebuilt from the page and the markers alone.
    start("WINDOW_Left=5\r\nSYS_last_log=/old/\r\nSomething_else=1");
    centre().openSetup();
    centre().showSettingsPages();
    int remoteSteps = 0;
    QString markerAtStep5;
    // Counts the remote-control signal and samples a sensor marker key at that moment, showing the
    // marker keys are already in the list when that step runs.
    QObject::connect(&centre(), &vc::SetupCentre::remoteControlSettingsSaved, [&] {
        ++remoteSteps;
        markerAtStep5 = station->settings().value("P_MapSen7.top");
    });
    // Moving camera marker 3 to (120, 45) must come out as P_MapCam3.left=120 and
    // P_MapCam3.top=45.
    form->map().cameraMarker(3)->move(120, 45);
    centre().saveSettings();
    const QStringList pageKeys = QStringLiteral(
    "CB_general_translucent CB_general_dual CB_conf_pass E_username E_pass1 E_pass2 CB_NoOsb CB_lang "
    "E_MapLoc CB_daily_report CB_AutoRun CB_show_protocol RB_storage_auto RB_storage_user E_storage_user E_ftp_server "
    "E_ftp_port E_ftp_user E_ftp_pass E_ftp_folder CB_ftp_passive CB_net_proxy E_net_proxy "
    "E_net_port CB_ftp_log E_ftp_interval E_ftp_size E_email_size E_mail_rate E_smtp E_smtp_port CB_smtp_auth "
    "E_smtp_user E_smtp_pass CB_pop4smtp E_mail_from E_mail_to CB_mail_log CB_pop_enable E_pop "
    "E_pop_port E_pop_user E_pop_pass CB_proc_from E_proc_from CB_remote_tcp E_remote_tcp_port "
    "E_auth_code CB_smtp_selfsigned CB_pop_selfsigned CB_ftp_selfsigned E_remote_bind "
    "CB_mqtt E_mqtt_host E_mqtt_port CB_mqtt_tls E_mqtt_cafile E_mqtt_user E_mqtt_pass E_mqtt_client E_mqtt_prefix "
    "E_mqtt_keepalive CB_mqtt_discovery E_mqtt_discovery_prefix E_webhook_urls E_webhook_pass E_webhook_timeout "
    "CB_web_on E_web_port E_web_redirect_port E_web_cert E_web_key E_web_idle "
    "CB_motion_capture CB_motion_rec E_motion_rec_length RBm_any RBm_group CB_Gcam0 "
    "CB_Gcam1 CB_Gcam2 CB_Gcam3 CB_Gcam4 CB_Gcam5 CB_Gcam6 CB_Gcam7 CB_Gcam8 CB_Gcam9 CB_Gcam10 "
    "CB_Gcam11 CB_Gcam12 CB_Gcam13 CB_Gcam14 CB_Gcam15 CB_motion_mail CB_motion_ftp CB_motion_snd "
    "CB_motion_sms E_mobile_no E_motion_comport CB_motion_launch E_motion_launch CB_motion_launch_id "
    "CB_motion_launch_file CB_sensor_snd CB_sensor_sms CB_sensor_email CB_SenCam0 CBox_SenCam0 "
    "CB_SenMail0 CB_SenFTP0 CB_SenProg0 E_SenProg0 E_SenProg0R CB_SenCam1 CBox_SenCam1 CB_SenMail1 "
    "CB_SenFTP1 CB_SenProg1 E_SenProg1 E_SenProg1R CB_SenCam2 CBox_SenCam2 CB_SenMail2 CB_SenFTP2 "
    "CB_SenProg2 E_SenProg2 E_SenProg2R CB_SenCam3 CBox_SenCam3 CB_SenMail3 CB_SenFTP3 CB_SenProg3 "
    "E_SenProg3 E_SenProg3R CB_SenCam4 CBox_SenCam4 CB_SenMail4 CB_SenFTP4 CB_SenProg4 E_SenProg4 "
    "E_SenProg4R CB_SenCam5 CBox_SenCam5 CB_SenMail5 CB_SenFTP5 CB_SenProg5 E_SenProg5 E_SenProg5R "
    "CB_SenCam6 CBox_SenCam6 CB_SenMail6 CB_SenFTP6 CB_SenProg6 E_SenProg6 E_SenProg6R CB_SenCam7 "
    "CBox_SenCam7 CB_SenMail7 CB_SenFTP7 CB_SenProg7 E_SenProg7 E_SenProg7R CB_input_parallel "
    "CB_sen0 E_sen0 CB_sen0_1 CB_sen0_0 CB_sen1 E_sen1 CB_sen1_1 CB_sen1_0 CB_sen2 E_sen2 CB_sen2_1 "
    "CB_sen2_0 CB_sen3 E_sen3 CB_sen3_1 CB_sen3_0 CB_sen4 E_sen4 CB_sen4_1 CB_sen4_0 CB_sen5 E_sen5 "
    "CB_sen5_1 CB_sen5_0 CB_sen6 E_sen6 CB_sen6_1 CB_sen6_0 CB_sen7 E_sen7 CB_sen7_1 CB_sen7_0 "
    "CB_master_control E_lpt_address RB_rec_default RB_rec_advanced E_split_size CB_rec_copy CB_rec_ftp "
    "E_rec_remote_folder "
    ).split(' ', Qt::SkipEmptyParts);
    QStringList expected = pageKeys;
    // Marker keys follow the page keys: 16 cameras then 8 sensors, each left then top, so 32 + 16
    // = 48 lines after the 204 page keys.
    for (int n = 0; n < 16; ++n) expected << QStringLiteral("P_MapCam%1.left").arg(n) << QStringLiteral("P_MapCam%1.top").arg(n);
    for (int s = 0; s < 8; ++s) expected << QStringLiteral("P_MapSen%1.left").arg(s) << QStringLiteral("P_MapSen%1.top").arg(s);
    // Guards the long literal above against a lost or doubled name.
    ASSERT_EQ(pageKeys.size(), 204);
    QStringList names;
    const vc::SystemSettings saved = stored();
    // Only the name part of each line is kept, so the comparison checks order and presence, not
    // values.
    for (const QString &line : saved.list().lines()) names << vc::ValueList::nameOf(line);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(stored().value("P_MapCam3.left"), QStringLiteral("120"));
    EXPECT_EQ(stored().value("P_MapCam3.top"), QStringLiteral("45"));
    // The remote control step runs once, after the list is rebuilt.
    EXPECT_EQ(remoteSteps, 1);
    EXPECT_FALSE(markerAtStep5.isEmpty());
}

TEST_F(SetupCentreTest, TheRecordLengthStartsAtItsInitialValue) {
    // Three starting states: no file, a file without the key, and the key stored empty; each must
    // show 15 both in the field and in memory.
    for (const char *stored : {"", "E_ftp_port=21", "E_motion_rec_length="}) {
        SCOPED_TRACE(stored);
        // The window goes before the station it refers to.
        form.reset();
        station.reset();
        // Removes the previous round's file so the "" case really starts with none.
        QFile::remove(dir.filePath("Profile/system.dat"));
        start(QLatin1String(stored));  // "": no settings file at all, a fresh install
        centre().openSetup();
        centre().showSettingsPages();
        EXPECT_EQ(field("E_motion_rec_length")->text(), QStringLiteral("15"));
        EXPECT_EQ(station->settings().number("E_motion_rec_length"), 15);
    }
}

TEST_F(SetupCentreTest, FillShowsTheStoredValues) {
    // CB_conf_pass holds "maybe", neither True nor False; CB_Gcam3 is stored empty and CB_Gcam5
    // not at all.
    start("E_ftp_server=ftp.example.org\r\nE_pass1=Pa55\r\nCB_motion_rec=True\r\nCB_NoOsb=False\r\n"
          "CB_Gcam3=\r\nCB_Gcam4=2\r\nCBox_SenCam2=5\r\n"
          "RBm_any=False\r\nRBm_group=True\r\n"
          "E_sen1=Back door\r\nRB_rec_advanced=True\r\nRB_rec_default=False\r\nCB_sen2_1=True\r\nCB_motion_launch=True\r\n"
          "CB_conf_pass=maybe");
    centre().openSetup();
    // The edits an operator left behind are replaced by the fill.
    field("E_smtp")->setText("typed but not saved");
    box("CB_conf_pass")->setChecked(true);
    centre().showSettingsPages();
    EXPECT_EQ(current(), centre().pages().sys.settingsSheet);
    const struct {
        const char *control;
        const char *shown;
    } cases[] = {
        {"E_ftp_server", "ftp.example.org"},
        {"E_smtp", ""},                        // absent key: the field is emptied
        {"E_ftp_port", ""},                    // also where the page started with "21"
        {"E_email_size", "5000"},              // filled at load
        {"E_motion_comport", ""},
        {"E_sen1", "Back door"},
        {"E_pass1", "Pa55"},
        {"CB_motion_rec", "True"},
        {"CB_NoOsb", "False"},
        {"CB_conf_pass", "True"},              // neither True nor False: the box keeps its state
        {"CB_sen2_1", "True"},
        {"RBm_any", "False"},
        {"RBm_group", "True"},
        {"RB_rec_advanced", "True"},
        {"RB_rec_default", "False"},
        {"CB_Gcam3", "x"},                     // empty group: no group
        {"CB_Gcam4", "3"},
        {"CB_Gcam5", "x"},
        {"CBox_SenCam2", "5"},
    };
    for (const auto &c : cases) {
        QWidget *w = centre().pages().pageTabs->findChild<QWidget *>(QLatin1String(c.control));
        ASSERT_NE(w, nullptr) << c.control;
        QString shown;
        // How the shown text is read depends on the control type: line edits give their text,
        // buttons "True" or "False" from their check state, combo boxes their current text.
        // CB_Gcam4 stored as 2 is expected to show "3", while CBox_SenCam2 stored as 5 shows "5".
        if (auto *e = qobject_cast<QLineEdit *>(w)) shown = e->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) shown = b->isChecked() ? "True" : "False";
        else if (auto *cb = qobject_cast<QComboBox *>(w)) shown = cb->currentText();
        EXPECT_EQ(shown.toStdString(), c.shown) << c.control;
    }
    EXPECT_EQ(field("E_pass1")->echoMode(), QLineEdit::Password);
    // Enabled because CB_motion_launch is stored True.
    EXPECT_TRUE(field("E_motion_launch")->isEnabled());
}

TEST_F(SetupCentreTest, FillingRunsNoOperatorHandler) {
    // The file has both boxes off; memory is then switched on after opening, so the fill ticks
    // them without any operator click.
    start("CB_general_dual=False\r\nCB_motion_sms=False");
    centre().openSetup();
    station->settings().setValue("CB_general_dual", "True");
    station->settings().setValue("CB_motion_sms", "True");
    station->settings().setValue("E_motion_comport", "/dev/ttyNOPE0");
    centre().showSettingsPages();
    EXPECT_TRUE(box("CB_general_dual")->isChecked());
    EXPECT_FALSE(form->map().isOnSecondMonitor());  // no dual mode because a box was filled
    EXPECT_FALSE(station->modem().busy());          // no port scan either
    EXPECT_TRUE(boxes.isEmpty());
}

// The autostart entry goes under XDG_CONFIG_HOME, pointed here at a temporary folder; alternating
// on and off twice checks both writing and removing, and writing again after a removal.
TEST_F(SetupCentreTest, AutoRunWritesAndRemovesTheAutostartEntry) {
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    start();
    centre().openSetup();
    const QString entry = config.filePath("autostart/vigilcore.desktop");
    for (bool on : {true, false, true, false}) {
        centre().showSettingsPages();
        box("CB_AutoRun")->setChecked(on);
        centre().saveSettings();
        ASSERT_EQ(QFile::exists(entry), on);
        if (!on) continue;
        QFile f(entry);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains("[Desktop Entry]"));
        // The Exec line carries the running program's path in double quotes.
        EXPECT_TRUE(text.contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\"")) << text.toStdString();
    }
    // Puts back the value read before the test.
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(SetupCentreTest, HelpButtonsShowTheirPagesInTheStationsHelpWindow) {
    start();
    UrlCatcher catcher;
    // File URLs go to the catcher, so nothing reaches a real desktop browser.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    vc::HelpWindow &help = centre().helpWindow();
    centre().openSetup();
    centre().pages().helpButton->click();
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.topic(), QStringLiteral("ConfigurationCenter"));
    EXPECT_EQ(help.windowTitle(), msg("help_caption"));
    centre().showSettingsPages();
    const char *topics[] = {"General", "Storage", "Remote", "Alarm", "Sensor", "Record"};
    // Page button N selects settings tab N, and the help button then shows the topic of that tab,
    // in the order listed.
    for (int tag = 0; tag < 6; ++tag) {
        centre().pages().sys.pageButtons[tag]->click();
        EXPECT_EQ(centre().pages().sys.settingsTabs->currentIndex(), tag);
        centre().pages().sys.settingsHelpButton->click();
        EXPECT_EQ(help.topic(), QLatin1String(topics[tag]));
        // The title prefix shows the topic's page was loaded into the help browser.
        EXPECT_TRUE(help.browser()->documentTitle().startsWith("Vigilcore: ")) << topics[tag];
    }
    // F1 shows the page of the tab on show.
    centre().pages().sys.pageButtons[3]->click();
    // F1 follows the tab on show: Alarm for button 3, then CameraSetup once the camera sheet is
    // shown.
    centre().showContextHelp();
    EXPECT_EQ(help.topic(), QStringLiteral("Alarm"));
    centre().pages().cameraButton->click();
    centre().showContextHelp();
    EXPECT_EQ(help.topic(), QStringLiteral("CameraSetup"));
    centre().cameraPage().controls().helpButton->click();
    EXPECT_EQ(help.topic(), QStringLiteral("CameraSetup"));
    // Leaves the camera sheet before the scheduler button is used.
    centre().cancelSettings();
    centre().pages().schedulerButton->click();
    centre().pages().schedulerSheet->findChild<QToolButton *>("SB_sch_help")->click();
    EXPECT_EQ(help.topic(), QStringLiteral("Scheduler"));
    // Nothing went to the desktop's browser until asked for.
    EXPECT_TRUE(catcher.opened.isEmpty());
    // Hands the current topic's file to the desktop: Help/Scheduler.html under the program folder.
    help.desktopBrowserButton()->click();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.opened.size(), 1);
    const QString path = catcher.opened[0].toLocalFile();
    EXPECT_EQ(path, dir.filePath("Help/Scheduler.html"));
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_TRUE(page.readAll().contains("<h1>"));
}

TEST_F(SetupCentreTest, HomeButtonsReachTheCore) {
    start();
    centre().openSetup();
    centre().pages().aboutButton->click();
    EXPECT_EQ(current(), centre().pages().aboutSheet);
    // The About text includes the program folder's path.
    EXPECT_TRUE(centre().pages().aboutLabel->text().contains(dir.path()));
    centre().pages().aboutCloseButton->click();
    EXPECT_EQ(current(), centre().pages().logSheet);
    centre().pages().cameraButton->click();
    EXPECT_EQ(current(), centre().pages().cameraSheet);
    centre().cancelSettings();
    bool said = false;
    QObject listener;  // goes before `said`: the station may log while it goes down
    QObject::connect(&station->log(), &vc::EventLog::lineLogged, &listener, [&](const vc::LogLine &l) {
        // The line must start with the no-viewer message and carry the "**" marker.
        said |= l.text.startsWith(msg("log_no_viewer")) && l.marker == QStringLiteral("**");
    });
    centre().pages().logButton->click();  // no log viewer in the test folder: the log says so
    EXPECT_TRUE(said);
}

TEST_F(SetupCentreTest, TheLogButtonStartsTheEventBrowserOfTheProgramFolderOnIt) {
    start();
    // A stand-in browser that writes down the arguments it was started with.
    const QString viewer = dir.filePath("logviewer");
    QFile script(viewer);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its arguments, each followed by '|', to a temporary file and then renames
    // it, so the test never reads a half-written file.
    script.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/viewer-args.tmp\"\n"
                 "mv \"$(dirname \"$0\")/viewer-args.tmp\" \"$(dirname \"$0\")/viewer-args\"\n");
    script.close();
    // Owner execute permission, so the file can be started as a program.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    centre().pages().logButton->click();
    // The viewer runs as a separate process, so the test waits for its output.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return QFile::exists(dir.filePath("viewer-args")); }));
    QFile args(dir.filePath("viewer-args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // Expected call: "--home" followed by the program folder.
    EXPECT_EQ(QString::fromUtf8(args.readAll()), "--home|" + station->folders().program + "|");
}

TEST_F(SetupCentreTest, AFailedWriteIsReportedInABoxAndTheLog) {
    start();
    centre().openSetup();
    centre().showSettingsPages();
    // A folder where the file should be makes the write fail.
    QDir().mkpath(dir.filePath("Profile/system.dat"));  // a folder in the file's place
    centre().saveSettings();
    // Exactly one box, starting with the save-error message.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(msg("msg_sys_save_err")));
}

TEST_F(SetupCentreTest, ChangesHoldAfterARestart) {
    start();
    centre().openSetup();
    centre().showSettingsPages();
    box("CB_motion_capture")->setChecked(true);
    box("CB_motion_rec")->setChecked(true);
    field("E_motion_rec_length")->setText("30");
    auto *lang = control<QComboBox>("CB_lang");
    const int german = lang->findText("Deutsch");
    ASSERT_GE(german, 0);
    lang->setCurrentIndex(german);
    // setCurrentIndex does not emit activated, which Qt sends only for a user choice, so it is
    // emitted by hand to run the language handler.
    emit lang->activated(german);
    centre().saveSettings();
    ASSERT_TRUE(boxes.isEmpty());
    // Window before station, as in the fixture's member order.
    form.reset();
    station.reset();

    start();
    EXPECT_TRUE(station->settings().flag("CB_motion_capture"));
    EXPECT_TRUE(station->settings().flag("CB_motion_rec"));
    EXPECT_EQ(station->settings().number("E_motion_rec_length"), 30);
    // The German caption before opening shows the language is applied at start-up.
    EXPECT_EQ(centre().pages().sys.saveButton->text(), QStringLiteral("Speichern"));
    centre().openSetup();
    centre().showSettingsPages();
    EXPECT_EQ(control<QComboBox>("CB_lang")->currentText(), QStringLiteral("Deutsch"));
}

TEST_F(SetupCentreTest, SensorPageRulesAndAStationWithoutPort) {
    // Points the parallel-port simulation at a file that does not exist; it is unset right after
    // start, so only the station's construction sees it.
    qputenv("VIGILCORE_LPT_SIM", dir.filePath("absent.sim").toUtf8());  // no port, whatever the machine has
    start("CB_input_parallel=True\r\nCB_SenCam2=True\r\nCB_SenProg4=False\r\nCB_daily_report=False");
    qunsetenv("VIGILCORE_LPT_SIM");
    // Detection runs asynchronously; the page's rules depend on its result.
    ASSERT_TRUE(vc::testing::waitUntil([this] { return station->sensors().detectionDone(); }));
    centre().openSetup();
    centre().showSettingsPages();
    // Without a port, the parallel box is disabled and unticked although True is stored.
    EXPECT_FALSE(box("CB_input_parallel")->isEnabled());
    EXPECT_FALSE(box("CB_input_parallel")->isChecked());
    // With CB_SenCam2 stored True its camera choice and FTP box are enabled; sensor 3 has no
    // stored camera box and its mail box stays off; E_SenProg4R is off while CB_SenProg4 is False.
    EXPECT_TRUE(control<QComboBox>("CBox_SenCam2")->isEnabled());
    EXPECT_TRUE(box("CB_SenFTP2")->isEnabled());
    EXPECT_FALSE(box("CB_SenMail3")->isEnabled());
    EXPECT_FALSE(field("E_SenProg4R")->isEnabled());
    box("CB_SenProg4")->click();
    EXPECT_TRUE(field("E_SenProg4")->isEnabled());
    EXPECT_TRUE(field("E_SenProg4R")->isEnabled());
    box("CB_SenCam2")->click();
    EXPECT_FALSE(box("CB_SenMail2")->isEnabled());
    // The two boxes of a sensor exclude each other: ticking _0 unticks _1.
    box("CB_sen3_0")->click();
    EXPECT_TRUE(box("CB_sen3_0")->isChecked());
    EXPECT_FALSE(box("CB_sen3_1")->isChecked());

    // The send-now button follows the daily-report box.
    auto *sendNow = control<QToolButton>("SB_SendReport");
    EXPECT_FALSE(sendNow->isEnabled());
    box("CB_daily_report")->click();
    EXPECT_TRUE(sendNow->isEnabled());
    sendNow->click();
    // The report is written asynchronously, so the test waits for the file.
    EXPECT_TRUE(vc::testing::waitUntil(
        [this] { return QFile::exists(station->dailyReport().reportFile()); }));
}

TEST_F(SetupCentreTest, SensorLightsAndTheArmLightFollowThePort) {
    const QString sim = dir.filePath("lpt.sim");
    // Truncates and rewrites the whole simulation file in the status=/data= form; an ASSERT inside
    // the lambda returns from the lambda only.
    auto lines = [&sim](int status, int data) {
        QFile f(sim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("status=%1\r\ndata=%2\r\n").arg(status).arg(data).toUtf8());
    };
    lines(0, 0xFF);
    // Set only around start, as in the test above.
    qputenv("VIGILCORE_LPT_SIM", sim.toUtf8());
    start("CB_input_parallel=True\r\nCB_master_control=True\r\nCB_sen2=True\r\nCB_sen2_1=True\r\n"
          "CB_sen2_0=False\r\nE_sen2=Smoke");
    qunsetenv("VIGILCORE_LPT_SIM");
    auto *light = form->findChild<vc::Panel *>("P_sen2");
    auto *marker = form->findChild<vc::Panel *>("P_MapSen2");
    auto *arm = form->findChild<vc::Panel *>("P_arm");
    ASSERT_TRUE(light && marker && arm);
    // Stored as a connected sensor with CB_sen2_1 ticked, sensor 2 turns green in both the light
    // and the map marker once the port is read; the wait allows 5000 ms.
    ASSERT_TRUE(vc::testing::waitUntil([&] { return light->color() == QColor(0, 255, 0); }, 5000));
    EXPECT_EQ(marker->color(), QColor(0, 255, 0));
    EXPECT_EQ(marker->caption(), QStringLiteral("Smoke"));
    EXPECT_EQ(light->toolTip(), QStringLiteral("Smoke"));
    EXPECT_EQ(form->findChild<vc::Panel *>("P_sen3")->color(), QColor(0, 128, 0)) << "not connected";
    QSet<QRgb> armColours;
    // The arm light blinks, so colours are gathered until two distinct ones have been seen.
    ASSERT_TRUE(vc::testing::waitUntil([&] {
        armColours.insert(arm->color().rgb());
        return armColours.size() == 2;
    }, 5000));
    EXPECT_EQ(armColours, (QSet<QRgb>{qRgb(0, 0, 255), qRgb(0, 0, 128)})) << "blue and navy in turn";

    // Changing the data from 0xFF to 0xFB turns sensor 2's light and marker red.
    lines(0, 0xFB);
    ASSERT_TRUE(vc::testing::waitUntil([&] { return light->color() == QColor(255, 0, 0); }, 5000));
    EXPECT_EQ(marker->color(), QColor(255, 0, 0));
    lines(0x80, 0xFF);  // pin 11 at 0 V: disarmed
    ASSERT_TRUE(vc::testing::waitUntil([&] { return arm->color() == QColor(255, 0, 0); }, 5000));
    // The data is back at 0xFF, which showed green before, so a light still red after 1.2 s shows
    // no polling took place.
    QTest::qWait(1200);
    EXPECT_EQ(light->color(), QColor(255, 0, 0)) << "nothing is polled while disarmed";
}

// Save step 5: the command server follows the Remote page; a port it cannot use is shown in
// a box while the rest of the save goes on.
TEST_F(SetupCentreTest, SaveOpensAndClosesTheRemoteControlServer) {
    start();
    centre().openSetup();
    centre().showSettingsPages();
    box("CB_remote_tcp")->setChecked(true);
    field("E_auth_code")->setText("k3y");
    // 99999 lies outside the TCP port range of 0 to 65535.
    field("E_remote_tcp_port")->setText("99999");
    field("E_ftp_server")->setText("saved.example.org");
    centre().saveSettings();
    // The bad port gives one box and no listening server, yet the rest of the save is written.
    EXPECT_EQ(boxes, QStringList{msg("msg_invalid_tcp_port")});
    EXPECT_FALSE(station->remote().server().isListening());
    EXPECT_EQ(stored().value("E_ftp_server"), QStringLiteral("saved.example.org"));

    const quint16 port = vc::testing::freeTcpPort();
    ASSERT_NE(port, 0);
    boxes.clear();
    centre().showSettingsPages();
    field("E_remote_tcp_port")->setText(QString::number(port));
    centre().saveSettings();
    EXPECT_TRUE(boxes.isEmpty());
    // With a free port the save opens the server on exactly that port.
    EXPECT_TRUE(station->remote().server().isListening());
    EXPECT_EQ(station->remote().server().port(), port);

    centre().showSettingsPages();
    // Unticking the box and saving closes the server again.
    box("CB_remote_tcp")->setChecked(false);
    centre().saveSettings();
    EXPECT_FALSE(station->remote().server().isListening());
}

TEST_F(SetupCentreTest, RemoteFieldsFollowTheirBoxes) {
    // Stored off for the TCP box and on for the program-source box, so the fill sets one field
    // disabled and the other enabled.
    start("CB_remote_tcp=False\r\nCB_proc_from=True");
    centre().openSetup();
    centre().showSettingsPages();
    EXPECT_FALSE(field("E_remote_tcp_port")->isEnabled()) << "after the fill";
    EXPECT_TRUE(field("E_proc_from")->isEnabled());
    box("CB_remote_tcp")->click();
    EXPECT_TRUE(field("E_remote_tcp_port")->isEnabled());
    box("CB_proc_from")->click();
    EXPECT_FALSE(field("E_proc_from")->isEnabled());
    // A disabled field gets a silver base, 0xc0c0c0; enabling it again makes the base white.
    EXPECT_EQ(field("E_proc_from")->palette().color(QPalette::Base), QColor(0xc0, 0xc0, 0xc0));
    box("CB_proc_from")->click();
    EXPECT_EQ(field("E_proc_from")->palette().color(QPalette::Base), QColor(Qt::white));

    // The proxy fields: silver and off after the fill; ticking offers the session's proxy.
    for (const char *name : {"E_net_proxy", "E_net_port"}) {
        EXPECT_FALSE(field(name)->isEnabled()) << name;
        EXPECT_EQ(field(name)->palette().color(QPalette::Base), QColor(0xc0, 0xc0, 0xc0)) << name;
    }
    qputenv("ftp_proxy", "http://proxy.example.org:3128");
    box("CB_net_proxy")->click();
    qunsetenv("ftp_proxy");
    EXPECT_TRUE(field("E_net_proxy")->isEnabled());
    EXPECT_EQ(field("E_net_port")->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(field("E_net_proxy")->text(), QStringLiteral("proxy.example.org"));
    EXPECT_EQ(field("E_net_port")->text(), QStringLiteral("3128"));
}

#include "setup_centre_test.moc"

// The two halves of the window through their link alone: the main window's Setup button
// opens the centre, and the centre's saved settings show or hide the main window's button
// strips.
TEST_F(SetupCentreTest, TheMainWindowOpensTheCentreAndSavingShowsOrHidesTheButtonStrips) {
    start();
    // Opened from the main window's own slot, not from the centre.
    form->openSetup();
    EXPECT_TRUE(centre().window()->isVisible());
    EXPECT_EQ(current(), centre().pages().logSheet);
    centre().showSettingsPages();
    // True, false, true checks both hiding and showing, and hiding again after a show.
    for (const bool hidden : {true, false, true}) {
        box("CB_NoOsb")->setChecked(hidden);
        centre().saveSettings();
        // Every one of the 16 tiles' button strips follows the saved box.
        for (int n = 0; n < 16; ++n) EXPECT_EQ(form->buttonStrip(n)->isHidden(), hidden) << hidden << " tile " << n;
    }
}
