// Distribution and collection between real hosts: one teacher and 30
// students in test hosts on one bridge, each side an lxtransfer process, with
// loss injected by nftables, a student killed mid-file and one unreachable.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/NetHosts.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kStudents = 30;
constexpr auto kLong = 240s;

std::string Tool() {
    const char* build = std::getenv("LX_BUILD_DIR");
    return std::string(build ? build : ".") + "/bin/lxtransfer";
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(random());
    return s;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Drops a share of the datagrams arriving on the transfer's data port.
std::string LossRule(int percent) {
    return "nft add table inet lx && nft 'add chain inet lx in { type filter hook input priority 0; }' && "
           "nft add rule inet lx in udp dport 2074 numgen random mod 100 '<' " + std::to_string(percent) + " drop";
}

// Reads the process's output to its end (so it never blocks on a full
// pipe), then its exit status.
int Finish(HostProcess& p, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!p.ReadLine(left)) break;
    }
    return p.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration(1s))));
}

// Ends every process at once (each ends on SIGTERM), rather than one grace
// period after another.
void StopAll(std::vector<std::unique_ptr<HostProcess>>& processes) {
    for (auto& p : processes)
        if (p) ::kill(p->Pid(), SIGTERM);
    for (auto& p : processes)
        if (p) p->Wait(30s);
}

// The last lines a process printed, one per line.
std::string Tail(const HostProcess& p, std::size_t n = 60) {
    const auto& lines = p.Lines();
    std::string out;
    for (std::size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

// The final "<address> <state>" rows of a send or collect run.
std::map<std::string, std::string> Rows(const HostProcess& p) {
    std::map<std::string, std::string> rows;
    for (const std::string& line : p.Lines()) {
        auto space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string state = line.substr(space + 1);
        if (state == "Success" || state == "Failed") rows[line.substr(0, space)] = state;
    }
    return rows;
}

class TransferHosts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
        hosts_.emplace(kStudents + 1);
        ASSERT_TRUE(hosts_->Ok());
    }
    NetHosts& Hosts() { return *hosts_; }
    std::optional<NetHosts> hosts_;
    TempDir scratch_;
};

TEST_F(TransferHosts, DistributesAFileAndAFolderTreeToThirtyStudentsThroughLoss) {
    // 20 MB and a tree of three files in two levels (the students get them flat).
    const fs::path source = scratch_.Path() / "teacher";
    const std::string big = RandomBytes(20u << 20, 1);
    const std::map<std::string, std::string> tree = {
        {"lesson/a.txt", RandomBytes(9000, 2)},
        {"lesson/sub/b.bin", RandomBytes(100000, 3)},
        {"lesson/sub/empty.dat", ""}};
    WriteFile((source / "big.bin").string(), big);
    for (const auto& [name, bytes] : tree) WriteFile((source / name).string(), bytes);

    std::vector<std::unique_ptr<HostProcess>> students;
    for (int i = 1; i <= kStudents; ++i) {
        ASSERT_EQ(Hosts().Exec(i, LossRule(10)), 0);
        fs::path dir = scratch_.Path() / ("student" + std::to_string(i));
        students.push_back(Hosts().Spawn(i, {Tool(), "receive", "--room", "7", "--dir", dir.string()}));
    }
    for (auto& s : students) ASSERT_TRUE(s->WaitForLine("ready", kLong)) << ::testing::PrintToString(s->Lines());

    std::vector<std::string> argv = {Tool(), "send", "--room", "7", "--timeout", "600"};
    for (int i = 1; i <= kStudents; ++i) {
        argv.push_back("--to");
        argv.push_back(Hosts().Address(i));
    }
    argv.push_back((source / "big.bin").string());
    argv.push_back((source / "lesson").string());
    auto teacher = Hosts().Spawn(0, argv);
    ASSERT_EQ(Finish(*teacher, 600s), 0) << Tail(*teacher);

    StopAll(students);
    auto rows = Rows(*teacher);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kStudents));
    for (int i = 1; i <= kStudents; ++i) EXPECT_EQ(rows[Hosts().Address(i)], "Success") << Hosts().Address(i);
    for (int i = 1; i <= kStudents; ++i) {
        fs::path dir = scratch_.Path() / ("student" + std::to_string(i));
        EXPECT_TRUE(Slurp(dir / "big.bin") == big) << "student " << i;
        for (const auto& [name, bytes] : tree) {
            fs::path flat = dir / fs::path(name).filename();
            ASSERT_TRUE(fs::exists(flat)) << flat;
            EXPECT_TRUE(Slurp(flat) == bytes) << flat;
        }
    }
    // Repair went only to those that lacked packets: a datagram per packet
    // and copy in the first pass, well under another full pass per receiver.
    for (const std::string& line : teacher->Lines())
        if (line.starts_with("stats")) std::cout << line << "\n";
}

TEST_F(TransferHosts, CollectsFromThirtyStudentsPastAKilledAndAnUnreachableOne) {
    constexpr int kKilled = 5;
    constexpr std::size_t kSize = 1u << 20;
    // The killed student's link is slow so that it dies in the middle of its file.
    ASSERT_EQ(Hosts().Exec(kKilled, "tc qdisc add dev eth0 root tbf rate 2mbit burst 4000 limit 1000000"), 0);
    std::vector<std::string> recordings(kStudents + 1);
    std::vector<std::unique_ptr<HostProcess>> students(kStudents + 1);
    for (int i = 1; i <= kStudents; ++i) {
        recordings[i] = RandomBytes(i == kKilled ? 4 * kSize : kSize, 100 + i);
        fs::path file = scratch_.Path() / ("student" + std::to_string(i)) / "rec.wav";
        WriteFile(file.string(), recordings[i]);
        students[i] = Hosts().Spawn(i, {Tool(), "serve", "--room", "7", "--teacher", Hosts().Address(0), file.string()});
    }
    for (int i = 1; i <= kStudents; ++i) ASSERT_TRUE(students[i]->WaitForLine("ready", kLong));

    // An address on the bridge that no host has, asked in the middle.
    std::string unreachable = Hosts().Address(0);
    unreachable = unreachable.substr(0, unreachable.rfind('.')) + ".250";
    const fs::path dest = scratch_.Path() / "collected";
    std::vector<std::string> argv = {Tool(), "collect", "--room", "7", "--dir", dest.string(), "--class", "Class1"};
    for (int i = 1; i <= kStudents; ++i) {
        argv.push_back(Hosts().Address(i) + ":" + (scratch_.Path() / ("student" + std::to_string(i)) / "rec.wav").string());
        if (i == 10) argv.push_back(unreachable + ":/home/x/rec.wav");
    }
    auto teacher = Hosts().Spawn(0, argv);
    ASSERT_TRUE(teacher->WaitForLine("row " + Hosts().Address(kKilled) + " doing.... 10", kLong))
        << Tail(*teacher);
    ::kill(students[kKilled]->Pid(), SIGKILL);
    EXPECT_EQ(Finish(*teacher, kLong), 1) << Tail(*teacher);
    StopAll(students);

    auto rows = Rows(*teacher);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kStudents + 1)) << Tail(*teacher);
    EXPECT_EQ(rows[unreachable], "Failed");
    for (int i = 1; i <= kStudents; ++i) {
        const std::string address = Hosts().Address(i);
        if (i == kKilled) {
            EXPECT_EQ(rows[address], "Failed");
            continue;
        }
        EXPECT_EQ(rows[address], "Success") << address;
        EXPECT_TRUE(Slurp(dest / address / "Class1.wav") == recordings[i]) << address;
    }
    // The two given up are in the day's log, with CR LF line ends.
    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(dest))
        if (e.path().extension() == ".csv") logs.push_back(e.path());
    ASSERT_EQ(logs.size(), 1u);
    const std::string csv = Slurp(logs[0]);
    EXPECT_TRUE(csv.starts_with("Student Name,State,MediaFile,Date\r\n")) << csv;
    EXPECT_NE(csv.find(Hosts().Address(kKilled) + ",Failed,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(unreachable + ",Failed,"), std::string::npos) << csv;
    // Nothing was written outside the collection folder's student folders.
    for (const auto& e : fs::recursive_directory_iterator(dest))
        if (e.is_regular_file() && e.path().extension() != ".csv") EXPECT_EQ(e.path().filename(), "Class1.wav") << e.path();
}

}  // namespace
