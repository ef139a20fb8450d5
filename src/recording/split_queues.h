#pragma once
// The split queues: full paths of finished size-split recording files, oldest first, one
// for the copy to a second folder (`copyWaiting`) and one for the FTP mirror (`uploadWaiting`). The
// storage manager appends; the mirror takes from the front.
#include <QStringList>

namespace vc {

struct SplitQueues {
    QStringList copyWaiting;
    QStringList uploadWaiting;
};

}  // namespace vc
