// The file-transfer dialog as the controller's message handlers drive it:
// configured by the setters, then run modally until its job ends.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/base/Text.h"

class IFileTransfer {
public:
    virtual ~IFileTransfer() = default;
    // Ends the dialog if it exists.
    virtual void Close() = 0;
    // Opens it at a student: mode 1 multicast receiving, 2 TCP collection.
    virtual void OpenReceiving(int mode) = 0;

    // (teacher, sender, class-room number N, multicast 1 / TCP 0): the side,
    // the group 236.2.7.N and the transport. True.
    virtual bool SetParams(bool teacher, bool sender, int classroom, int multicast) = 0;
    // Sending: the files to send; collecting: each student's path, parallel
    // to the receivers.
    virtual void SetFileList(const std::vector<WString>& paths) = 0;
    // The students' working folder when sending, the collection folder when collecting.
    virtual void SetDestDir(const WString& path) = 0;
    // The stations taking part (IPv4 as the class-room packet stores it) and
    // their display names, parallel.
    virtual void SetReceivers(const std::vector<std::uint32_t>& addresses) = 0;
    virtual void SetReceiverNames(const std::vector<WString>& names) = 0;
    // The name collected files are given; empty keeps the previous one.
    virtual void SetClassName(const WString& name) = 0;
    // A student delivering files answers only this teacher (from the login).
    virtual void SetTeacherAddress(std::uint32_t address) = 0;
    // Runs the dialog modally until the job ends or is stopped.
    virtual void Run() = 0;
};
