#pragma once
// The synchronised call: code on a worker thread hands a piece of work to the GUI thread
// and waits until it has run. On the GUI thread the work runs at once.

#include <functional>

namespace ui {

// Runs `work` in the GUI thread and returns when it has finished. An exception thrown by
// `work` is rethrown in the calling thread.
void runInGuiThread(const std::function<void()>& work);

// Runs, on the GUI thread, the work that callers of runInGuiThread are waiting for. A loop
// that waits for workers calls it itself: a queued call posted while the GUI thread is inside
// the delivery of another posted event may not be delivered by a nested loop.
void serveWaitingCalls();

bool isGuiThread();

} // namespace ui
