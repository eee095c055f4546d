/*
 * Holds the two transfer fuzz bodies. DistributionInput wraps the input as a class packet for one
 * long-lived receiver that writes into a scratch folder. It also checks the parsers' size promises
 * and, after each packet, walks the scratch tree for anything outside that folder. CollectionInput
 * parses one zero-padded block and, for header blocks, resolves the path under a fixed root from
 * several start points, checking that the result never leaves the root.
 */
#include "TransferFuzzBody.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/filetransfer/CollectionBlocks.h"
#include "tools/filetransfer/DistributionPackets.h"
#include "tools/filetransfer/DistributionReceiver.h"
#include "tools/filetransfer/TransferPaths.h"

namespace ftfuzz {
namespace {

namespace fs = std::filesystem;

void Check(bool promise) {
    if (!promise) std::abort();
}

// One scratch tree per process: a root with the receiver's folder inside.
struct Scratch {
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "lxftfuzz-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place; if it fails, root is empty and folder becomes the
        // relative path "temp".
        root = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        folder = root / "temp";
        fs::create_directories(folder);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    fs::path folder;
};

Scratch& Dirs() {
    static Scratch s;
    return s;
}

// Everything under root lies directly in the receiver's folder.
void CheckNothingOutside() {
    std::error_code ec;
    // Errors end the walk through ec instead of throwing.
    for (auto it = fs::recursive_directory_iterator(Dirs().root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Only the folder itself may be a directory; a file in root or in a subfolder fails a
        // check.
        if (it->path() == Dirs().folder) continue;
        Check(it->path().parent_path() == Dirs().folder);
        Check(!it->is_directory());
    }
}

}  // namespace

void DistributionInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    static ft::TransferObserver quiet;
    // Built once, so its state carries from one input to the next.
    static ft::DistributionReceiver* receiver = [] {
        auto* r = new ft::DistributionReceiver(Dirs().folder, quiet);
        r->SpreadAcknowledgements(false);
        return r;
    }();
    std::vector<std::uint8_t> body(data + 1, data + size);
    classroom::ClassPacket packet;
    // An odd first byte makes a command packet, an even one a data packet.
    packet.type = data[0] % 2 == 1 ? classroom::kTypeFileCommand : classroom::kTypeFileData;
    packet.sender = 0x0100000A;
    packet.body = body;
    if (auto c = ft::ParseCommand(body)) {
        if (c->command == ft::Command::NewFile) {
            // A new-file command must give a packet count for its sizes and a path shorter than
            // kPathChars + 1.
            Check(ft::PacketCountOf(c->newFile.fileSize, c->newFile.packetSize).has_value());
            Check(c->newFile.path.size() < ft::kPathChars + 1);
        }
        // The parsed slice plus 8 bytes of fields never exceeds the body.
        if (c->command == ft::Command::Map) Check(c->map.size() + 8 <= body.size());
    }
    if (auto d = ft::ParseData(body)) Check(d->bytes.size() + 8 <= body.size());
    receiver->OnPacket(packet, 0x1F00000A);
    CheckNothingOutside();
}

void CollectionInput(const std::uint8_t* data, std::size_t size) {
    ft::Block block{};
    // Shorter input leaves the rest zero; longer input is cut at the block size.
    for (std::size_t i = 0; i < size && i < block.size(); ++i) block[i] = data[i];
    ft::ParsedBlock p = ft::ParseBlock(block);
    Check(ft::BlockText(block).size() <= ft::kBlockChars);
    if (p.kind == ft::BlockKind::Header) {
        Check(p.size >= 0 && p.total >= 0);
        const fs::path root = "/collect/Tom";
        // The teacher's rule: the path relative to the student's folder.
        for (std::size_t cut = 0; cut <= p.path.size(); cut += std::max<std::size_t>(1, p.path.size() / 4)) {
            auto local = ft::ResolveUnder(root, WStringView(p.path).substr(cut));
            // A refused path is fine; only a resolved one must stay under root.
            if (!local) continue;
            auto rel = local->lexically_relative(root);
            // Non-empty means the result is not the root itself.
            Check(!rel.empty() && *rel.begin() != "..");
            for (const auto& part : rel) Check(part != ".." && part != "." && !part.empty());
        }
    }
    if (p.kind == ft::BlockKind::Begin) Check(!p.sourcePath.empty() && !p.destFolder.empty());
}

}  // namespace ftfuzz
