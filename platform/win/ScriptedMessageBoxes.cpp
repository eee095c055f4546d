/*
 * Stands in for the process's message box service: each Show records the box and returns an answer
 * taken from the answer queue, else from the responder, else FirstButton(type). One mutex guards
 * the queue, the responder and the record, and a condition variable lets another thread wait in
 * WaitForCount until enough boxes are recorded.
 */
#include "platform/win/ScriptedMessageBoxes.h"

namespace win {

ScriptedMessageBoxes::ScriptedMessageBoxes(bool install) {
    if (!install) return;
    previous_ = &MessageBoxService::Current();
    MessageBoxService::Install(this);
    installed_ = true;
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    // Puts back the replaced service only while this object is still the current one, so a service
    // installed after it stays in place.
    if (installed_ && &MessageBoxService::Current() == this) MessageBoxService::Install(previous_);
}

void ScriptedMessageBoxes::QueueAnswer(int answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

void ScriptedMessageBoxes::SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

int ScriptedMessageBoxes::Show(HWND owner, WStringView text, WStringView caption, UINT type) {
    Box box{owner, WString(text), WString(caption), type, FirstButton(type)};
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        if (!answers_.empty()) {
            box.answer = answers_.front();
            answers_.pop_front();
        } else {
            responder = responder_;
        }
    }
    if (responder) box.answer = responder(box);  // outside the lock: it may show boxes itself
    int answer = box.answer;
    {
        std::lock_guard lock(mutex_);
        // The box is recorded only once its answer is known, so a box shown by the responder is
        // recorded before the box that called it; the notify then wakes WaitForCount.
        boxes_.push_back(std::move(box));
    }
    shown_.notify_all();
    return answer;
}

std::vector<ScriptedMessageBoxes::Box> ScriptedMessageBoxes::Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<WString> ScriptedMessageBoxes::Texts() const {
    std::lock_guard lock(mutex_);
    std::vector<WString> texts;
    for (const Box& box : boxes_) texts.push_back(box.text);
    return texts;
}

std::size_t ScriptedMessageBoxes::Count() const {
    std::lock_guard lock(mutex_);
    return boxes_.size();
}

std::size_t ScriptedMessageBoxes::PendingAnswers() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

bool ScriptedMessageBoxes::WaitForCount(std::size_t count, Milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return shown_.wait_for(lock, timeout, [&] { return boxes_.size() >= count; });
}

// The responder stays set, and waiting threads are not woken.
void ScriptedMessageBoxes::Clear() {
    std::lock_guard lock(mutex_);
    boxes_.clear();
    answers_.clear();
}

}  // namespace win
