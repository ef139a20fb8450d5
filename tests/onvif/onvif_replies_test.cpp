// The ONVIF client's reading of replies: what is no SOAP answer, faults, discovery answers,
// profiles and the choice of main and sub-stream, the login digest.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "net/onvif_answers.h"
#include "net/onvif_soap.h"
#include "net/onvif_xml.h"

using namespace vc;

namespace {

// Wraps a body and an optional header in a SOAP 1.2 envelope that declares the prefixes s, tt,
// trt, a and d, so each case only spells out the part it tests.
QByteArray envelopeAround(const char *body, const char *header = "") {
    return QByteArray("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                      "xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
                      "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
                      "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Header>") +
           header + "</s:Header><s:Body>" + body + "</s:Body></s:Envelope>";
}

// A named input that must be rejected.
struct BadReply {
    const char *name;
    QByteArray data;
};

}  // namespace

TEST(OnvifReplies, WhatIsNoSoapAnswerIsMalformedWithAReason) {
    QByteArray deep = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>";
    // Forty nested x elements inside Body, on top of Envelope and Body themselves.
    for (int i = 0; i < 40; ++i) deep += "<x>";
    for (int i = 0; i < 40; ++i) deep += "</x>";
    deep += "</s:Body></s:Envelope>";
    QByteArray huge = envelopeAround("<trt:GetProfilesResponse>");
    // Inserting SoapReplyMaxBytes spaces before the element makes the whole reply larger than that
    // limit by the envelope's own length.
    huge.insert(huge.indexOf("<trt:"), QByteArray(SoapReplyMaxBytes, ' '));
    QByteArray many = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>";
    // Because of the <=, the loop adds SoapReplyMaxElements + 1 elements, one over the limit even
    // before Envelope and Body are counted.
    for (int i = 0; i <= SoapReplyMaxElements; ++i) many += "<x/>";
    many += "</s:Body></s:Envelope>";
    const BadReply cases[] = {
        {"empty", ""},
        {"plain text", "401 Unauthorized"},
        {"an HTML login page", "<html><body>Camera login</body></html>"},
        {"cut off", envelopeAround("<trt:GetProfilesResponse><trt:Profiles token=\"a\">").left(120)},
        {"an unclosed body", "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"},
        {"an envelope of the wrong namespace", "<s:Envelope xmlns:s=\"urn:other\"><s:Body/></s:Envelope>"},
        {"an envelope without a body", "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header/></s:Envelope>"},
        {"an undeclared prefix", "<s:Envelope><s:Body/></s:Envelope>"},
        {"text after the envelope", envelopeAround("<x/>") + "<more/>"},
        {"nested too deep", deep},
        {"too many elements", many},
        {"larger than 1 MiB", huge},
        {"an entity never declared", envelopeAround("<x>&bomb;</x>")},
    };
    // Every case must come back as Malformed with a problem text, never as an answer or a fault.
    for (const BadReply &c : cases) {
        const SoapReply reply = parseSoapReply(c.data);
        EXPECT_EQ(reply.kind, SoapReply::Kind::Malformed) << c.name;
        EXPECT_FALSE(reply.problem.isEmpty()) << c.name;
    }
}

// The code is the innermost Value with its prefix cut off, so ter:Deeper under two Subcode levels
// gives Deeper, and SOAP 1.1's wsse:FailedAuthentication gives FailedAuthentication; the reason is
// the Reason text or faultstring.
TEST(OnvifReplies, FaultsGiveTheirInnermostCodeAndReason) {
    struct Case {
        const char *name;
        QByteArray data;
        const char *code, *reason;
    } cases[] = {
        {"SOAP 1.2, nested subcodes",
         envelopeAround("<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>ter:NotAuthorized</s:Value>"
                        "<s:Subcode><s:Value>ter:Deeper</s:Value></s:Subcode></s:Subcode></s:Code>"
                        "<s:Reason><s:Text xml:lang=\"en\">Sender not Authorized</s:Text></s:Reason></s:Fault>"),
         "Deeper", "Sender not Authorized"},
        {"SOAP 1.2, one subcode",
         envelopeAround("<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>ter:NotAuthorized</s:Value>"
                        "</s:Subcode></s:Code><s:Reason><s:Text>no</s:Text></s:Reason></s:Fault>"),
         "NotAuthorized", "no"},
        {"SOAP 1.1",
         "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><e:Fault>"
         "<faultcode>wsse:FailedAuthentication</faultcode><faultstring>bad token</faultstring></e:Fault></e:Body>"
         "</e:Envelope>",
         "FailedAuthentication", "bad token"},
    };
    for (const Case &c : cases) {
        const SoapReply reply = parseSoapReply(c.data);
        ASSERT_EQ(reply.kind, SoapReply::Kind::Fault) << c.name;
        EXPECT_EQ(reply.faultCode, QLatin1String(c.code)) << c.name;
        EXPECT_EQ(reply.faultReason, QLatin1String(c.reason)) << c.name;
    }
}

TEST(OnvifReplies, DiscoveryAnswersCountOnlyForTheirOwnProbe) {
    const QByteArray answer = envelopeAround(
        "<d:ProbeMatches><d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:cam-1</a:Address></a:EndpointReference>"
        "<d:Scopes>onvif://www.onvif.org/name/Acme%20Optics onvif://www.onvif.org/hardware/X-200</d:Scopes>"
        "<d:XAddrs>not-a-url http://10.0.0.7/onvif/device_service</d:XAddrs></d:ProbeMatch>"
        "<d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:cam-2</a:Address></a:EndpointReference>"
        "<d:XAddrs></d:XAddrs></d:ProbeMatch></d:ProbeMatches>",
        "<a:RelatesTo>uuid:mine</a:RelatesTo>");
    const SoapReply reply = parseSoapReply(answer);
    // The first match's XAddrs starts with a word that is no URL, which is skipped. Its Scopes
    // give the maker from the name scope, with %20 decoded to a space, and the model from the
    // hardware scope.
    const QList<DiscoveredCamera> cameras = probeMatches(reply, QStringLiteral("uuid:mine"));
    ASSERT_EQ(cameras.size(), 1);  // the second names no address to ask
    EXPECT_EQ(cameras[0].endpoint, QStringLiteral("urn:uuid:cam-1"));
    EXPECT_EQ(cameras[0].address(), QStringLiteral("http://10.0.0.7/onvif/device_service"));
    EXPECT_EQ(cameras[0].maker, QStringLiteral("Acme Optics"));
    EXPECT_EQ(cameras[0].model, QStringLiteral("X-200"));
    // A different probe ID yields nothing.
    EXPECT_TRUE(probeMatches(reply, QStringLiteral("uuid:someone-else")).isEmpty());
}

TEST(OnvifReplies, MainIsTheLargestPictureAndSubTheSmallest) {
    struct Case {
        const char *name;
        QList<QSize> sizes;  // an invalid size: a profile without video
        int main, sub;
    } cases[] = {
        {"main first", {{1920, 1080}, {640, 360}}, 0, 1},
        {"sub first", {{640, 360}, {1920, 1080}}, 1, 0},
        {"three", {{1280, 720}, {2560, 1440}, {352, 288}}, 1, 2},
        {"one profile", {{1920, 1080}}, 0, -1},
        {"two of the same size", {{1920, 1080}, {1920, 1080}}, 0, -1},
        {"audio only beside video", {{}, {1280, 720}}, 1, -1},
        {"none", {}, -1, -1},
    };
    // main is the index of the largest valid size and sub that of the smallest. sub stays -1
    // unless a strictly smaller valid size exists, and invalid sizes are skipped, so in the audio
    // case index 1 is main.
    for (const Case &c : cases) {
        QList<MediaProfile> profiles;
        // The profiles differ only in their size.
        for (const QSize &s : c.sizes) profiles.append({QStringLiteral("t"), {}, {}, s});
        const StreamChoice choice = chooseStreams(profiles);
        EXPECT_EQ(choice.main, c.main) << c.name;
        EXPECT_EQ(choice.sub, c.sub) << c.name;
    }
}

TEST(OnvifReplies, ProfilesWithoutTokenOrWithBadSizesAreReadSafely) {
    const SoapReply reply = parseSoapReply(envelopeAround(
        "<trt:GetProfilesResponse>"
        "<trt:Profiles token=\"p1\"><tt:Name>HD</tt:Name><tt:VideoEncoderConfiguration><tt:Encoding>H265</tt:Encoding>"
        "<tt:Resolution><tt:Width>2560</tt:Width><tt:Height>1440</tt:Height></tt:Resolution>"
        "</tt:VideoEncoderConfiguration></trt:Profiles>"
        "<trt:Profiles><tt:Name>no token</tt:Name></trt:Profiles>"
        "<trt:Profiles token=\"p3\"><tt:VideoEncoderConfiguration><tt:Resolution><tt:Width>-5</tt:Width>"
        "<tt:Height>abc</tt:Height></tt:Resolution></tt:VideoEncoderConfiguration></trt:Profiles>"
        "</trt:GetProfilesResponse>"));
    const QList<MediaProfile> profiles = mediaProfiles(reply);
    // The profile without a token is dropped; the one with width -5 and height abc is kept with an
    // invalid resolution.
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0].token, QStringLiteral("p1"));
    EXPECT_EQ(profiles[0].encoding, QStringLiteral("H265"));
    EXPECT_EQ(profiles[0].resolution, QSize(2560, 1440));
    EXPECT_EQ(profiles[1].token, QStringLiteral("p3"));
    EXPECT_FALSE(profiles[1].resolution.isValid());
}

TEST(OnvifReplies, StreamUriAndClockAreCheckedBeforeUse) {
    // A full URI passes; a bare path or a missing Uri gives an empty string.
    EXPECT_EQ(streamUri(parseSoapReply(envelopeAround("<trt:MediaUri><tt:Uri>rtsp://10.0.0.7:554/main</tt:Uri></trt:MediaUri>"))),
              QStringLiteral("rtsp://10.0.0.7:554/main"));
    EXPECT_TRUE(streamUri(parseSoapReply(envelopeAround("<trt:MediaUri><tt:Uri>main</tt:Uri></trt:MediaUri>"))).isEmpty());
    EXPECT_TRUE(streamUri(parseSoapReply(envelopeAround("<trt:MediaUri/>"))).isEmpty());

    // Builds a UTCDateTime body from the given time and date parts and reads it back as a UTC
    // clock.
    const auto clock = [](const char *hms, const char *ymd) {
        const QByteArray body = QByteArray("<tt:UTCDateTime><tt:Time>") + hms + "</tt:Time><tt:Date>" + ymd +
                                "</tt:Date></tt:UTCDateTime>";
        return deviceClock(parseSoapReply(envelopeAround(body.constData())));
    };
    EXPECT_EQ(clock("<tt:Hour>23</tt:Hour><tt:Minute>5</tt:Minute><tt:Second>9</tt:Second>",
                    "<tt:Year>2026</tt:Year><tt:Month>2</tt:Month><tt:Day>28</tt:Day>"),
              QDateTime(QDate(2026, 2, 28), QTime(23, 5, 9), Qt::UTC));
    // Hour 25 is out of range.
    EXPECT_FALSE(clock("<tt:Hour>25</tt:Hour><tt:Minute>5</tt:Minute><tt:Second>9</tt:Second>",
                       "<tt:Year>2026</tt:Year><tt:Month>2</tt:Month><tt:Day>28</tt:Day>")
                     .isValid());
    // This case lacks a Second and names 30 February; the result must be invalid.
    EXPECT_FALSE(clock("<tt:Hour>1</tt:Hour><tt:Minute>5</tt:Minute>",
                       "<tt:Year>2026</tt:Year><tt:Month>2</tt:Month><tt:Day>30</tt:Day>")
                     .isValid());
}

TEST(OnvifReplies, PasswordDigestIsBase64OfSha1OfNonceCreatedAndPassword) {
    QByteArray nonce;
    // The nonce is the 16 bytes 0 through 15.
    for (int i = 0; i < 16; ++i) nonce += char(i);
    // Worked out apart, with Python's hashlib.
    EXPECT_EQ(passwordDigest(nonce, QStringLiteral("2026-12-14T01:02:03.000Z"), QString::fromUtf8("p\xc3\xa4ss")),
              QByteArray("nkhITZ2hbiLrnUqoMgUIMdE8iWM="));

    // The user name holds '<', which must be escaped in the request for it to parse back as "a<b".
    const UsernameToken token{QStringLiteral("a<b"), QStringLiteral("pw"), nonce,
                              QDateTime(QDate(2026, 12, 14), QTime(1, 2, 3), Qt::UTC)};
    const QByteArray request = soapRequest(QStringLiteral("<GetProfiles/>"), token);
    const SoapReply parsed = parseSoapReply(request);  // the request is itself a well-formed envelope
    ASSERT_EQ(parsed.kind, SoapReply::Kind::Answer);
    EXPECT_EQ(parsed.header.textOf(QStringLiteral("Username")), QStringLiteral("a<b"));
    EXPECT_EQ(parsed.header.textOf(QStringLiteral("Created")), QStringLiteral("2026-12-14T01:02:03.000Z"));
    // The Password element carries the digest over the token's nonce, Created text and password.
    EXPECT_EQ(parsed.header.textOf(QStringLiteral("Password")).toLatin1(),
              passwordDigest(nonce, QStringLiteral("2026-12-14T01:02:03.000Z"), QStringLiteral("pw")));
    EXPECT_FALSE(request.contains("\"pw\"") || request.contains(">pw<"));  // never the password itself
}
