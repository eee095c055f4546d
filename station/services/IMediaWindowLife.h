// The life cycle of a media window as its owner (the classroom controller)
// drives it: creation on the main dialog, caption, destruction.
#pragma once
#include "platform/base/Text.h"
#include "station/lesson/LessonTypes.h"

class CSkin;
class CSkinWindow;
namespace win { class MessageTarget; }

class IMediaWindowLife {
public:
    virtual ~IMediaWindowLife() = default;

    // Creates the hidden window and the waveform control (window id 101 or 102).
    virtual void Init(Role role, int windowId, CSkinWindow* mainDialog, win::MessageTarget* owner, int classroom,
                      CSkin* skin) = 0;
    virtual void SetCaption(WStringView caption) = 0;
    // Closes the media, frees the buffers and destroys the window.
    virtual void Destroy() = 0;
};
