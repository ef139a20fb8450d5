#pragma once
// The split queues: full paths of finished size-split recording files, oldest first, one
// for the copy to a second folder (`M_copy`) and one for the FTP mirror (`M_ftp`). The
// storage manager appends; the mirror takes from the front.
#include <QStringList>

namespace vc {

struct SplitQueues {
    QStringList M_copy;
    QStringList M_ftp;
};

}  // namespace vc
