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

QString controlNameOfThread(const QString &threadName) {
    const QString base = threadName.section(QLatin1Char(':'), 0, 0);
    if (base == QLatin1String("preview")) return QStringLiteral("Preview");
    bool ok = false;
    for (const QLatin1String prefix : {QLatin1String("cam"), QLatin1String("V")}) {
        if (!base.startsWith(prefix) || base.size() == prefix.size()) continue;
        const int n = base.mid(prefix.size()).toInt(&ok);
        if (ok && n >= 0) return QStringLiteral("V%1").arg(n);
    }
    return QString();
}

void nameThread(std::jthread &thread, const QString &name) {
    pthread_setname_np(thread.native_handle(), name.toUtf8().left(15).constData());
}

}  // namespace vc
