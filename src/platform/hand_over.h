#pragma once
// Hand-overs from one thread to another that pass through Qt's event queue or thread pool.
// Qt orders the two sides with its own futex locks inside libQt6Core, which is built without
// ThreadSanitizer, so a sanitized build cannot see that order by itself. The sender marks the
// hand-over once it has written what it hands over (handOverSent), the receiver before it
// reads any of it (handOverReceived), both with the same key. The job itself is written into
// memory Qt allocates inside invokeMethod and read back in takeHandedOver: those two frames
// are what tests/sanitizers/tsan.supp names. In any other build the marks are empty.
#include <QMetaObject>
#include <QObject>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace vc {

inline void handOverSent([[maybe_unused]] const void *key) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void *>(key));
#endif
}

inline void handOverReceived([[maybe_unused]] const void *key) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void *>(key));
#endif
}

// A job on its way to another thread, with the key its hand-over is marked with.
template <class Fn>
struct HandedOver {
    const void *key;
    Fn fn;
};

// Takes the job out of what Qt delivered, on the receiving thread.
template <class Fn>
Fn takeHandedOver(HandedOver<Fn> &parcel) {
    handOverReceived(parcel.key);
    return std::move(parcel.fn);
}

// Runs `fn` on the thread of `target` as a queued call; Qt drops it when `target` is gone.
template <class Fn>
void postHandedOver(QObject *target, Fn fn) {
    handOverSent(target);
    QMetaObject::invokeMethod(
        target,
        [parcel = HandedOver<Fn>{target, std::move(fn)}]() mutable {
            Fn call = takeHandedOver(parcel);
            call();
        },
        Qt::QueuedConnection);
}

}  // namespace vc
