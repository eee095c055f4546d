// What the controller asks of the process-wide capture-device object.
#pragma once

class ICaptureDevices {
public:
    virtual ~ICaptureDevices() = default;
    // True while a video capture filter is bound.
    virtual bool HasVideoCapture() const = 0;
    // Releases and rebinds the selected audio capture filter.
    virtual void ResetAudioCaptureFilter() = 0;
};
