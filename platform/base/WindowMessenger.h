// Window messages from code that does not link the window layer (filter
// plug-ins link no Qt): the calls go to the window layer of the host program
// (platform/win, which exports them), so a window handle of the program is
// reachable from any thread of any module in the process. Without a host
// window layer nothing is delivered.
#pragma once
#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"

// Queues the message for the window's thread; false when the window is gone
// or the host has no window layer.
bool PostWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivers the message and waits until it is handled (see win::SendMessage);
// 0 when the window is gone or the host has no window layer.
LRESULT SendWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Shows a message box through the host's window layer (win::MessageBox, any
// thread); 0 when the host has no window layer (nothing is shown).
int ShowHostMessageBox(WStringView text, WStringView caption, UINT type);
