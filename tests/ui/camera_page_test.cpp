// The camera setup page, offscreen, on a station with synthetic cameras: which camera may
// be configured, the couplings of its boxes, what SAVE writes and brings up, and the FTP
// question.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>

#include "camera_page_fixture.h"

namespace vc {

using testing::liveProfile;
using testing::quickCamera;
using testing::waitUntil;

// Each case calls start, so every row begins on a fresh station with fresh counters and answers.
TEST_F(CameraPageTest, ARecordingCameraIsRefusedALiveOneIsReleasedOnlyWhenTheOperatorAgrees) {
    const struct {
        const char *what;
        QString profile;
        bool answer;      // to "stop it to configure it?"
        // Whether the page put its release question; the recording row must be refused before any
        // question.
        bool asked;
        bool configuring;
    } cases[] = {
        {"recording", liveProfile(0, QStringLiteral("RECORD=True\r\n")), true, false, false},
        {"live, answered No", liveProfile(0), false, true, false},
        {"live, answered Yes", liveProfile(0), true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        start({quickCamera()}, {{0, c.profile}});
        CameraSlot &slot = station->cameras().slot(0);
        // Read before select, because the expected warning depends on whether the camera was
        // already recording.
        const bool recordingBefore = slot.recording();
        // askYesNo takes answers from the front of this list and answers No once it is empty.
        answers = {c.answer};
        select(0);
        EXPECT_EQ(page().isConfiguring(), c.configuring);
        EXPECT_EQ(questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            // The question is built from two message halves with the camera's index, 0, between
            // them.
            EXPECT_EQ(questions.value(0), msg("msg_cam_off1") + QStringLiteral("0") + msg("msg_cam_off2"));
        }
        EXPECT_EQ(warnings, recordingBefore ? QStringList{msg("msg_cam_recording")} : QStringList{});
        EXPECT_EQ(slot.recording(), recordingBefore) << "a recording camera keeps recording";
        // While the page configures a camera, the slot's capture gives up the device to the page's
        // preview.
        EXPECT_EQ(slot.capture().isConnected(), !c.configuring);
        EXPECT_EQ(slot.light(), c.configuring ? LightState::Idle : LightState::Live);
        if (!c.configuring) {
            // A refused or declined selection leaves no camera chosen in the combo.
            EXPECT_EQ(page().controls().cameraCombo->currentIndex(), -1);
            continue;
        }
        EXPECT_FALSE(slot.armed());
        EXPECT_TRUE(station->cameras().preview().isConnected()) << "the page's own preview has the device";
        // Cancelling must hand the device back: the slot reconnects and goes Live, and the preview
        // lets go.
        page().cancelCamera();
        EXPECT_FALSE(page().isConfiguring());
        EXPECT_TRUE(slot.capture().isConnected()) << "cancel brings the camera back";
        EXPECT_EQ(slot.light(), LightState::Live);
        EXPECT_FALSE(station->cameras().preview().isConnected());
    }
}

TEST_F(CameraPageTest, TheBoxesAreCoupledOnClicksAndWhileAProfileLoads) {
    // The profile stores ACTIVE=False with ARMED=True, so only the coupling applied during loading
    // can leave the enabled box checked.
    start({quickCamera()}, {{0, profileOf(0, {{"ACTIVE", "False"}, {"ARMED", "True"}})}});
    // With an FTP server set, ticking the upload box must not ask to open the FTP settings.
    station->settings().setValue(QStringLiteral("E_ftp_server"), QStringLiteral("ftp.example.org"));
    const CameraPageControls &c = page().controls();
    select(0);
    ASSERT_TRUE(page().isConfiguring());
    EXPECT_TRUE(c.enabledBox->isChecked()) << "loading ARMED=True enables the camera as a click would";
    EXPECT_TRUE(c.armedBox->isChecked());

    // The rows run in order on the same boxes, so each row's expected state follows from the one
    // before it.
    const struct {
        const char *what;
        QCheckBox *click;
        bool enable, armed, rec, ftp;  // the boxes after the click
    } cases[] = {
        {"disable: armed and FTP off", c.enabledBox, false, false, false, false},
        {"record on: enabled", c.recordBox, true, false, true, false},
        {"disable again: record stays", c.enabledBox, false, false, true, false},
        {"arm: enabled", c.armedBox, true, true, true, false},
        {"FTP on: enabled", c.uploadBox, true, true, true, true},
        {"disable: FTP off too", c.enabledBox, false, false, true, false},
    };
    for (const auto &k : cases) {
        k.click->click();
        EXPECT_EQ(c.enabledBox->isChecked(), k.enable) << k.what;
        EXPECT_EQ(c.armedBox->isChecked(), k.armed) << k.what;
        EXPECT_EQ(c.recordBox->isChecked(), k.rec) << k.what;
        EXPECT_EQ(c.uploadBox->isChecked(), k.ftp) << k.what;
        // Overwrite and append only make sense for an upload, so their buttons follow the FTP box.
        EXPECT_EQ(c.uploadOverwriteButton->isEnabled(), k.ftp) << k.what;
        EXPECT_EQ(c.uploadAppendButton->isEnabled(), k.ftp) << k.what;
    }
    EXPECT_TRUE(questions.isEmpty()) << "an FTP server is set up: no question";

    // Each box is clicked only when its state differs from on, so the click always leaves it at
    // on; on runs first, then off.
    for (const bool on : {true, false}) {
        if (c.compressBox->isChecked() != on) c.compressBox->click();
        for (QWidget *w : {static_cast<QWidget *>(c.videoCodecCombo), static_cast<QWidget *>(c.videoCompressorButton),
                           static_cast<QWidget *>(c.audioCodecCombo), static_cast<QWidget *>(c.videoCodecLabel)})
            EXPECT_EQ(!w->isHidden(), on) << w->objectName().toStdString();
        if (c.audioBox->isChecked() != on) c.audioBox->click();
        for (QWidget *w : {static_cast<QWidget *>(c.audioDeviceCombo), static_cast<QWidget *>(c.audioInputCombo),
                           static_cast<QWidget *>(c.audioFormatButton), static_cast<QWidget *>(c.audioSourceButton),
                           static_cast<QWidget *>(c.audioCodecCombo)})
            EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString();
    }
    page().cancelCamera();
}

TEST_F(CameraPageTest, EditingWithoutACameraOnlyAsksForOne) {
    start({quickCamera()}, {});
    // With no camera chosen, an edit only shows the select-a-camera information and starts no
    // configuring.
    page().titleEdited();
    EXPECT_EQ(infos, QStringList{msg("msg_sel_cam")});
    EXPECT_FALSE(page().isConfiguring());
}

// Every row leaves ACTIVE True and area A0_X at 0; only the title, codec and device differ.
TEST_F(CameraPageTest, SaveWritesTheProfileAndBringsTheCameraUp) {
    const struct {
        const char *what;
        int slot;
        // Slot 7 has no profile file, so its device has to be chosen and the camera enabled by
        // hand.
        QString profile;  // empty: no file yet
        // Three spaces count as blank, so the stored title stays the profile's C0.
        QString name;     // typed into titleEdit
        QString title, vcodec;  // stored
    } cases[] = {
        {"no profile yet", 7, QString(), QStringLiteral("Porch"), QStringLiteral("Porch"), QStringLiteral("XviD MPEG-4 Codec")},
        {"blank name keeps the title", 0, liveProfile(0), QStringLiteral("   "), QStringLiteral("C0"),
         QStringLiteral("Motion JPEG")},
        {"missing codec", 0, profileOf(0, {{"VCODEC", "Fancy Codec"}}),
         QStringLiteral("Gate"), QStringLiteral("Gate"), QStringLiteral("XviD MPEG-4 Codec")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QMap<int, QString> profiles;
        if (!c.profile.isEmpty()) profiles.insert(c.slot, c.profile);
        // Two synthetic cameras, so device index 1 exists for the row without a profile.
        start({quickCamera(), quickCamera()}, profiles);
        answers = {true};
        select(c.slot);
        ASSERT_TRUE(page().isConfiguring());
        const CameraPageControls &k = page().controls();
        if (c.profile.isEmpty()) {
            k.videoDeviceCombo->setCurrentIndex(1);
            // Setting the combo's index is followed by the same call the page makes when the
            // operator picks a device.
            page().videoDeviceChosen();
            k.enabledBox->click();
        } else {
            EXPECT_EQ(k.videoCodecCombo->currentText(), c.vcodec) << "the page shows what will be stored";
        }
        k.titleEdit->setText(c.name);
        page().saveCamera();
        EXPECT_FALSE(page().isConfiguring());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        const ValueList stored = storedProfile(c.slot);
        EXPECT_EQ(stored.value(QStringLiteral("TITLE")), c.title);
        EXPECT_EQ(stored.value(QStringLiteral("VCODEC")), c.vcodec);
        EXPECT_EQ(stored.value(QStringLiteral("ACTIVE")), QStringLiteral("True"));
        EXPECT_EQ(stored.value(QStringLiteral("A0_X")), QStringLiteral("0"));
        // The profile-less row picked device 1; the others keep device 0 from liveProfile(0).
        const int device = c.profile.isEmpty() ? 1 : 0;
        EXPECT_EQ(stored.value(QStringLiteral("V_NAME")), QStringLiteral("Test camera %1").arg(device));
        CameraSlot &slot = station->cameras().slot(c.slot);
        EXPECT_TRUE(slot.capture().isConnected());
        EXPECT_EQ(slot.capture().choices.videoDeviceIndex, device);
        // After a save, the slot owns its device again and its light is Live.
        EXPECT_EQ(slot.light(), LightState::Live);
        EXPECT_EQ(slot.title(), c.title);
        EXPECT_TRUE(slot.capture().isCapturing()) << "prepared on its holding file";
    }
}

TEST_F(CameraPageTest, SaveWithoutADeviceBeepsAndStoresNothing) {
    start({quickCamera()}, {});
    // Slot 5 has no profile and no device is ever chosen.
    select(5);
    ASSERT_TRUE(page().isConfiguring());
    // Saving without a device beeps once, writes no profile and keeps the page configuring.
    page().saveCamera();
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(QFile::exists(station->cameras().profilePath(5)));
    EXPECT_TRUE(page().isConfiguring()) << "the slot stays released";
    page().cancelCamera();
}

// The motion recording line reads the system settings each time the camera page is opened.
TEST_F(CameraPageTest, ThePageShowsRecordingOnMotionAndLeadsToTheAlarmPage) {
    start({quickCamera()}, {{0, liveProfile(0)}});
    QLabel *line = page().controls().motionRecordingLabel;
    EXPECT_EQ(line->text(), msg("cam_motion_rec_off"));
    station->settings().setValue(QStringLiteral("CB_motion_rec"), QStringLiteral("True"));
    page().openCameraPage();
    // With no stored length, the %1 in the message is filled with 15.
    EXPECT_EQ(line->text(), msg("cam_motion_rec_on").replace("%1", "15")) << "the initial length while none is stored";
    station->settings().setValue(QStringLiteral("E_motion_rec_length"), QStringLiteral("40"));
    page().openCameraPage();
    // After storing 40, the line carries 40 and no unfilled %1 remains.
    EXPECT_TRUE(line->text().contains(QStringLiteral("40")));
    EXPECT_FALSE(line->text().contains(QStringLiteral("%1")));

    page().controls().alarmPageButton->click();
    EXPECT_EQ(form->centre().pages().pageTabs->currentWidget(), form->centre().pages().sys.settingsSheet);
    // The alarm page button opens the settings sheet on its fourth tab, index 3.
    EXPECT_EQ(form->centre().pages().sys.settingsTabs->currentIndex(), 3);
}

// No FTP server is set, so ticking upload asks to open the FTP settings, then whether to save the
// camera first.
TEST_F(CameraPageTest, FtpUploadWithoutAServerAsksAndOpensTheFtpSettings) {
    const struct {
        const char *what;
        QList<bool> answers;  // "open the FTP settings?", "save the camera first?"
        int asked;
        bool saved, opened;
    } cases[] = {
        {"No: stays on the page", {false}, 1, false, false},
        {"Yes, save", {true, true}, 2, true, true},
        {"Yes, do not save", {true, false}, 2, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        start({quickCamera()}, {{0, liveProfile(0)}});
        answers = {true};
        select(0);
        ASSERT_TRUE(page().isConfiguring());
        // Clears the release question from select so that only the FTP questions are counted.
        questions.clear();
        answers = c.answers;
        page().controls().uploadBox->click();
        ASSERT_EQ(questions.size(), c.asked);
        EXPECT_EQ(questions[0], msg("msg_ftp_config"));
        if (c.asked > 1) {
            EXPECT_EQ(questions[1], msg("msg_save_camset"));
        }
        EXPECT_EQ(page().isConfiguring(), !c.opened);
        // The liveProfile file has no FTP key, so the value stays empty unless the save rewrote
        // the profile.
        EXPECT_EQ(storedProfile(0).value(QStringLiteral("FTP")), c.saved ? QStringLiteral("True") : QString());
        QWidget *shown = form->centre().pages().pageTabs->currentWidget();
        EXPECT_EQ(shown == form->centre().pages().sys.settingsSheet, c.opened);
        if (c.opened) {
            // The FTP settings are the third tab, index 2.
            EXPECT_EQ(form->centre().pages().sys.settingsTabs->currentIndex(), 2);
        }
        // Only the No row is still configuring and needs cancelling before the next case starts.
        if (page().isConfiguring()) page().cancelCamera();
    }
}

// Closing the setup centre while configuring asks whether to save. Either answer ends the
// configuring, shows the log sheet and hands the device back.
TEST_F(CameraPageTest, TheCentreCloseAsksToSaveACameraBeingConfigured) {
    for (const bool save : {true, false}) {
        start({quickCamera()}, {{0, liveProfile(0)}});
        answers = {true};
        select(0);
        page().controls().titleEdit->setText(QStringLiteral("Renamed"));
        questions.clear();
        answers = {save};
        page().controls().closeButton->click();
        EXPECT_EQ(questions, QStringList{msg("msg_cam_saveconfig")});
        EXPECT_FALSE(page().isConfiguring());
        EXPECT_EQ(form->centre().pages().pageTabs->currentWidget(), form->centre().pages().logSheet);
        // Yes stores the typed title; No leaves the profile's C0.
        EXPECT_EQ(storedProfile(0).value(QStringLiteral("TITLE")), save ? QStringLiteral("Renamed") : QStringLiteral("C0"));
        EXPECT_TRUE(station->cameras().slot(0).capture().isConnected());
    }
}

}  // namespace vc
