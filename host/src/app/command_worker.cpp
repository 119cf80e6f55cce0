/*
 * A single thread takes tasks from a queue in the order they were added and runs each one outside
 * the lock, so callers can add more meanwhile. The mutex guards both the queue and the stop flag.
 */
#include "app/command_worker.h"

namespace lumora {

// thread_ is declared last, so the mutex, the queue and the flag exist before loop() uses them.
CommandWorker::CommandWorker() : thread_([this] { loop(); }) {}

CommandWorker::~CommandWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void CommandWorker::enqueue(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void CommandWorker::loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Checked first because the queue may be empty here, and front() on an empty deque is
            // undefined.
            if (stopping_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace lumora
