// Ends the process at once with an exit status, as the station does after a
// fatal start-up or quit failure has been shown to the user. Buffered output
// is flushed; no destructor runs, so no thread can meet a half-destroyed
// object while the process goes.
#pragma once

[[noreturn]] void ExitProcess(int status);

// The exit status of the station's fatal failures (-1 as an 8-bit status).
inline constexpr int kFatalExitStatus = 255;
