/*
 * Plays the camera and sensor wave alerts from the profile folder and seeds the shipped defaults.
 * `play` builds the file name, probes it, hands it to `out_`, and stores the returned ticket with
 * its index and kind in `pending_`. `finished` arrives queued; `onFinished` takes the entry out
 * and emits `played` or `playFailed`. The static `seedDefaultAlerts` copies the missing files from
 * the compiled-in resources.
 */
#include "alarm/voice_alert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The shipped alerts are compiled into the core library; a static library registers its
// resources by hand.
static void initShippedAlerts() { Q_INIT_RESOURCE(sounds); }

namespace vc {

namespace {
// Seeding covers cam0 to cam15 and Sen0 to Sen7.
constexpr int kCameraCount = 16;
constexpr int kSensorCount = 8;
}  // namespace

VoiceAlert::VoiceAlert(const QString &profileFolder, QObject *parent)
    : VoiceAlert(profileFolder, audioSinkFromEnvironment(), parent) {}

VoiceAlert::VoiceAlert(const QString &profileFolder, AudioSink sink, QObject *parent)
    : QObject(parent), profileFolder_(profileFolder), out_(sink) {
    // `AlertKind` travels in the `played` and `playFailed` signals, so it is registered for queued
    // delivery.
    qRegisterMetaType<vc::AlertKind>();
    // A queued connection makes `onFinished` run in this object's thread, wherever `AudioOut`
    // emits from.
    connect(&out_, &AudioOut::finished, this, &VoiceAlert::onFinished, Qt::QueuedConnection);
}

QString VoiceAlert::alertFile(const QString &profileFolder, int index, AlertKind kind) {
    // The prefixes differ in case: profile "/p/", sensor 3 gives "/p/Sen3.wav".
    const QString prefix =
        kind == AlertKind::CAMERA ? QStringLiteral("cam") : QStringLiteral("Sen");
    return profileFolder + prefix + QString::number(index) + QStringLiteral(".wav");
}

int VoiceAlert::play(int index, AlertKind kind) {
    const QString file = alertFile(profileFolder_, index, kind);
    if (!probeSoundFile(file)) return -1;
    const quint64 ticket = out_.play(file);
    // A ticket of 0 means the output did not accept the file.
    if (ticket == 0) return -1;
    pending_.insert(ticket, {index, kind});
    return 0;
}

void VoiceAlert::onFinished(quint64 ticket, bool ok, qint64 frames, const QString &error) {
    const auto alert = pending_.take(ticket);
    if (ok)
        emit played(alert.first, alert.second, frames);
    else
        emit playFailed(alert.first, alert.second, error);
}

int VoiceAlert::seedDefaultAlerts(const QString &profileFolder) {
    // The resources must be registered before the ":/sounds/" paths resolve.
    initShippedAlerts();
    QDir().mkpath(profileFolder);
    int copied = 0;
    const auto seed = [&](int index, AlertKind kind) {
        const QString target = alertFile(profileFolder, index, kind);
        // An existing file is kept, so an operator's own recording survives every start-up.
        if (QFileInfo::exists(target)) return;
        if (!QFile::copy(alertFile(QStringLiteral(":/sounds/"), index, kind), target)) return;
        // Resource copies come out read-only; the operator may replace the file later.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
        ++copied;
    };
    for (int n = 0; n < kCameraCount; ++n) seed(n, AlertKind::CAMERA);
    for (int n = 0; n < kSensorCount; ++n) seed(n, AlertKind::SENSOR);
    // Only files newly copied are counted; 0 means every file was already there or no copy
    // succeeded.
    return copied;
}

}  // namespace vc
