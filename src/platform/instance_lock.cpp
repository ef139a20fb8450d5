#include "platform/instance_lock.h"

#include <QDir>

namespace vc {

InstanceLock::InstanceLock(const QString &programFolder)
    : lock_(std::make_unique<QLockFile>(QDir(programFolder).filePath(QStringLiteral("vigilcore.lock")))) {
    lock_->setStaleLockTime(0);  // only a dead owner makes the lock stale, never its age
}

bool InstanceLock::acquire() { return lock_->tryLock(0); }

}  // namespace vc
