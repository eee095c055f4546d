// The command line of lxtransfer.
//   lxtransfer send --room N [--to IP]... [--dest DIR] [--timeout S]
//                   [--interval-us U] [--pack-kb K] PATH...
//   lxtransfer receive --room N --dir DIR
//   lxtransfer collect --room N --dir DIR [--class NAME] [--watchdog-ms M]
//                   [--connect-ms C] IP:FILE...
//   lxtransfer serve --room N --teacher IP FILE
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TransferMode { Send, Receive, Collect, Serve };

struct TransferOptions {
    TransferMode mode = TransferMode::Send;
    int room = 1;
    std::vector<std::uint32_t> to;  // class-room form
    std::string dest = "/tmp";      // the receivers' folder named in announcements
    std::string dir;
    std::string className;
    std::uint32_t teacher = 0;      // network order
    int timeoutSeconds = 600;
    int intervalMicros = 10000;
    int packKb = 8;
    int watchdogMs = 8000;
    int connectMs = 5000;
    std::vector<std::string> paths;                                // send: sources; serve: the one file
    std::vector<std::pair<std::uint32_t, std::string>> collect;   // collect: student and its file
};

// Nothing (and a message in error) when the command line is malformed.
std::optional<TransferOptions> ParseTransferOptions(const std::vector<std::string>& args, std::string& error);
