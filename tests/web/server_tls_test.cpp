// The console's TLS identity: a self-signed pair made once and kept, private, its fingerprint
// logged; the operator's own pair used when both files are set; half a pair refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QSslCertificate>

#include "web/server_tls.h"
#include "web_fixture.h"

namespace vc {
namespace {

using testing::waitUntil;

bool ownersAlone(const QString &path) {
    return QFile::exists(path) && (QFile::permissions(path) & 0x0077) == 0;
}

TEST(WebTls, ASelfSignedPairIsMadeOnceKeptPrivateAndItsFingerprintLogged) {
    QString fingerprint, folder;
    {
        testing::WebFixture f;
        folder = f.station.dir.path();
        fingerprint = f.fingerprint();
        ASSERT_EQ(fingerprint.size(), 32 * 3 - 1);
        EXPECT_TRUE(ownersAlone(f.station.dir.filePath(QStringLiteral("Profile/web_key.pem"))));
        EXPECT_TRUE(ownersAlone(f.station.dir.filePath(QStringLiteral("Profile/web_cert.pem"))));
        EXPECT_EQ(f.station.texts().filter(QStringLiteral("certificate fingerprint (SHA-256) ") + fingerprint).size(), 1);
        EXPECT_EQ(f.station.texts().filter(QStringLiteral("made a self-signed certificate")).size(), 1);
        // The served certificate is that one: the client trusts nothing else, and it logged in.
        EXPECT_EQ(f.admin->get(QStringLiteral("/status")).status, 200);
        // A second start on the same folder keeps it.
        const WebIdentity again = loadWebIdentity(f.station.dir.filePath(QStringLiteral("Profile/")), QString(), QString());
        EXPECT_TRUE(again.ok()) << again.problem.toStdString();
        EXPECT_FALSE(again.made);
        EXPECT_EQ(again.fingerprint, fingerprint);
    }
}

TEST(WebTls, TheOperatorsPairIsUsedAndHalfAPairIsRefused) {
    QTemporaryDir own;
    QByteArray certPem, keyPem;
    ASSERT_TRUE(makeSelfSignedPair(QStringLiteral("station.example"), certPem, keyPem));
    const QString cert = own.filePath(QStringLiteral("site.crt")), key = own.filePath(QStringLiteral("site.key"));
    for (const auto &[path, bytes] : {std::pair{cert, certPem}, std::pair{key, keyPem}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString expected = fingerprintOf(QSslCertificate(certPem));
    struct Case {
        QString certificate, key;
        bool ok;
    };
    const Case cases[] = {
        {cert, key, true},
        {cert, QString(), false},
        {QString(), key, false},
        {cert, cert, false},                                   // no key in it
        {own.filePath(QStringLiteral("missing.crt")), key, false},
    };
    QTemporaryDir profile;
    for (const Case &c : cases) {
        const WebIdentity id = loadWebIdentity(profile.path() + u'/', c.certificate, c.key);
        EXPECT_EQ(id.ok(), c.ok) << c.certificate.toStdString() << " / " << c.key.toStdString() << ": " << id.problem.toStdString();
        if (c.ok) EXPECT_EQ(id.fingerprint, expected);
        EXPECT_FALSE(QFile::exists(profile.filePath(QLatin1String(kSelfSignedKeyFile)))) << "no pair of its own made";
    }
    // A station told to use the operator's pair serves it.
    testing::WebFixture f({}, QStringLiteral("E_web_cert=%1\r\nE_web_key=%2\r\n").arg(cert, key));
    EXPECT_EQ(f.fingerprint(), expected);
    EXPECT_EQ(f.admin->get(QStringLiteral("/status")).status, 200);
}

}  // namespace
}  // namespace vc
