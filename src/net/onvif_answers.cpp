/*
 * Turns replies that parseSoapReply has already built into plain values: the cameras of a
 * discovery answer, the device clock, the media service address, maker and model, media profiles
 * and a stream URI. It then picks the main and sub-stream profiles by picture area. The functions
 * keep no state between calls. Each one reads only the reply it is given and returns an empty
 * value when the element it looks for is missing or fails its checks.
 */
#include "net/onvif_answers.h"

#include <QTimeZone>
#include <QUrl>

namespace vc {

namespace {

// A scope "onvif://www.onvif.org/<kind>/<value>" gives its decoded value.
QString scopeValue(const QStringList &scopes, QLatin1String kind) {
    const QString prefix = QStringLiteral("onvif://www.onvif.org/") + kind + QLatin1Char('/');
    for (const QString &scope : scopes)
        if (scope.startsWith(prefix, Qt::CaseInsensitive))
            return QUrl::fromPercentEncoding(scope.mid(prefix.size()).toUtf8()).trimmed();
    // No scope of this kind gives an empty string, which the callers take to mean "named nowhere".
    return {};
}

bool isHttpUrl(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// A profile without a valid size counts 0, so it ranks below every real picture. For example,
// 1920x1080 gives 2073600.
int pixels(const MediaProfile &p) { return p.resolution.isValid() ? p.resolution.width() * p.resolution.height() : 0; }

}  // namespace

QList<DiscoveredCamera> probeMatches(const SoapReply &reply, const QString &messageId) {
    QList<DiscoveredCamera> cameras;
    // RelatesTo must equal the probe's message id exactly. Otherwise the whole datagram yields no
    // cameras, however many ProbeMatch elements it holds.
    if (reply.kind != SoapReply::Kind::Answer || reply.header.textOf(QStringLiteral("RelatesTo")) != messageId)
        return cameras;
    // findAll searches the whole body, so matches are found however deep the envelope nests them.
    for (const XmlElement *match : reply.body.findAll(QStringLiteral("ProbeMatch"))) {
        DiscoveredCamera camera;
        camera.endpoint = match->textOf(QStringLiteral("Address"));
        // XAddrs is a space-separated list. Entries that are not http(s) are dropped and the order
        // is kept, so the first valid one becomes address().
        for (const QString &url : match->textOf(QStringLiteral("XAddrs")).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (isHttpUrl(url)) camera.serviceUrls.append(url);
        if (camera.serviceUrls.isEmpty()) continue;  // nothing to ask
        const QStringList scopes = match->textOf(QStringLiteral("Scopes")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Makers put their name in a "mfr" or "manufacturer" scope when they have one, else
        // in the device's name; the model is the hardware scope.
        camera.maker = scopeValue(scopes, QLatin1String("mfr"));
        if (camera.maker.isEmpty()) camera.maker = scopeValue(scopes, QLatin1String("manufacturer"));
        if (camera.maker.isEmpty()) camera.maker = scopeValue(scopes, QLatin1String("name"));
        camera.model = scopeValue(scopes, QLatin1String("hardware"));
        cameras.append(camera);
    }
    return cameras;
}

// find is breadth-first, so the first UTCDateTime element is used. The six fields are then looked
// up inside it, not elsewhere in the body.
QDateTime deviceClock(const SoapReply &reply) {
    const XmlElement *utc = reply.body.find(QStringLiteral("UTCDateTime"));
    if (!utc) return {};
    bool ok[6];
    const int year = utc->textOf(QStringLiteral("Year")).toInt(&ok[0]);
    const int month = utc->textOf(QStringLiteral("Month")).toInt(&ok[1]);
    const int day = utc->textOf(QStringLiteral("Day")).toInt(&ok[2]);
    const int hour = utc->textOf(QStringLiteral("Hour")).toInt(&ok[3]);
    const int minute = utc->textOf(QStringLiteral("Minute")).toInt(&ok[4]);
    const int second = utc->textOf(QStringLiteral("Second")).toInt(&ok[5]);
    // A field that is missing or not a number parses as false here, so one bad field makes the
    // whole clock invalid, not partly zero.
    for (bool b : ok)
        if (!b) return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // QDate and QTime reject out-of-range values such as month 13 or hour 24.
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

// The GetCapabilities form is tried first (Media/XAddr). If that is absent or not http(s), the
// GetServices entries are searched for the media namespace, and the first valid address is
// returned.
QString mediaServiceUrl(const SoapReply &reply) {
    if (const XmlElement *media = reply.body.find(QStringLiteral("Media"))) {
        const QString url = media->textOf(QStringLiteral("XAddr"));
        if (isHttpUrl(url)) return url;
    }
    for (const XmlElement *service : reply.body.findAll(QStringLiteral("Service"))) {
        const QString url = service->textOf(QStringLiteral("XAddr"));
        if (service->textOf(QStringLiteral("Namespace")) == QLatin1String("http://www.onvif.org/ver10/media/wsdl") &&
            isHttpUrl(url))
            return url;
    }
    return {};
}

QPair<QString, QString> deviceMakerModel(const SoapReply &reply) {
    return {reply.body.textOf(QStringLiteral("Manufacturer")), reply.body.textOf(QStringLiteral("Model"))};
}

QList<MediaProfile> mediaProfiles(const SoapReply &reply) {
    QList<MediaProfile> profiles;
    // Each Profiles element found anywhere in the body becomes one profile. Its token is matched
    // by the attribute's local name.
    for (const XmlElement *p : reply.body.findAll(QStringLiteral("Profiles"))) {
        MediaProfile profile;
        profile.token = p->attribute(QStringLiteral("token"));
        if (profile.token.isEmpty()) continue;  // a profile cannot be asked for without it
        profile.name = p->textOf(QStringLiteral("Name"));
        if (const XmlElement *encoder = p->find(QStringLiteral("VideoEncoderConfiguration"))) {
            profile.encoding = encoder->textOf(QStringLiteral("Encoding"));
            if (const XmlElement *size = encoder->find(QStringLiteral("Resolution"))) {
                bool okW = false, okH = false;
                const int w = size->textOf(QStringLiteral("Width")).toInt(&okW);
                const int h = size->textOf(QStringLiteral("Height")).toInt(&okH);
                // The size is set only when both numbers parse and are positive. Otherwise
                // resolution stays invalid and pixels() counts 0.
                if (okW && okH && w > 0 && h > 0) profile.resolution = QSize(w, h);
            }
        }
        profiles.append(profile);
    }
    return profiles;
}

QString streamUri(const SoapReply &reply) {
    const QString uri = reply.body.textOf(QStringLiteral("Uri"));
    const QUrl url(uri, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty() ? uri : QString();
}

// The main stream is the earliest profile with the most pixels, because the comparison is a strict
// ">". If every profile has zero pixels, profile 0 is main. An empty list leaves main at -1.
StreamChoice chooseStreams(const QList<MediaProfile> &profiles) {
    StreamChoice choice;
    for (int i = 0; i < profiles.size(); ++i)
        if (choice.main < 0 || pixels(profiles[i]) > pixels(profiles[choice.main])) choice.main = i;
    for (int i = 0; i < profiles.size(); ++i) {
        // A profile without a picture size (audio only, or unreadable) is never a sub-stream.
        if (i == choice.main || pixels(profiles[i]) == 0 || pixels(profiles[i]) >= pixels(profiles[choice.main]))
            continue;
        // The sub-stream is the smallest nonzero picture strictly below main's. For sizes
        // 1920x1080, 640x360 and 1280x720, main is 0 and sub is 1. Two profiles of equal size give
        // sub -1.
        if (choice.sub < 0 || pixels(profiles[i]) < pixels(profiles[choice.sub])) choice.sub = i;
    }
    return choice;
}

}  // namespace vc
