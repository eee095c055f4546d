/*
 * Runs one body at a time on a std::thread, with a fresh State of stop and done events for each
 * run; the thread holds its own shared_ptr to it, so an abandoned thread keeps its events after
 * state_ is reset.
 */
#include "Thread.h"

StoppableThread::~StoppableThread() {
    RequestStop();
    Join();
}

bool StoppableThread::Start(Body body) {
    if (Running()) return false;
    // A finished earlier thread must be joined first: assigning over a joinable std::thread calls
    // std::terminate.
    if (thread_.joinable()) thread_.join();
    auto state = std::make_shared<State>();
    state_ = state;
    thread_ = std::thread([state, body = std::move(body)] {
        body(state->stop);
        state->done.Set();
    });
    return true;
}

void StoppableThread::RequestStop() {
    if (state_) state_->stop.Set();
}

bool StoppableThread::Join(std::optional<Milliseconds> timeout) {
    if (!thread_.joinable()) return true;
    // Joining from the body's own thread would deadlock, so it reports false.
    if (thread_.get_id() == std::this_thread::get_id()) return false;
    if (timeout && !state_->done.Wait(timeout)) return false;
    thread_.join();
    return true;
}

void StoppableThread::Abandon() {
    RequestStop();
    if (thread_.joinable()) thread_.detach();
    state_.reset();
}

bool StoppableThread::Running() const {
    return thread_.joinable() && state_ && !state_->done.IsSet();
}

const Event* StoppableThread::StopEvent() const { return state_ ? &state_->stop : nullptr; }
