/*
 * Message boxes go through one process-wide service held in an atomic pointer; until one is
 * installed, a built-in service shows nothing and answers the first button of the box's type.
 */
#include <atomic>

#include "platform/win/Messages.h"

namespace win {

namespace {

class FirstButtonService final : public MessageBoxService {
public:
    int Show(HWND, WStringView, WStringView, UINT type) override { return FirstButton(type); }
};

FirstButtonService g_default;
std::atomic<MessageBoxService*> g_installed{nullptr};

}  // namespace

// Only the low four type bits pick the set: MB_YESNOCANCEL | MB_ICONQUESTION is 0x23, masked to 3,
// giving Yes, No, Cancel; the unused values 6 to 15 fall back to OK alone.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

int FirstButton(UINT type) { return ButtonsOf(type).front(); }

int DefaultButton(UINT type) {
    const std::vector<int> ids = ButtonsOf(type);
    // Bits 8 to 11 give a zero-based index: MB_YESNO | MB_DEFBUTTON3 is 0x204, index 2, past the
    // two buttons, so the answer falls back to IDYES.
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < ids.size() ? ids[index] : ids.front();
}

void MessageBoxService::Install(MessageBoxService* service) { g_installed.store(service); }

// The pointer is not owned here, so an installed service must outlive every call that may reach
// it.
MessageBoxService& MessageBoxService::Current() {
    MessageBoxService* service = g_installed.load();
    return service ? *service : g_default;
}

int MessageBox(HWND owner, WStringView text, WStringView caption, UINT type) {
    return MessageBoxService::Current().Show(owner, text, caption, type);
}

}  // namespace win
