#pragma once
// The event loop of a whole-station harness: runs until `done` or the time is up.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <class Predicate>
bool runUntil(Predicate done, qint64 timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}
