#pragma once
// Editing sources.lst, the list of network, file and test cameras ("name=URL" lines) in
// the profile folder. The file holds camera passwords inside the URLs, so it is always
// written whole into a new file of mode 0600 and renamed over the old one: a reader sees
// the old list or the new one, never half of it, and nobody else can read either.
//
// Positions in the file are positions in the device list (after the V4L2 devices), and
// profiles keep a device by its position: adding appends, editing keeps the entry where it
// is, and removing shifts every later entry up one (the caller refuses that while a
// profile uses the entry).
#include <QList>
#include <QString>
#include <QStringList>

namespace vc {

struct SourceEntry {
    QString name;
    QString url;  // with any user and password inside
};

// A URL split into the address shown to the operator and its credentials.
struct UrlParts {
    QString address;  // the URL without user information
    QString user;
    QString password;
};
UrlParts splitUrlCredentials(const QString &url);
// The address with user and password put back in (percent-encoded); an empty user gives the
// address unchanged. Files and "synthetic:" texts carry no credentials.
QString joinUrlCredentials(const QString &address, const QString &user, const QString &password);
// What an address field that shows no password saves: the address as typed when it carries
// a user of its own, else with the user and password of `storedUrl` (the value the field was
// filled from), so editing the shown address keeps the camera's login.
QString withStoredCredentials(const QString &typedAddress, const QString &storedUrl);

class SourcesFile {
public:
    explicit SourcesFile(const QString &path) : path_(path) {}

    // Reads the file; a missing file is an empty list. False when it exists but cannot be read.
    bool load();
    QList<SourceEntry> entries() const;
    int indexOfName(const QString &name) const;  // -1 when absent

    // The edits work on the lines in memory; comments and blank lines stay as they are.
    // A name must be non-empty, unique and free of "=", line breaks and leading "#"; a URL
    // non-empty and free of line breaks. False (nothing changed) otherwise.
    bool append(const SourceEntry &entry);
    bool replace(int index, const SourceEntry &entry);
    bool remove(int index);

    // Writes the lines atomically with mode 0600. False with `error` set when it cannot.
    bool save(QString *error = nullptr) const;

    static bool isValid(const SourceEntry &entry);

private:
    int lineOfEntry(int index) const;
    QString path_;
    QStringList lines_;
};

}  // namespace vc
