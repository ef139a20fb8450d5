#include "camera/capture/thread_names.h"

#include <pthread.h>

namespace vc {

QString captureThreadName(const QString &controlName, const char *role) {
    bool ok = false;
    const int n = controlName.mid(1).toInt(&ok);
    const QString base = controlName.startsWith(QLatin1Char('V')) && ok
                             ? QStringLiteral("cam%1").arg(n, 2, 10, QLatin1Char('0'))
                             : controlName.toLower().left(7);
    return base + QLatin1Char(':') + QLatin1String(role);
}

void nameThread(std::jthread &thread, const QString &name) {
    pthread_setname_np(thread.native_handle(), name.toUtf8().left(15).constData());
}

}  // namespace vc
