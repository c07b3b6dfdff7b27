#include "GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace ui {

namespace {

// One call waiting on its worker's stack until the GUI thread has run it.
struct WaitingCall {
    quint64 id;
    const std::function<void()>& work;
    std::exception_ptr failure;
    bool done = false;
};

std::mutex callsMutex;
std::condition_variable callDone;
std::deque<WaitingCall*> waitingCalls;
quint64 lastCallId = 0;

void run(WaitingCall* call)
{
    try {
        call->work();
    } catch (...) {
        call->failure = std::current_exception();
    }
    {
        std::lock_guard lock(callsMutex);
        call->done = true;
    }
    callDone.notify_all();
}

// The posted half of a call: runs it unless serveWaitingCalls() has already done so, so a
// call never runs later than the events posted after it.
void serveCall(quint64 id)
{
    WaitingCall* call = nullptr;
    {
        std::lock_guard lock(callsMutex);
        for (auto it = waitingCalls.begin(); it != waitingCalls.end(); ++it) {
            if ((*it)->id == id) {
                call = *it;
                waitingCalls.erase(it);
                break;
            }
        }
    }
    if (call)
        run(call);
}

} // namespace

bool isGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void serveWaitingCalls()
{
    for (;;) {
        WaitingCall* call = nullptr;
        {
            std::lock_guard lock(callsMutex);
            if (waitingCalls.empty())
                return;
            call = waitingCalls.front();
            waitingCalls.pop_front();
        }
        run(call);
    }
}

void runInGuiThread(const std::function<void()>& work)
{
    if (isGuiThread()) {
        work();
        return;
    }
    WaitingCall call{0, work, {}, false};
    {
        std::lock_guard lock(callsMutex);
        call.id = ++lastCallId;
        waitingCalls.push_back(&call);
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [id = call.id] { serveCall(id); }, Qt::QueuedConnection);
    std::unique_lock lock(callsMutex);
    callDone.wait(lock, [&call] { return call.done; });
    lock.unlock();
    if (call.failure)
        std::rethrow_exception(call.failure);
}

} // namespace ui
