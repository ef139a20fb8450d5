/*
 * Holds the path and emits changed only when a different value is set.
 */
#include "core/log_folder.h"

namespace vc {

void LogFolder::set(const QString &folder) {
    if (folder == path_) return;
    path_ = folder;
    emit changed(path_);
}

}  // namespace vc
