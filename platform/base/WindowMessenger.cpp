#include "platform/base/WindowMessenger.h"

#include <dlfcn.h>

namespace {

using PostFn = int (*)(HWND, UINT, WPARAM, LPARAM);
using SendFn = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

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
