#pragma once
// What a route's handler may use besides its request: the station's published state, queued
// calls to the main thread, the accounts, and the change log. The handler runs on the web
// thread "web:http"; the station's objects belong to the main thread and are touched only
// inside jobs that run there.
//
// Neither thread ever waits for the other: `ask` hands the job to the main thread and its
// result back to the web thread as a second queued call, and the handler answers its
// (kept) reply then. A console that stopped meanwhile drops the answer; the reply's client
// has gone with it. Captures of a handler's queued work: values and shared pointers, or
// references to what the console owns (the context, the stores), which outlive every call
// that still arrives.
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

#include "core/program_folders.h"
#include "platform/hand_over.h"
#include "settings/interface_texts.h"
#include "web/server_snapshot.h"
#include "web/server_station.h"

namespace vc {

class AccountStore;
struct WebRequest;

// Where queued calls go: the main thread's console object and the web thread's server. The
// console closes the gate as it stops, before either object goes; a call posted after that
// is dropped. Any thread may post through it.
class CallGate {
public:
    CallGate(QObject *mainThreadObject, QObject *webThreadObject) : main_(mainThreadObject), web_(webThreadObject) {}
    template <class Fn>
    void toMain(Fn fn) {
        QMutexLocker lock(&mutex_);
        if (main_) postHandedOver(main_, std::move(fn));
    }
    template <class Fn>
    void toWeb(Fn fn) {
        QMutexLocker lock(&mutex_);
        if (web_) postHandedOver(web_, std::move(fn));
    }
    void close() {
        QMutexLocker lock(&mutex_);
        main_ = web_ = nullptr;
    }
    QObject *webThreadObject() {
        QMutexLocker lock(&mutex_);
        return web_;
    }

private:
    QMutex mutex_;
    QObject *main_;
    QObject *web_;
};

class MainThreadCalls {
public:
    explicit MainThreadCalls(std::shared_ptr<CallGate> gate) : gate_(std::move(gate)) {}

    // Runs `job()` on the main thread soon; returns at once.
    template <class Job>
    void post(Job job) const {
        gate_->toMain(std::move(job));
    }

    // Runs `job()` on the main thread, then `answer(result)` on the web thread.
    template <class Job, class Answer>
    void ask(Job job, Answer answer) const {
        std::shared_ptr<CallGate> gate = gate_;
        gate_->toMain([job = std::move(job), answer = std::move(answer), gate]() mutable {
            auto result = job();
            gate->toWeb([answer = std::move(answer), result = std::move(result)]() mutable { answer(std::move(result)); });
        });
    }

    // Runs `fn()` on the web thread (a pool job's or another thread's result handed over).
    template <class Fn>
    void onWebThread(Fn fn) const {
        gate_->toWeb(std::move(fn));
    }

private:
    std::shared_ptr<CallGate> gate_;
};

struct WebContext {
    // Main thread only: use its parts inside `calls.post` / `calls.ask` jobs, never in a handler.
    WebStation &station;
    ProgramFolders folders;
    // Any thread: the newest copy of the station's state.
    SnapshotBoard &snapshot;
    MainThreadCalls calls;
    // Any thread (it locks): the console's users.
    AccountStore &accounts;
    // Runs on the main thread when the console stops, before its thread ends: a feature that
    // feeds streams from other threads unhooks its producers here.
    std::function<void(std::function<void()>)> onStop;
    // Main thread only: publishes a new snapshot at once (after a change a page shows next).
    std::function<void()> publishNow;

    // Writes a change made through the console into the event log, with the user's name
    // (from any thread; the line is written on the main thread).
    void logChange(const WebRequest &request, const QString &what) const;
    // A console line of no particular user (logins, refusals), at `grade`.
    void logLine(const QString &text, int grade) const;
    // A language text by its key (a copy of the station's texts made when the console started).
    QString msg(const QString &key) const { return texts.msg(key); }

    InterfaceTexts texts;
};

}  // namespace vc
