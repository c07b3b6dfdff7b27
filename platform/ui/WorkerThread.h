#pragma once
// Worker threads of the programs: created in the GUI thread, started, never waited for by
// the code that starts them. Every effect on the user interface goes through sync(), the
// blocking synchronised call into the GUI thread.
//
// Leaving the program during a run: before the data module goes, the main window calls
// finishAll(), which asks every worker to stop and serves their synchronised calls until
// they have ended. Once a stop was asked, sync() no longer runs its work (no box pops up
// over a closing window) and a worker should end at its next check of stopRequested().
//
// Never call sync() while holding db::Connection::Lock: the GUI thread may be waiting for
// that lock, and neither would go on.

#include <QThread>
#include <functional>

namespace ui {

class WorkerThread : public QThread {
    Q_OBJECT
public:
    // GUI thread only.
    explicit WorkerThread(QObject* parent = nullptr);
    ~WorkerThread() override;

    // The object deletes itself (in the GUI thread) once the thread has finished.
    void setFreeOnTerminate(bool free);
    bool freeOnTerminate() const { return freeOnTerminate_; }

    // GUI thread: asks every worker to stop and returns when none runs any more, serving
    // their synchronised calls meanwhile (user input is held back).
    static void finishAll();
    // Workers started and not yet finished.
    static int runningCount();

protected:
    // The thread body. An error that escapes it goes to the default error box.
    virtual void Execute() = 0;

    // Runs `work` in the GUI thread and waits until it has run; an exception thrown by it
    // comes back here. Returns false (without running it) once a stop was asked.
    bool sync(const std::function<void()>& work);
    bool stopRequested() const { return isInterruptionRequested(); }

private:
    void run() final;

    bool freeOnTerminate_ = false;
};

} // namespace ui
