#pragma once
// Reading the station's own small files (system.dat, camera profiles, sources.lst,
// schedule.dat, language files) with the checks every one of them needs before its text is
// trusted: the file can be opened, it is no larger than such a file ever is (a stray
// multi-gigabyte file is not read into memory), and it is text, not binary data.
#include <QByteArray>
#include <QString>

namespace vc {

// The size limits: many times the largest file a station writes, small enough to read at once.
inline constexpr qint64 kSettingsFileMaxBytes = 256 * 1024;
inline constexpr qint64 kLanguageFileMaxBytes = 1024 * 1024;

struct StoredFile {
    bool exists = false;
    QByteArray bytes;
    // Why the file cannot be read ("cannot be opened: Permission denied", "larger than
    // 262144 bytes"); empty when it was read.
    QString problem;
    bool readable() const { return exists && problem.isEmpty(); }
};

// Reads the whole file unless it is larger than `maxBytes`. A missing file is not a problem.
StoredFile readStoredFile(const QString &path, qint64 maxBytes);

// Why `text` is no text file: it holds control characters other than tab and line breaks
// (what random bytes, a binary file or a wrong cipher key give). Empty when it is text.
QString binaryTextProblem(const QString &text);

// Why `text` is no list of "name=value" lines (settings, profiles): binary data, or not one
// line with a name and "=". Empty when it is one.
QString settingsTextProblem(const QString &text);

}  // namespace vc
