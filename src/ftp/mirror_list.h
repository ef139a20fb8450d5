#pragma once
// The split-file mirror's queues on disk, so a restart does not forget them: one line per
// file, "copy<TAB>path" or "ftp<TAB>path", in queue order, UTF-8. Written whole and
// replaced atomically. File work: call on a worker.
#include <QString>
#include <QStringList>

namespace vc {

struct MirrorQueues {
    QStringList copy;
    QStringList ftp;
};

MirrorQueues loadMirrorList(const QString &path);
bool saveMirrorList(const QString &path, const MirrorQueues &queues);

}  // namespace vc
