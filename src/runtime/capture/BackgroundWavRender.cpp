/*
 * Renders chip writes to a WAV file on a worker thread. oplWrite queues each write under the
 * mutex, and run takes the whole queue and renders it unlocked. finish joins the worker before it
 * completes the file, so the two threads do not use render_ at once.
 */
#include "runtime/capture/BackgroundWavRender.h"

namespace rt {

BackgroundWavRender::~BackgroundWavRender() { stopThread(); }

bool BackgroundWavRender::open(const std::string& path, std::string& error) {
    if (!render_.open(path, error)) return false;
    worker_ = std::thread([this] { run(); });
    return true;
}

void BackgroundWavRender::oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back({static_cast<std::int64_t>(timeUs), reg, value});
    }
    wake_.notify_one();
}

void BackgroundWavRender::run() {
    std::vector<TimedOplWrite> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            // A stop request also ends the wait, but the thread leaves only on an empty queue, so
            // writes queued earlier are still rendered.
            if (pending_.empty()) return;
            batch.swap(pending_);
        }
        // Writes come in time order, so rendering up to each one is always exact.
        for (const TimedOplWrite& write : batch) render_.oplWrite(static_cast<std::uint64_t>(write.timeUs), write.reg, write.value);
        batch.clear();
    }
}

void BackgroundWavRender::stopThread() {
    // Nothing to join when open failed or finish has already run, as in the destructor after a
    // normal end.
    if (!worker_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

bool BackgroundWavRender::finish(std::uint64_t endUs, std::string& error) {
    stopThread();
    return render_.finish(endUs, error);
}

}  // namespace rt
