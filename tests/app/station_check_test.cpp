// `--check`: the judgement of what a station would use, on machines made up for each case,
// and the option itself on this machine (which has no camera).
#include "station/station_check.h"

#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/volumes.h"
#include "settings/system_settings.h"

namespace vc {
namespace {

using State = CheckLine::State;

// A volume layer that invents its disks. Every listed root has 2000 MB free of 8000 MB, an
// unlisted root answers -1, and nothing is read from the real machine.
class MadeUpDisks : public VolumeLayer {
public:
    QStringList volumes() const override { return roots; }
    qint64 freeBytes(const QString &root) const override { return roots.contains(root) ? 2000 * kBytesPerMb : -1; }
    qint64 totalBytes(const QString &root) const override { return roots.contains(root) ? 8000 * kBytesPerMb : -1; }
    // Paths are compared after cleanPath, so "/media/usb/" and "/media/usb" match. Only exact
    // matches count, so a folder below a writable one is not writable here.
    bool canWrite(const QString &folder) const override {
        for (const QString &w : writable)
            if (QDir::cleanPath(folder) == QDir::cleanPath(w)) return true;
        return false;
    }
    QStringList roots;
    QStringList writable;
};

// One made-up machine per case: a fresh temporary folder holds the data folder, alongside the fake
// disks and the facts that checkStation is given.
struct Machine {
    QTemporaryDir tmp;
    MadeUpDisks disks;
    StationFacts facts;

    Machine() {
        facts.place.folders = ProgramFolders::at(tmp.path() + "/data");
        // The UserData origin mirrors an installed station. The audio fact says there is no sound
        // output and gives the reason text the report can show.
        facts.place.origin = ProgramFolderOrigin::UserData;
        facts.home = tmp.path();
        facts.audio = {false, "ALSA: no such device"};
        // write() opens files directly in the profile folder without creating it, so the folder
        // must exist first.
        QDir().mkpath(facts.place.folders.profile());
        // The home disk is "/", where the data folder lies; /media/usb is a second disk.
        disks.roots = {"/", "/media/usb/"};
        // Only the program folder can be written, so /media/usb/ starts out as a disk the station
        // leaves out.
        disks.writable = {facts.place.folders.program};
    }
    void write(const QString &name, const QByteArray &bytes) {
        QFile f(facts.place.folders.profile() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Saving through SystemSettings gives system.dat in the station's own enciphered form. The
    // lines are joined with CR LF.
    void settings(const QStringList &lines) {
        SystemSettings s;
        s.list().setText(lines.join("\r\n"));
        ASSERT_TRUE(s.saveFile(facts.place.folders.systemFile()));
    }
    CheckReport check() const { return checkStation(facts, disks); }
};

// Returns the first line with that subject, or nullptr when the report has none.
const CheckLine *lineOf(const CheckReport &report, const QString &subject) {
    for (const CheckLine &line : report.lines)
        if (line.subject == subject) return &line;
    return nullptr;
}

// The default machine has no video devices, no sound, no settings file, and only its program
// folder writable, yet none of these is a missing requirement.
TEST(StationCheck, AMachineWithoutCameraHasWhatItNeeds) {
    Machine m;
    const CheckReport report = m.check();

    EXPECT_FALSE(report.missingRequired()) << report.text().toStdString();
    const CheckLine *cameras = lineOf(report, "cameras");
    ASSERT_NE(cameras, nullptr);
    EXPECT_EQ(cameras->state, State::Note);
    EXPECT_TRUE(cameras->text.startsWith("none found"));
    const CheckLine *root = lineOf(report, "disk /");
    ASSERT_NE(root, nullptr);
    // 2000 * kBytesPerMb free is shown as "2,000 MB", and recordings go into the program folder's
    // VCLog/ on the disk "/".
    EXPECT_EQ(root->text, "2,000 MB free of 8,000 MB; records into " + m.facts.place.folders.program + "VCLog/");
    const CheckLine *usb = lineOf(report, "disk /media/usb/");
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(usb->state, State::Note);
    EXPECT_TRUE(usb->text.contains("left out"));
    EXPECT_EQ(lineOf(report, "sound output")->state, State::Note);
    // No system.dat was written, and a settings file that is absent still counts as Ok.
    EXPECT_EQ(lineOf(report, "settings file")->state, State::Ok);
    EXPECT_TRUE(report.text().endsWith("Result: the station has what it needs.\n"));
}

// Each case changes one thing on a fresh machine and checks the line for one subject. The last
// check demands that the report misses something exactly when that line is Missing, so no other
// line may turn Missing.
TEST(StationCheck, WhatIsRequired) {
    struct Case {
        const char *name;
        std::function<void(Machine &)> arrange;
        const char *subject;
        State state;
    };
    // Camera slots take their number from the profile's file name, so cam3.prf is slot 3. An
    // active camera whose V_DEV finds no device is Missing, while a switched-off one is only a
    // Note.
    const Case cases[] = {
        {"ProgramFolderClosed", [](Machine &m) { m.disks.writable.clear(); }, "program folder", State::Missing},
        {"ProgramFolderMadeAtFirstStart",
         [](Machine &m) {
             // The new data folder does not exist, and only the temporary folder above it can be
             // written. The program folder is still expected to be Ok.
             m.facts.place.folders = ProgramFolders::at(m.tmp.path() + "/new/data");
             m.disks.writable = {m.tmp.path()};
         },
         "program folder", State::Ok},
        {"NoDiskToRecordTo", [](Machine &m) { m.disks.roots = {"/media/usb/"}; }, "storage", State::Missing},
        {"SecondDiskWritable", [](Machine &m) { m.disks.writable.append("/media/usb/"); }, "disk /media/usb/",
         State::Ok},
        {"SettingsUnreadable", [](Machine &m) { m.write("system.dat", "this is no enciphered text"); },
         "settings file", State::Missing},
        {"SettingsReadable", [](Machine &m) { m.settings({"CB_motion_sms=False"}); }, "settings file", State::Ok},
        {"ActiveCameraWithoutDevice", [](Machine &m) { m.write("cam0.prf", "TITLE=Door\r\nV_DEV=0\r\nACTIVE=True\r\n"); },
         "camera slot 0", State::Missing},
        {"SwitchedOffCameraWithoutDevice",
         [](Machine &m) { m.write("cam3.prf", "TITLE=Yard\r\nV_DEV=2\r\nACTIVE=False\r\n"); }, "camera slot 3",
         State::Note},
        {"CameraWithItsDevice",
         [](Machine &m) {
             // A synthetic source is the machine's only video device, index 0, so the profile's
             // V_DEV=0 finds a device.
             CaptureDevice hall;
             hall.name = "Demo hall";
             hall.url = "synthetic:scene=stripes";
             hall.kind = SourceKind::Synthetic;
             m.facts.devices.video.append(hall);
             m.write("cam0.prf", "TITLE=Hall\r\nV_DEV=0\r\nACTIVE=True\r\n");
         },
         "camera slot 0", State::Ok},
        {"SmsModemPortGone",
         [](Machine &m) {
             // The settings ask for SMS on ttyUSB0, while this machine offers only ttyS0.
             m.facts.serialPorts = {"ttyS0"};
             m.settings({"CB_motion_sms=True", "E_motion_comport=ttyUSB0"});
         },
         "SMS modem", State::Missing},
        {"SmsModemPortThere",
         [](Machine &m) {
             m.facts.serialPorts = {"ttyS0", "ttyUSB0"};
             m.settings({"CB_motion_sms=True", "E_motion_comport=ttyUSB0"});
         },
         "SMS modem", State::Ok},
    };
    for (const Case &c : cases) {
        Machine m;
        c.arrange(m);
        const CheckReport report = m.check();
        const CheckLine *line = lineOf(report, QLatin1String(c.subject));
        ASSERT_NE(line, nullptr) << c.name << "\n" << report.text().toStdString();
        EXPECT_EQ(line->state, c.state) << c.name << "\n" << report.text().toStdString();
        EXPECT_EQ(report.missingRequired(), c.state == State::Missing) << c.name;
    }
}

// The option as an operator types it, on this machine: no camera, the data in a folder of
// its own, a program folder that --check does not create.
TEST(StationCheck, OptionPrintsTheReportAndAnswersByExitCode) {
    // Both binaries named by the build are run as an operator would run them, with --check.
    // VIGILCORE_HOME names a folder that does not exist yet, and the display variables are removed
    // so that neither binary can reach a display.
    for (const char *binary : {VIGILCORE_BINARY, VIGILCORE_HEADLESS_BINARY}) {
        QTemporaryDir tmp;
        const QString home = tmp.path() + "/station";
        QProcess check;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIGILCORE_HOME", home);
        env.insert("VIGILCORE_VOLUMES", tmp.path());
        env.insert("VIGILCORE_AUDIO", "null");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        check.setProcessEnvironment(env);
        check.start(QString::fromLocal8Bit(binary), {"--check"});
        // Waits up to 60 seconds, so a hung binary fails here rather than blocking the run.
        ASSERT_TRUE(check.waitForFinished(60000)) << binary;
        const QString out = QString::fromLocal8Bit(check.readAllStandardOutput());
        EXPECT_EQ(check.exitCode(), 0) << binary << "\n" << out.toStdString();
        // The home taken from VIGILCORE_HOME is reported with that origin and as a folder still to
        // be made.
        EXPECT_TRUE(out.contains("program folder: " + home + "/ (VIGILCORE_HOME), made at the first start"))
            << out.toStdString();
        // The listed disk does not hold the home folder, and its root may be written.
        EXPECT_TRUE(out.contains("disk " + tmp.path() + "/: ")) << out.toStdString();
        // Recordings go to VCLog/ on the disk named by VIGILCORE_VOLUMES.
        EXPECT_TRUE(out.contains("records into " + tmp.path() + "/VCLog/")) << out.toStdString();
        // The check must create nothing, not even the home folder.
        EXPECT_FALSE(QFile::exists(home)) << "the check creates nothing";

        // A settings file the station could not read is a missing requirement.
        QDir().mkpath(home + "/Profile");
        QFile broken(home + "/Profile/system.dat");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not enciphered");
        broken.close();
        check.start(QString::fromLocal8Bit(binary), {"--check"});
        ASSERT_TRUE(check.waitForFinished(60000)) << binary;
        EXPECT_EQ(check.exitCode(), 1) << binary;
        EXPECT_TRUE(QString::fromLocal8Bit(check.readAllStandardOutput()).contains("MISSING"));
    }
}

}  // namespace
}  // namespace vc
