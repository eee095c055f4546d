// The file-transfer dialog as the controller's message handlers drive it.
#pragma once

class IFileTransfer {
public:
    virtual ~IFileTransfer() = default;
    // Ends the dialog if it exists.
    virtual void Close() = 0;
    // Opens it at a student: mode 1 multicast receiving, 2 TCP collection.
    virtual void OpenReceiving(int mode) = 0;
};
