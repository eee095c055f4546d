// The tracer window's face, kept out of the plug-in (plug-ins link no Qt):
// a host program with a user interface exports the factory
// LxBrindlowCreateTracerView (filters/Brindlow/ui does); without one the
// tracer counts its samples but shows nothing.
#pragma once
#include <string>
#include <vector>

// The texts of the window's fields for one sample.
struct TracerTexts {
    std::string sysTime, startTime, endTime, duration;
    std::string bufferSize, actualSize, dataPointer;
    std::string samples, mbytes, streamId;
    std::vector<std::string> flags;  // names of the set sample flags, in bit order
    int progress = -1;               // percent; -1 when there is no range
};

// What the window's context menu drives (the tracer window of the filter).
// Called on the window's thread.
class ITracerControl {
public:
    virtual void Run() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void SetDelay(int ms) = 0;  // 0, 800, 500 or 100
    virtual int Delay() = 0;

protected:
    ~ITracerControl() = default;
};

// Made by the host; every call may come from any thread.
class ITracerView {
public:
    virtual void Show(bool show, bool topmost) = 0;
    // True when shown and not minimised.
    virtual bool IsVisible() = 0;
    virtual void Refresh(const TracerTexts& texts) = 0;
    // Closes the window; the control is not called any more once this returns.
    virtual void Destroy() = 0;

protected:
    ~ITracerView() = default;
};

// The factory's name and type; null when the host cannot show windows.
inline constexpr const char* kTracerViewFactory = "LxBrindlowCreateTracerView";
using TracerViewFactory = ITracerView* (*)(ITracerControl* control);
