/*
 * Makes and loads the web console's TLS certificate and key. `loadWebIdentity` chooses the
 * operator's two files, or the self-signed pair in the profile folder. When both self-signed files
 * are missing, it has `makeSelfSignedPair` build them in memory with OpenSSL and `writePrivate`
 * store them readable by the owner only. Either pair is then read back through `readPem`, parsed
 * by Qt and given a fingerprint by `fingerprintOf`. Every failure ends in `WebIdentity::problem`
 * rather than an exception, so the caller checks `ok()`.
 */
#include "web/server_tls.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QFileDevice>
#include <QHostInfo>
#include <QSaveFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "settings/stored_file.h"

namespace vc {
namespace {

// The deleter lets `Owned` free each OpenSSL object on every return path, including the many early
// `false` returns in `makeSelfSignedPair`.
struct OpenSslFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
    void operator()(X509_EXTENSION *p) const { X509_EXTENSION_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, OpenSslFree>;

// The data pointer belongs to the memory BIO, so the bytes are copied into a QByteArray before the
// BIO is freed.
QByteArray bioText(BIO *bio) {
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// The certificate is both subject and issuer because it signs itself, and no configuration
// database is used. On success the certificate keeps its own copy of the extension, so `ext` is
// freed here either way.
bool addExtension(X509 *certificate, int nid, const char *value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return ext && X509_add_ext(certificate, ext.get(), -1) == 1;
}

// QSaveFile writes to a temporary file and renames it only on `commit()`, so a failed write leaves
// no half-written key. Owner-only permissions are set before the bytes go in, then again on the
// final path after the rename.
bool writePrivate(const QString &path, const QByteArray &bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(bytes);
    if (!out.commit()) return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// `problem` is only set on failure and is otherwise left as it was; the bytes are returned either
// way, so the caller must check `problem`. Reads are capped at `kSettingsFileMaxBytes`.
QByteArray readPem(const QString &path, QString &problem) {
    const StoredFile f = readStoredFile(path, kSettingsFileMaxBytes);
    if (!f.exists) problem = path + QStringLiteral(": no such file");
    else if (!f.problem.isEmpty()) problem = path + QStringLiteral(": ") + f.problem;
    return f.bytes;
}

}  // namespace

// A SHA-256 digest is 32 bytes, or 64 upper-case hex characters, which become 32 pairs joined by
// colons: "AB:CD:...".
QString fingerprintOf(const QSslCertificate &certificate) {
    const QByteArray digest = certificate.digest(QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (int i = 0; i < digest.size(); i += 2) pairs << QString::fromLatin1(digest.mid(i, 2));
    return pairs.join(u':');
}

bool makeSelfSignedPair(const QString &hostName, QByteArray &certificatePem, QByteArray &keyPem) {
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    if (!key) return false;
    Owned<X509> cert(X509_new());
    if (!cert) return false;
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows the extensions
    // added below.
    X509_set_version(cert.get(), 2);
    // The current time in milliseconds as the serial gives a remade certificate a serial different
    // from the one before.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), quint64(QDateTime::currentMSecsSinceEpoch()));
    // Starting the validity a day back lets clients whose clocks run behind accept it; it ends 10
    // × 365 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    // 64 bytes is the length X.509 allows for a common name.
    const QByteArray cn = hostName.toUtf8().left(64);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Vigilcore station"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1,
                               0);
    // The issuer is the subject itself: the certificate is self-signed.
    X509_set_issuer_name(cert.get(), name);
    const QByteArray san = "DNS:" + cn + ",DNS:localhost,IP:127.0.0.1,IP:::1";
    if (!addExtension(cert.get(), NID_subject_alt_name, san.constData()) ||
        !addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(cert.get(), NID_ext_key_usage, "serverAuth"))
        return false;
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return false;
    Owned<BIO> certBio(BIO_new(BIO_s_mem())), keyBio(BIO_new(BIO_s_mem()));
    // The private key is written without a cipher, matching the loader's rule that keys carry no
    // pass phrase.
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return false;
    certificatePem = bioText(certBio.get());
    keyPem = bioText(keyBio.get());
    return true;
}

WebIdentity loadWebIdentity(const QString &profileFolder, const QString &certificatePath, const QString &keyPath) {
    WebIdentity id;
    QString certFile = certificatePath.trimmed(), keyFile = keyPath.trimmed();
    // Exactly one path set is refused outright, with nothing read or made.
    if (certFile.isEmpty() != keyFile.isEmpty()) {
        id.problem = QStringLiteral("a certificate needs its key and a key its certificate: set both or neither");
        return id;
    }
    // `profileFolder` is joined straight to the file name, so it must end with a path separator.
    if (certFile.isEmpty()) {
        id.selfSigned = true;
        certFile = profileFolder + QLatin1String(kSelfSignedCertificateFile);
        keyFile = profileFolder + QLatin1String(kSelfSignedKeyFile);
        // A new pair is made only when both files are missing. If just one exists, nothing is
        // made, and reading the missing one fails below with "no such file".
        if (!QFile::exists(certFile) && !QFile::exists(keyFile)) {
            QByteArray certPem, keyPem;
            if (!makeSelfSignedPair(QHostInfo::localHostName(), certPem, keyPem)) {
                id.problem = QStringLiteral("OpenSSL could not make a self-signed certificate");
                return id;
            }
            // The key first: a certificate without its key is never left behind.
            if (!writePrivate(keyFile, keyPem) || !writePrivate(certFile, certPem)) {
                id.problem = QStringLiteral("cannot write %1").arg(certFile);
                return id;
            }
            id.made = true;
        }
    }
    QString problem;
    const QByteArray certPem = readPem(certFile, problem);
    // The key is read only when the certificate read cleanly, so `problem` names the first file
    // that failed.
    const QByteArray keyPem = problem.isEmpty() ? readPem(keyFile, problem) : QByteArray();
    if (!problem.isEmpty()) {
        id.problem = problem;
        return id;
    }
    // A file may hold a chain; its first certificate is taken as the console's own.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certPem, QSsl::Pem);
    if (chain.isEmpty()) {
        id.problem = certFile + QStringLiteral(": no PEM certificate");
        return id;
    }
    id.certificate = chain.first();
    // QSslKey needs the algorithm up front, so EC (what the self-signed pair uses) is tried first,
    // then RSA.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa}) {
        id.key = QSslKey(keyPem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!id.key.isNull()) break;
    }
    if (id.key.isNull()) {
        id.problem = keyFile + QStringLiteral(": no PEM private key (EC or RSA, not protected by a pass phrase)");
        return id;
    }
    id.fingerprint = fingerprintOf(id.certificate);
    return id;
}

}  // namespace vc
