// The modeless notice shown while the station is busy.
#pragma once
#include "platform/base/Text.h"

class INoticeDialog {
public:
    virtual ~INoticeDialog() = default;
    virtual void SetTitle(WStringView title) = 0;
    virtual void SetText(WStringView text) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};
