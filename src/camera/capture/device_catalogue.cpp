#include "camera/capture/device_catalogue.h"

#include <QDateTime>
#include <QDir>
#include <QFileSystemWatcher>

#include "camera/capture/device_list.h"
#include "camera/capture/queued_poster.h"
#include "camera/capture/source_factory.h"
#include "camera/capture/thread_names.h"
#include "camera/capture/url_kinds.h"
#include "settings/unreadable_file.h"

namespace vc {

namespace {

QStringList videoNodesIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files, QDir::Name);
}

// The scan, and a sources.lst it could not read moved aside before anyone edits and saves
// the list over it.
CaptureDeviceList scanDevices(const QString &profileFolder, const QString &devFolder) {
    CaptureDeviceList list = listCaptureDevices(profileFolder, devFolder);
    if (!list.sourcesProblem.isEmpty()) {
        const KeptAside kept = keepUnreadableFile(QDir(profileFolder).filePath(QStringLiteral("sources.lst")));
        list.sourcesKeptAs = kept.keptAs;
        list.sourcesKeepError = kept.error;
    }
    return list;
}


}  // namespace

DeviceCatalogue::DeviceCatalogue(const QString &profileFolder, const QString &devFolder, QObject *parent)
    : QObject(parent),
      profileFolder_(profileFolder),
      devFolder_(devFolder),
      watcher_(new QFileSystemWatcher(this)),
      poster_(std::make_shared<QueuedPoster>(this)) {
    // Hot-plug: /dev changes with every terminal too, so only a change of its video* nodes
    // scans again; the profile folder changes with every recording, so only a change of
    // sources.lst does.
    videoNodes_ = videoNodesIn(devFolder_);
    sourcesSeen_ = sourcesStamp();
    watchPaths();
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
        if (QDir(path) == QDir(devFolder_)) devFolderChanged();
        if (QDir(path) == QDir(profileFolder_)) profileFolderChanged();
    });
    // sources.lst written in place.
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        sourcesSeen_ = sourcesStamp();
        watchPaths();
        refresh();
    });
}

DeviceCatalogue::~DeviceCatalogue() {
    poster_->detach();
    if (scan_.joinable()) scan_.join();
}

DeviceCatalogue::FileStamp DeviceCatalogue::sourcesStamp() const {
    const QFileInfo info(QDir(profileFolder_).filePath(QStringLiteral("sources.lst")));
    return {info.exists(), info.size(), info.lastModified()};
}

void DeviceCatalogue::watchPaths() {
    // The profile folder may be made after the catalogue, and an editor that replaces
    // sources.lst leaves the watcher on nothing: each look adds what exists and is not watched.
    const QString sources = QDir(profileFolder_).filePath(QStringLiteral("sources.lst"));
    for (const QString &path : {devFolder_, profileFolder_, sources}) {
        const bool watched = watcher_->directories().contains(path) || watcher_->files().contains(path);
        if (!watched && QFileInfo::exists(path)) watcher_->addPath(path);
    }
}

void DeviceCatalogue::devFolderChanged() {
    const QStringList nodes = videoNodesIn(devFolder_);
    if (nodes == videoNodes_) return;
    videoNodes_ = nodes;
    refresh();
}

void DeviceCatalogue::profileFolderChanged() {
    const FileStamp now = sourcesStamp();
    if (now == sourcesSeen_) return;
    sourcesSeen_ = now;
    watchPaths();
    refresh();
}

void DeviceCatalogue::refresh() {
    watchPaths();
    if (scanning_) {
        scanAgain_ = true;
        return;
    }
    startScan();
}

void DeviceCatalogue::startScan() {
    scanning_ = true;
    scanAgain_ = false;
    if (scan_.joinable()) scan_.join();  // the last scan has posted its list and ended
    // The list comes back as a queued call, which Qt drops if the catalogue is gone by then.
    scan_ = std::jthread([this, profile = profileFolder_, dev = devFolder_, poster = poster_] {
        CaptureDeviceList list = scanDevices(profile, dev);
        poster->post([this, list = std::move(list)] {
            scanning_ = false;
            takeScan(list);
            if (scanAgain_) startScan();
        });
    });
    nameThread(scan_, QStringLiteral("devices:scan"));
}

void DeviceCatalogue::refreshNow() { takeScan(scanDevices(profileFolder_, devFolder_)); }

void DeviceCatalogue::takeScan(const CaptureDeviceList &list) {
    devices_ = list;
    loaded_ = true;
    if (!list.sourcesProblem.isEmpty())
        emit sourcesUnreadable(QDir(profileFolder_).filePath(QStringLiteral("sources.lst")), list.sourcesProblem,
                               list.sourcesKeptAs, list.sourcesKeepError);
    emit changed();
}

int DeviceCatalogue::videoDeviceCount() const { return int(devices_.video.size()); }
QString DeviceCatalogue::videoDeviceName(int index) const { return devices_.video.value(index).name; }
int DeviceCatalogue::audioDeviceCount() const { return int(devices_.audio.size()); }
QString DeviceCatalogue::audioDeviceName(int index) const { return devices_.audio.value(index).name; }

int DeviceCatalogue::videoInputCount(int videoDevice) const {
    const CaptureDevice *d = this->videoDevice(videoDevice);
    return d ? int(d->inputs.size()) : 0;
}

QString DeviceCatalogue::videoInputName(int videoDevice, int index) const {
    const CaptureDevice *d = this->videoDevice(videoDevice);
    return d ? d->inputs.value(index) : QString();
}

int DeviceCatalogue::audioInputCount(int audioDevice) const {
    const CaptureDevice *d = this->audioDevice(audioDevice);
    return d ? int(d->inputs.size()) : 0;
}

QString DeviceCatalogue::audioInputName(int audioDevice, int index) const {
    const CaptureDevice *d = this->audioDevice(audioDevice);
    return d ? d->inputs.value(index) : QString();
}

const CaptureDevice *DeviceCatalogue::videoDevice(int index) const {
    return index >= 0 && index < devices_.video.size() ? &devices_.video[index] : nullptr;
}

const CaptureDevice *DeviceCatalogue::audioDevice(int index) const {
    return index >= 0 && index < devices_.audio.size() ? &devices_.audio[index] : nullptr;
}

QList<VideoFormat> DeviceCatalogue::supportedVideoFormats(int videoDevice) const {
    const CaptureDevice *d = this->videoDevice(videoDevice);
    // A source whose size the address may name knows its sizes before it is opened; the
    // others tell theirs once they deliver.
    if (!d || urlKindRow(urlKindOf(*d)).sizeRule != SizeRule::AddressOrRequested) return {};
    const std::unique_ptr<VideoSource> source = makeVideoSource(*d, 0, QSize());
    return source ? source->formats() : QList<VideoFormat>();
}

}  // namespace vc
