#pragma once
// What every fuzz target shares: the input as bytes and as the station would decode it from
// a stored file, a check that stops the run with a message (a broken property is a finding
// like a crash), and a scratch file for parsers that read from a path.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace vc::fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

[[noreturn]] inline void fail(const char *what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

inline void require(bool ok, const char *what) {
    if (!ok) fail(what);
}

// One file in memory per process, rewritten for each input: parsers that take a path read
// it as they would read a file on disk, without a disk write for every input.
class ScratchFile {
public:
    ScratchFile() {
        fd_ = memfd_create("vigilcore-fuzz", 0);
        require(fd_ >= 0, "cannot make the scratch file");
        path_ = QStringLiteral("/proc/self/fd/%1").arg(fd_);
    }
    ~ScratchFile() { close(fd_); }
    const QString &write(const uint8_t *data, size_t size) {
        require(ftruncate(fd_, 0) == 0 && pwrite(fd_, data, size, 0) == ssize_t(size),
                "cannot write the scratch file");
        return path_;
    }

private:
    int fd_ = -1;
    QString path_;
};

}  // namespace vc::fuzz
