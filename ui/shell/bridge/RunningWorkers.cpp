#include "shell/bridge/RunningWorkers.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

struct RunningWorkers::State {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;

    void add(int change)
    {
        std::lock_guard<std::mutex> lock(mutex);
        running += change;
        if (running == 0)
            ended.notify_all();
    }
};

RunningWorkers::RunningWorkers() : state_(std::make_shared<State>()) {}

RunningWorkers::~RunningWorkers() = default;

void RunningWorkers::start(QThread* worker)
{
    state_->add(1);
    // Direct: counted off on the worker's own thread once its run has returned,
    // whether or not the receiver's event loop still runs.
    QObject::connect(worker, &QThread::finished, [state = state_] { state->add(-1); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::InheritPriority);
    // A thread that could not be made never finishes.
    if (!worker->isRunning() && !worker->isFinished())
        state_->add(-1);
}

void RunningWorkers::waitForAll()
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->running == 0; });
}
