// What a transfer reports to whoever shows it (the dialog, the command-line
// driver). Calls come from the transfer's worker threads; an implementation
// marshals them to its own thread. Texts are the system's English keys
// ("during...", "Success", "doing....", "Transfer successful:"), translated
// by the one who shows them.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/Text.h"

namespace ft {

struct Receiver {
    std::uint32_t address = 0;  // IPv4 as the class-room packet stores it
    WString name;               // display name (may be empty)
};

enum class PromptKind {
    CannotCreate,   // receivers that did not acknowledge the file
    Holes,          // receivers that still miss packets
    CannotConnect,  // the current student of a collection
};
enum class PromptAnswer { Abort, Retry, Ignore };

class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // Status and gauge columns of a receiver's row.
    virtual void RowChanged(int /*row*/, const WString& /*status*/, const WString& /*gauge*/) {}
    virtual void Progress(int /*percent*/) {}
    // The file-name text: key (may be empty) and a path.
    virtual void FileText(const WString& /*key*/, const WString& /*path*/) {}
    // The bitmap of a row was replaced or changed (the block map redraws).
    virtual void BlockMapChanged(int /*row*/) {}
    // Abort/Retry/Ignore about the receivers of rows. Blocks the worker until
    // answered; must answer Abort once stop is set.
    virtual PromptAnswer Ask(PromptKind /*kind*/, const std::vector<int>& /*rows*/, const Event& /*stop*/) {
        return PromptAnswer::Ignore;
    }
    // The job ended by itself (complete: every file went through).
    virtual void JobEnded(bool /*complete*/) {}
};

}  // namespace ft
