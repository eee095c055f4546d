// Message boxes for tests and the test harness: nothing is shown, every box
// is recorded, and answers come from a queue, then from a responder, then
// the first button of the box.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/win/Messages.h"

namespace win {

class ScriptedMessageBoxes final : public MessageBoxService {
public:
    struct Box {
        HWND owner;
        WString text;
        WString caption;
        UINT type;
        int answer;
    };
    using Responder = std::function<int(const Box&)>;

    // Installs itself as the service of the process unless install is false;
    // the destructor puts back the service it replaced.
    explicit ScriptedMessageBoxes(bool install = true);
    ~ScriptedMessageBoxes() override;

    // The answer of the next box that is shown (answers are used in order).
    void QueueAnswer(int answer);
    // Decides the boxes met with an empty queue (box.answer holds the first button).
    void SetResponder(Responder responder);

    int Show(HWND owner, WStringView text, WStringView caption, UINT type) override;

    std::vector<Box> Boxes() const;
    std::vector<WString> Texts() const;
    std::size_t Count() const;
    std::size_t PendingAnswers() const;
    // Waits until at least count boxes were shown (boxes of other threads).
    bool WaitForCount(std::size_t count, Milliseconds timeout) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable shown_;
    std::deque<int> answers_;
    Responder responder_;
    std::vector<Box> boxes_;
    bool installed_ = false;
    MessageBoxService* previous_ = nullptr;
};

}  // namespace win
