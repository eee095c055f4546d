/*
 * Turns the lxtransfer arguments into a TransferOptions. The first argument picks the mode. Each
 * later argument is either a "--" option that takes the argument after it as its value, or a
 * positional argument: in collect mode it is an "IP:FILE" pair, in the other modes a path. Once
 * every argument is read, a check for each mode makes sure the arguments that mode needs were
 * given. Any failure leaves a message in error and returns nothing.
 */
#include "TransferOptions.h"

#include <charconv>

#include "platform/net/OwnAddress.h"
#include "station/protocol/SocketSupport.h"

namespace {

// Accepts only a whole-string decimal within [low, high]. "12x", "" and "300" for 0..255 all fail,
// and out is left untouched on failure.
bool ParseInt(const std::string& text, int low, int high, int& out) {
    int v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc{} || end != text.data() + text.size() || v < low || v > high) return false;
    out = v;
    return true;
}

}  // namespace

std::optional<TransferOptions> ParseTransferOptions(const std::vector<std::string>& args, std::string& error) {
    TransferOptions o;
    if (args.empty()) {
        error = "no mode (send, receive, collect, serve)";
        return std::nullopt;
    }
    const std::string& mode = args[0];
    if (mode == "send") o.mode = TransferMode::Send;
    else if (mode == "receive") o.mode = TransferMode::Receive;
    else if (mode == "collect") o.mode = TransferMode::Collect;
    else if (mode == "serve") o.mode = TransferMode::Serve;
    else {
        error = "unknown mode " + mode;
        return std::nullopt;
    }
    // Starts at 1 because args[0] was taken as the mode.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument as this option's value by advancing the loop index. It
        // returns false when the option is the last argument, and every caller turns that into
        // "bad value".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (a == "--room") ok = value(v) && ParseInt(v, 0, 255, o.room);
        else if (a == "--to") {
            std::uint32_t address = 0;
            ok = value(v) && ParseIPv4(v, address);
            o.to.push_back(address);
        } else if (a == "--dest") ok = value(o.dest);
        else if (a == "--dir") ok = value(o.dir);
        else if (a == "--class") ok = value(o.className);
        else if (a == "--teacher") {
            // Takes its address from net::ParseAddress rather than ParseIPv4. A missing value or
            // one that does not parse leaves teacher at 0, which the serve check below rejects
            // anyway.
            auto address = value(v) ? net::ParseAddress(v) : std::nullopt;
            ok = address.has_value();
            o.teacher = address.value_or(0);
        } else if (a == "--timeout") ok = value(v) && ParseInt(v, 1, 86400, o.timeoutSeconds);
        else if (a == "--interval-us") ok = value(v) && ParseInt(v, 0, 1000000, o.intervalMicros);
        else if (a == "--pack-kb") ok = value(v) && ParseInt(v, 1, 32, o.packKb);
        else if (a == "--watchdog-ms") ok = value(v) && ParseInt(v, 100, 3600000, o.watchdogMs);
        else if (a == "--connect-ms") ok = value(v) && ParseInt(v, 100, 3600000, o.connectMs);
        else if (a.starts_with("--")) {
            error = "unknown option " + a;
            return std::nullopt;
        } else if (o.mode == TransferMode::Collect) {
            auto colon = a.find(':');
            std::uint32_t address = 0;
            ok = colon != std::string::npos && ParseIPv4(a.substr(0, colon), address) && colon + 1 < a.size();
            if (ok) o.collect.emplace_back(address, a.substr(colon + 1));
        } else {
            o.paths.push_back(a);
        }
        if (!ok) {
            error = "bad value for " + a;
            return std::nullopt;
        }
    }
    // Positional arguments the mode does not use, such as paths in receive mode, are accepted and
    // not checked here.
    bool complete = true;
    switch (o.mode) {
    case TransferMode::Send: complete = !o.paths.empty(); break;
    case TransferMode::Receive: complete = !o.dir.empty(); break;
    case TransferMode::Collect: complete = !o.dir.empty() && !o.collect.empty(); break;
    case TransferMode::Serve: complete = o.teacher != 0 && o.paths.size() == 1; break;
    }
    if (!complete) {
        error = "missing arguments for " + mode;
        return std::nullopt;
    }
    return o;
}
