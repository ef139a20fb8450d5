#pragma once
// The console's TLS identity: the operator's certificate and key when both are set, or else
// a self-signed pair the station makes at its first start (OpenSSL: an EC P-256 key, a
// certificate for the host's name valid ten years) and keeps in Profile/ readable by its
// owner only. Its SHA-256 fingerprint is what a browser shows before trusting it: the
// station logs it at start and the window shows it.
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace vc {

struct WebIdentity {
    QSslCertificate certificate;
    QSslKey key;
    QString fingerprint;  // "AB:CD:..." SHA-256 of the certificate
    QString problem;      // why there is none; empty when there is
    bool selfSigned = false;
    bool made = false;    // made just now
    bool ok() const { return problem.isEmpty() && !certificate.isNull() && !key.isNull(); }
};

inline constexpr const char *kSelfSignedCertificateFile = "web_cert.pem";
inline constexpr const char *kSelfSignedKeyFile = "web_key.pem";

// The operator's pair when `certificatePath` and `keyPath` are set, else the self-signed
// one in `profileFolder` (made when missing). Blocks on files and key generation: at start.
WebIdentity loadWebIdentity(const QString &profileFolder, const QString &certificatePath, const QString &keyPath);

// Makes a self-signed certificate and key for `hostName` as PEM texts; false when OpenSSL failed.
bool makeSelfSignedPair(const QString &hostName, QByteArray &certificatePem, QByteArray &keyPem);

QString fingerprintOf(const QSslCertificate &certificate);

}  // namespace vc
