/*
 * Finds the host's window functions by name with dlsym over the process's global symbols, caching
 * each in a function-local static on first call, and returns false or 0 when a symbol is absent.
 */
#include "platform/base/WindowMessenger.h"

#include <dlfcn.h>

namespace {

using PostFn = int (*)(HWND, UINT, WPARAM, LPARAM);
using SendFn = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using BoxFn = int (*)(const char16_t*, const char16_t*, UINT);

template <typename Fn>
Fn Host(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

bool PostWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    static const PostFn post = Host<PostFn>("LxWinPostMessage");
    return post && post(hwnd, msg, wParam, lParam) != 0;
}

LRESULT SendWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    static const SendFn send = Host<SendFn>("LxWinSendMessage");
    return send ? send(hwnd, msg, wParam, lParam) : 0;
}

int ShowHostMessageBox(WStringView text, WStringView caption, UINT type) {
    static const BoxFn box = Host<BoxFn>("LxWinMessageBox");
    // Copies the views into strings so c_str gives NUL-terminated text; a view need not be
    // terminated.
    const WString t(text), c(caption);
    return box ? box(t.c_str(), c.c_str(), type) : 0;
}
