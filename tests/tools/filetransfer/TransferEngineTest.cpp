// The transfer engines in one process, each side's sockets in its own test
// host: a distribution through loss and a collection with a class name,
// stop in the middle of each (the threaded paths for ThreadSanitizer).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "platform/net/OwnAddress.h"
#include "station/protocol/SocketSupport.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"
#include "tools/filetransfer/CollectionStudent.h"
#include "tools/filetransfer/CollectionTeacher.h"
#include "tools/filetransfer/DistributionReceiver.h"
#include "tools/filetransfer/DistributionSender.h"
#include "support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A seeded generator gives reproducible contents, so the received copies can be compared with the
// written file.
std::string Bytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(random());
    return s;
}

// The result of ParseIPv4 is ignored, and the address is kept as the number the sender's student
// list expects.
std::uint32_t Classroom(const std::string& dotted) {
    std::uint32_t a = 0;
    ParseIPv4(dotted, a);
    return a;
}

// Three hosts are used: host 0 acts as the teacher, and hosts 1 and 2 as the students. Without the
// private network namespace, the test is skipped.
class TransferEngines : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
        hosts_.emplace(3);
        ASSERT_TRUE(hosts_->Ok());
    }
    std::optional<NetHosts> hosts_;
    TempDir scratch_;
    ft::TransferObserver quiet_;
};

TEST_F(TransferEngines, DistributionThroughLossAndAStopInTheMiddle) {
    // On each student host, a filter drops about one in five UDP datagrams to port 2074 (random
    // number mod 100 below 20), so the sender must send again what is missing.
    for (int i = 1; i <= 2; ++i)
        ASSERT_EQ(hosts_->Exec(i, "nft add table inet lx && nft 'add chain inet lx in { type filter hook input priority 0; }' "
                                  "&& nft add rule inet lx in udp dport 2074 numgen random mod 100 '<' 20 drop"),
                  0);
    std::vector<std::unique_ptr<ft::DistributionReceiver>> students;
    for (int i = 1; i <= 2; ++i) {
        // Entering the host makes the receiver's sockets live in that host's namespace. Open(4)
        // uses the same classroom number as the sender's options.
        NetHosts::Enter in(*hosts_, i);
        students.push_back(std::make_unique<ft::DistributionReceiver>(scratch_.Path() / ("s" + std::to_string(i)), quiet_));
        ASSERT_TRUE(students.back()->Open(4));
    }
    const std::string bytes = Bytes(300000, 9);
    WriteFile(scratch_.File("a.bin"), bytes);
    ft::DistributionSender::Options options;
    options.classroom = 4;
    options.packetInterval = 1ms;
    ft::DistributionSender sender(options, {{Classroom(hosts_->Address(1)), u"A"}, {Classroom(hosts_->Address(2)), u"B"}},
                                  quiet_);
    {
        NetHosts::Enter in(*hosts_, 0);
        ASSERT_TRUE(sender.Start({scratch_.Path() / "a.bin"}, u"/x"));
    }
    ASSERT_TRUE(sender.WaitEnded(120s));
    // A result of 1 is what a finished, successful job reports, and each student must then hold an
    // identical copy.
    EXPECT_EQ(sender.Result(), 1);
    sender.Stop();
    for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(sender.Succeeded(i - 1));
        EXPECT_EQ(ReadFile((scratch_.Path() / ("s" + std::to_string(i)) / "a.bin").string()), bytes);
    }

    // A second job stopped while its data is under way.
    WriteFile(scratch_.File("b.bin"), Bytes(2 << 20, 10));
    // Two MiB at one packet every 10 ms takes long enough that the stop arrives while data is
    // still being sent.
    options.packetInterval = 10ms;
    ft::DistributionSender second(options, {{Classroom(hosts_->Address(1)), u"A"}}, quiet_);
    {
        NetHosts::Enter in(*hosts_, 0);
        ASSERT_TRUE(second.Start({scratch_.Path() / "b.bin"}, u"/x"));
    }
    const fs::path half = scratch_.Path() / "s1" / "b.bin";
    // Waits until the first student has at least five packets, so the file exists on disk before
    // the stop.
    testwait::WaitUntil([&] { return students[0]->Bitmap().CountSet() >= 5; });
    second.Stop();
    // After a stop, the job must not report a finished success.
    EXPECT_FALSE(second.WaitEnded(0ms) && second.Result() == 1);
    testwait::WaitUntil([&] { return !fs::exists(half); });
    EXPECT_FALSE(fs::exists(half)) << "cancelled files are deleted";
}

TEST_F(TransferEngines, CollectionWithAClassNameAndAStopWhileWaiting) {
    const std::string rec = Bytes(200000, 11);
    WriteFile(scratch_.File("home/rec.mp3"), rec);
    ft::CollectionStudent::Options so;
    so.teacher = net::ParseAddress(hosts_->Address(0)).value();
    ft::CollectionStudent student(so, quiet_);
    {
        NetHosts::Enter in(*hosts_, 1);
        ASSERT_TRUE(student.Start());
    }
    const fs::path dest = scratch_.Path() / "collected";
    ft::CollectionTeacher teacher({}, {{Classroom(hosts_->Address(1)), u"Tom"}}, {FromUtf8(scratch_.File("home/rec.mp3"))},
                                  dest, u"Class1", quiet_);
    {
        NetHosts::Enter in(*hosts_, 0);
        ASSERT_TRUE(teacher.Start());
    }
    ASSERT_TRUE(teacher.WaitEnded(60s));
    EXPECT_TRUE(teacher.Complete());
    // The collected file is stored in a folder named after the student and takes the class name,
    // keeping the source's extension.
    EXPECT_EQ(ReadFile((dest / "Tom" / "Class1.mp3").string()), rec);
    ASSERT_TRUE(student.WaitServed(30s));
    student.Stop();
    teacher.Stop();  // frees the teacher's port

    // A student that never answers: the teacher waits in connect or accept
    // and a stop ends it at once.
    ft::CollectionTeacher waiting({}, {{Classroom(hosts_->Address(2)), u"Ann"}}, {u"/nothing"}, dest, u"", quiet_);
    {
        NetHosts::Enter in(*hosts_, 0);
        ASSERT_TRUE(waiting.Start());
    }
    // The pause gives the teacher time to block in its wait before Stop is called.
    std::this_thread::sleep_for(100ms);
    waiting.Stop();
    EXPECT_FALSE(waiting.Complete());
}

}  // namespace
