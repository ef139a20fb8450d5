#pragma once
// Waiting for something the event loop or a worker thread brings about, in a form GoogleTest
// sees: use as ASSERT_TRUE(waitUntil([&] { return ...; })). (Qt's QTRY_ macros report to
// Qt's own test logger, which GoogleTest never reads.)
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace vc::testing {

template <class Predicate>
bool waitUntil(Predicate done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace vc::testing
