#pragma once
// One station per program folder: a lock file in that folder. A lock left by a crashed
// station is recognised as stale (its process is gone) and taken over.
#include <QLockFile>
#include <QString>
#include <memory>

namespace vc {

class InstanceLock {
public:
    explicit InstanceLock(const QString &programFolder);
    // False when another live station holds the folder.
    bool acquire();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace vc
