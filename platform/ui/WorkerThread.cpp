#include "WorkerThread.h"

#include "GuiThread.h"
#include "Guard.h"
#include "MessageBoxes.h"
#include "db/DbError.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <mutex>
#include <set>

namespace ui {

namespace {

std::mutex registryMutex;
std::set<WorkerThread*>& registry()
{
    static std::set<WorkerThread*> workers;
    return workers;
}

} // namespace

WorkerThread::WorkerThread(QObject* parent) : QThread(parent)
{
    std::lock_guard lock(registryMutex);
    registry().insert(this);
}

WorkerThread::~WorkerThread()
{
    {
        std::lock_guard lock(registryMutex);
        registry().erase(this);
    }
    // Only reached for a thread that has finished (or never started): deleteLater after
    // finished, or finishAll() before the owner deletes it.
    wait();
}

void WorkerThread::setFreeOnTerminate(bool free)
{
    if (free && !freeOnTerminate_)
        connect(this, &QThread::finished, this, &QObject::deleteLater);
    else if (!free && freeOnTerminate_)
        disconnect(this, &QThread::finished, this, &QObject::deleteLater);
    freeOnTerminate_ = free;
}

int WorkerThread::runningCount()
{
    std::lock_guard lock(registryMutex);
    int n = 0;
    for (WorkerThread* w : registry())
        if (w->isRunning())
            ++n;
    return n;
}

void WorkerThread::finishAll()
{
    // The workers may be waiting in sync(): keep serving queued calls, not user input, until
    // the last one has finished. A worker's end arrives as its finished signal (isRunning()
    // is false by then). Inside the delivery of a posted event this loop may get neither
    // that signal nor a worker's posted call, only the wake-up that posting them causes: the
    // loop then serves the waiting calls and looks at the workers itself each time it wakes.
    QEventLoop loop;
    const auto check = [&loop] {
        serveWaitingCalls();
        if (runningCount() == 0)
            loop.quit();
    };
    {
        std::lock_guard lock(registryMutex);
        for (WorkerThread* w : registry()) {
            connect(w, &QThread::finished, &loop, check, Qt::QueuedConnection);
            w->requestInterruption();
        }
    }
    if (runningCount() == 0)
        return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::awake, &loop, check);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool WorkerThread::sync(const std::function<void()>& work)
{
    if (stopRequested())
        return false;
    runInGuiThread(work);
    return true;
}

void WorkerThread::run()
{
    try {
        Execute();
    } catch (const std::exception& e) {
        const QString text = defaultErrorText(db::errorMessage(e));
        if (!stopRequested())
            showMessage(nullptr, BoxKind::Error, applicationTitle(), text);
    }
}

} // namespace ui
