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

TEST_F(CameraPageTest, ARecordingCameraIsRefusedALiveOneIsReleasedOnlyWhenTheOperatorAgrees) {
    const struct {
        const char *what;
        QString profile;
        bool answer;      // to "stop it to configure it?"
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
        const bool recordingBefore = slot.recording();
        answers = {c.answer};
        select(0);
        EXPECT_EQ(page().isConfiguring(), c.configuring);
        EXPECT_EQ(questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(questions.value(0), msg("msg_cam_off1") + QStringLiteral("0") + msg("msg_cam_off2"));
        }
        EXPECT_EQ(warnings, recordingBefore ? QStringList{msg("msg_cam_recording")} : QStringList{});
        EXPECT_EQ(slot.recording(), recordingBefore) << "a recording camera keeps recording";
        EXPECT_EQ(slot.V.Connected(), !c.configuring);
        EXPECT_EQ(slot.light(), c.configuring ? LightState::Idle : LightState::Live);
        if (!c.configuring) {
            EXPECT_EQ(page().controls().CB_camlist->currentIndex(), -1);
            continue;
        }
        EXPECT_FALSE(slot.armed());
        EXPECT_TRUE(station->cameras().Preview().Connected()) << "the page's own preview has the device";
        page().SB_camset_cancelClick();
        EXPECT_FALSE(page().isConfiguring());
        EXPECT_TRUE(slot.V.Connected()) << "cancel brings the camera back";
        EXPECT_EQ(slot.light(), LightState::Live);
        EXPECT_FALSE(station->cameras().Preview().Connected());
    }
}

TEST_F(CameraPageTest, TheBoxesAreCoupledOnClicksAndWhileAProfileLoads) {
    start({quickCamera()}, {{0, profileOf(0, {{"ACTIVE", "False"}, {"ARMED", "True"}})}});
    station->settings().setValue(QStringLiteral("E_ftp_server"), QStringLiteral("ftp.example.org"));
    const CameraPageControls &c = page().controls();
    select(0);
    ASSERT_TRUE(page().isConfiguring());
    EXPECT_TRUE(c.CB_camset_enable->isChecked()) << "loading ARMED=True enables the camera as a click would";
    EXPECT_TRUE(c.CB_camset_armed->isChecked());

    const struct {
        const char *what;
        QCheckBox *click;
        bool enable, armed, rec, ftp;  // the boxes after the click
    } cases[] = {
        {"disable: armed and FTP off", c.CB_camset_enable, false, false, false, false},
        {"record on: enabled", c.CB_camset_rec, true, false, true, false},
        {"disable again: record stays", c.CB_camset_enable, false, false, true, false},
        {"arm: enabled", c.CB_camset_armed, true, true, true, false},
        {"FTP on: enabled", c.CB_camset_ftp, true, true, true, true},
        {"disable: FTP off too", c.CB_camset_enable, false, false, true, false},
    };
    for (const auto &k : cases) {
        k.click->click();
        EXPECT_EQ(c.CB_camset_enable->isChecked(), k.enable) << k.what;
        EXPECT_EQ(c.CB_camset_armed->isChecked(), k.armed) << k.what;
        EXPECT_EQ(c.CB_camset_rec->isChecked(), k.rec) << k.what;
        EXPECT_EQ(c.CB_camset_ftp->isChecked(), k.ftp) << k.what;
        EXPECT_EQ(c.RB_ftp_overwrite->isEnabled(), k.ftp) << k.what;
        EXPECT_EQ(c.RB_ftp_append->isEnabled(), k.ftp) << k.what;
    }
    EXPECT_TRUE(questions.isEmpty()) << "an FTP server is set up: no question";

    for (const bool on : {true, false}) {
        if (c.CB_codec->isChecked() != on) c.CB_codec->click();
        for (QWidget *w : {static_cast<QWidget *>(c.LCB_vcodec), static_cast<QWidget *>(c.SB_vcodec),
                           static_cast<QWidget *>(c.LCB_acodec), static_cast<QWidget *>(c.L_vcodec)})
            EXPECT_EQ(!w->isHidden(), on) << w->objectName().toStdString();
        if (c.CB_camset_audio->isChecked() != on) c.CB_camset_audio->click();
        for (QWidget *w : {static_cast<QWidget *>(c.LCB_AudioDevice), static_cast<QWidget *>(c.LCB_AudioInput),
                           static_cast<QWidget *>(c.SB_AudioFormat), static_cast<QWidget *>(c.SB_AudioSource),
                           static_cast<QWidget *>(c.LCB_acodec)})
            EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString();
    }
    page().SB_camset_cancelClick();
}

TEST_F(CameraPageTest, EditingWithoutACameraOnlyAsksForOne) {
    start({quickCamera()}, {});
    page().E_CamDescpChange();
    EXPECT_EQ(infos, QStringList{msg("msg_sel_cam")});
    EXPECT_FALSE(page().isConfiguring());
}

TEST_F(CameraPageTest, SaveWritesTheProfileAndBringsTheCameraUp) {
    const struct {
        const char *what;
        int slot;
        QString profile;  // empty: no file yet
        QString name;     // typed into E_CamDescp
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
        start({quickCamera(), quickCamera()}, profiles);
        answers = {true};
        select(c.slot);
        ASSERT_TRUE(page().isConfiguring());
        const CameraPageControls &k = page().controls();
        if (c.profile.isEmpty()) {
            k.LCB_VideoDevice->setCurrentIndex(1);
            page().LCB_VideoDeviceChange();
            k.CB_camset_enable->click();
        } else {
            EXPECT_EQ(k.LCB_vcodec->currentText(), c.vcodec) << "the page shows what will be stored";
        }
        k.E_CamDescp->setText(c.name);
        page().SB_camset_saveClick();
        EXPECT_FALSE(page().isConfiguring());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        const ValueList stored = storedProfile(c.slot);
        EXPECT_EQ(stored.value(QStringLiteral("TITLE")), c.title);
        EXPECT_EQ(stored.value(QStringLiteral("VCODEC")), c.vcodec);
        EXPECT_EQ(stored.value(QStringLiteral("ACTIVE")), QStringLiteral("True"));
        EXPECT_EQ(stored.value(QStringLiteral("A0_X")), QStringLiteral("0"));
        const int device = c.profile.isEmpty() ? 1 : 0;
        EXPECT_EQ(stored.value(QStringLiteral("V_NAME")), QStringLiteral("Test camera %1").arg(device));
        CameraSlot &slot = station->cameras().slot(c.slot);
        EXPECT_TRUE(slot.V.Connected());
        EXPECT_EQ(slot.V.choices.VideoDeviceIndex, device);
        EXPECT_EQ(slot.light(), LightState::Live);
        EXPECT_EQ(slot.title(), c.title);
        EXPECT_TRUE(slot.V.IsCapturing()) << "prepared on its holding file";
    }
}

TEST_F(CameraPageTest, SaveWithoutADeviceBeepsAndStoresNothing) {
    start({quickCamera()}, {});
    select(5);
    ASSERT_TRUE(page().isConfiguring());
    page().SB_camset_saveClick();
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(QFile::exists(station->cameras().profilePath(5)));
    EXPECT_TRUE(page().isConfiguring()) << "the slot stays released";
    page().SB_camset_cancelClick();
}

TEST_F(CameraPageTest, ThePageShowsRecordingOnMotionAndLeadsToTheAlarmPage) {
    start({quickCamera()}, {{0, liveProfile(0)}});
    QLabel *line = page().controls().L_camset_motion_rec;
    EXPECT_EQ(line->text(), msg("cam_motion_rec_off"));
    station->settings().setValue(QStringLiteral("CB_motion_rec"), QStringLiteral("True"));
    page().SB_camsetClick();
    EXPECT_EQ(line->text(), msg("cam_motion_rec_on").replace("%1", "15")) << "the initial length while none is stored";
    station->settings().setValue(QStringLiteral("E_motion_rec_length"), QStringLiteral("40"));
    page().SB_camsetClick();
    EXPECT_TRUE(line->text().contains(QStringLiteral("40")));
    EXPECT_FALSE(line->text().contains(QStringLiteral("%1")));

    page().controls().SB_camset_alarm->click();
    EXPECT_EQ(form->centre().pages().PGC->currentWidget(), form->centre().pages().sys.Tab_sys);
    EXPECT_EQ(form->centre().pages().sys.PGC_sys->currentIndex(), 3);
}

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
        questions.clear();
        answers = c.answers;
        page().controls().CB_camset_ftp->click();
        ASSERT_EQ(questions.size(), c.asked);
        EXPECT_EQ(questions[0], msg("msg_ftp_config"));
        if (c.asked > 1) {
            EXPECT_EQ(questions[1], msg("msg_save_camset"));
        }
        EXPECT_EQ(page().isConfiguring(), !c.opened);
        EXPECT_EQ(storedProfile(0).value(QStringLiteral("FTP")), c.saved ? QStringLiteral("True") : QString());
        QWidget *shown = form->centre().pages().PGC->currentWidget();
        EXPECT_EQ(shown == form->centre().pages().sys.Tab_sys, c.opened);
        if (c.opened) {
            EXPECT_EQ(form->centre().pages().sys.PGC_sys->currentIndex(), 2);
        }
        if (page().isConfiguring()) page().SB_camset_cancelClick();
    }
}

TEST_F(CameraPageTest, TheCentreCloseAsksToSaveACameraBeingConfigured) {
    for (const bool save : {true, false}) {
        start({quickCamera()}, {{0, liveProfile(0)}});
        answers = {true};
        select(0);
        page().controls().E_CamDescp->setText(QStringLiteral("Renamed"));
        questions.clear();
        answers = {save};
        page().controls().SB_camset_close->click();
        EXPECT_EQ(questions, QStringList{msg("msg_cam_saveconfig")});
        EXPECT_FALSE(page().isConfiguring());
        EXPECT_EQ(form->centre().pages().PGC->currentWidget(), form->centre().pages().Tab_log);
        EXPECT_EQ(storedProfile(0).value(QStringLiteral("TITLE")), save ? QStringLiteral("Renamed") : QStringLiteral("C0"));
        EXPECT_TRUE(station->cameras().slot(0).V.Connected());
    }
}

}  // namespace vc
