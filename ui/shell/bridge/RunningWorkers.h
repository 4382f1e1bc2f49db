#pragma once

#include <memory>

class QThread;

// The worker threads a bridge started that have not ended yet. The bridge
// waits for them before it goes: the process's exit handlers tear down the
// core's state and the crypto library while a worker may still be inside the core.
class RunningWorkers {
public:
    RunningWorkers();
    ~RunningWorkers();
    RunningWorkers(const RunningWorkers&) = delete;
    RunningWorkers& operator=(const RunningWorkers&) = delete;

    // Starts `worker`, counted until its run has ended.
    void start(QThread* worker);
    void waitForAll();

private:
    struct State;
    std::shared_ptr<State> state_;
};
