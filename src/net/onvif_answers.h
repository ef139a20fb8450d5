#pragma once
// What the ONVIF client reads out of a device's parsed replies: the cameras of a
// discovery answer, the device's clock, its media service, its media profiles and their
// stream addresses. Each reader takes a reply that `parseSoapReply` found to be an answer;
// a missing or unreadable part gives an empty result, never a guess.
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include "net/onvif_xml.h"

namespace vc {

struct DiscoveredCamera {
    QString endpoint;        // the device's stable name (urn:uuid:...)
    QStringList serviceUrls; // XAddrs: where its device service answers
    QString maker, model;    // from its scopes; empty when it names none
    QString address() const { return serviceUrls.value(0); }
};

struct MediaProfile {
    QString token, name, encoding;
    QSize resolution;  // invalid when the profile has no video encoder
};

// The cameras of a ProbeMatches answer relating to the probe `messageId`; empty for any
// other message (another client's probe, a Hello, a stray answer).
QList<DiscoveredCamera> probeMatches(const SoapReply &reply, const QString &messageId);

// The device's clock in UTC from GetSystemDateAndTimeResponse; invalid when it sends none.
QDateTime deviceClock(const SoapReply &reply);

// The media service address from GetCapabilitiesResponse or GetServicesResponse.
QString mediaServiceUrl(const SoapReply &reply);

// Maker and model from GetDeviceInformationResponse.
QPair<QString, QString> deviceMakerModel(const SoapReply &reply);

QList<MediaProfile> mediaProfiles(const SoapReply &reply);

// The URI of GetStreamUriResponse.
QString streamUri(const SoapReply &reply);

// The profiles for the main stream (the largest picture) and the sub-stream (the smallest
// other one); the sub-stream's index is -1 when the device offers one profile only.
struct StreamChoice {
    int main = -1, sub = -1;
};
StreamChoice chooseStreams(const QList<MediaProfile> &profiles);

}  // namespace vc
