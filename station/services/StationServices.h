// The media engine's and the teaching tools' objects the classroom
// controller owns or uses. Each is null while the class that provides it is
// not part of the program; the controller then skips (and never fakes) the
// operations that need it.
#pragma once
#include <functional>
#include <memory>

#include "station/services/ICaptureDevices.h"
#include "station/services/IFileTransfer.h"
#include "station/services/IMediaWindow.h"
#include "station/services/INoticeDialog.h"
#include "station/services/IScoreWindow.h"
#include "station/services/ITextEditor.h"

struct StationServices {
    std::unique_ptr<IMediaWindow> master;  // id 101
    std::unique_ptr<IMediaWindow> slave;   // id 102
    std::unique_ptr<ITextEditor> syncText;
    std::unique_ptr<ITextEditor> question;
    std::unique_ptr<IScoreWindow> score;
    std::unique_ptr<IFileTransfer> fileTransfer;
    // Makes a notice dialog (null result: none can be shown).
    std::function<std::unique_ptr<INoticeDialog>()> makeNotice;
    ICaptureDevices* captureDevices = nullptr;  // process-wide, not owned
};

// No service at all (the controller on its own).
StationServices DefaultStationServices();
