// A teacher and two students as separate hosts: the login exchange on the
// 236.2.6 channel, the students' 236.2.5 sockets opened by the teacher's
// reply, one delivery for the copies of a packet, and addressed packets that
// reach only their student.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/NetHosts.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 10s;

// Lines of a host that contain every needle.
std::vector<std::string> Matching(const HostProcess& host, std::initializer_list<std::string> needles) {
    std::vector<std::string> out;
    for (const auto& line : host.Lines()) {
        if (std::all_of(needles.begin(), needles.end(),
                        [&](const std::string& n) { return line.find(n) != std::string::npos; }))
            out.push_back(line);
    }
    return out;
}

// The value of " key=value" in a line (up to the next blank).
std::string Field(const std::string& line, const std::string& key) {
    std::string prefix = " " + key + "=";
    auto at = line.find(prefix);
    if (at == std::string::npos) return {};
    at += prefix.size();
    return line.substr(at, line.find(' ', at) - at);
}

// True when a line with needle was read already or arrives in time.
bool Seen(HostProcess& host, const std::string& needle) {
    if (!Matching(host, {needle}).empty()) return true;
    return host.WaitForLine(needle, kWait);
}

class LessonHosts : public testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private network namespace (scripts/netns-run.sh)";
        hosts_.emplace(3);
        ASSERT_TRUE(hosts_->Ok());
        const char* roles[] = {"teacher", "student", "student"};
        for (int i = 0; i < 3; ++i) {
            folders_.emplace_back(std::make_unique<TempDir>());
            auto host = hosts_->Spawn(i, {LX_HARNESS_PATH, "--role", roles[i], "--classroom", "9", "--folder",
                                          folders_.back()->Str()});
            ASSERT_TRUE(host);
            std::string ready;
            ASSERT_TRUE(host->WaitForLine("ready", kWait, &ready)) << "host " << i;
            EXPECT_EQ(Field(ready, "address"), hosts_->Address(i));
            hosts[i] = std::move(host);
        }
    }
    void TearDown() override {
        for (auto& host : hosts) {
            if (host) {
                host->WriteLine("quit");
            }
        }
        for (auto& host : hosts) {
            if (host) {
                EXPECT_EQ(host->Wait(5s), 0);
            }
        }
    }

    // Sends a command and waits until the host has run it.
    void Do(int i, const std::string& command) {
        ASSERT_TRUE(hosts[i]->WriteLine(command));
        std::string verb = command.substr(0, command.find(' '));
        ASSERT_TRUE(hosts[i]->WaitForLine("done " + verb, kWait)) << command;
    }

    std::optional<NetHosts> hosts_;
    std::vector<std::unique_ptr<TempDir>> folders_;
    std::unique_ptr<HostProcess> hosts[3];
};

TEST_F(LessonHosts, LoginOpensTheLessonChannelAndAddressesReachOnlyTheirStudent) {
    const std::string s1 = hosts_->Address(1), s2 = hosts_->Address(2);
    HostProcess& teacher = *hosts[0];

    // In class before anyone logged in: the students do not hear 236.2.5 yet.
    Do(0, "class 101");
    for (int i : {1, 2}) {
        Do(i, "status");
        EXPECT_EQ(Matching(*hosts[i], {"status", "lesson=closed"}).size(), 1u);
    }

    // The invitation reaches both students once (three copies), and both log in.
    Do(0, "invite");
    for (int i : {1, 2}) ASSERT_TRUE(hosts[i]->WaitForLine("sent login", kWait)) << "student " << i << ": " << testing::PrintToString(hosts[i]->Lines());
    ASSERT_TRUE(Seen(teacher, "cmd=101 address=" + s1));
    ASSERT_TRUE(Seen(teacher, "cmd=101 address=" + s2));
    for (int i : {1, 2}) {
        auto invites = Matching(*hosts[i], {"recv type=0", "cmd=100"});
        ASSERT_EQ(invites.size(), 1u) << "student " << i;
        EXPECT_EQ(Field(invites[0], "from"), hosts_->Address(0));
        EXPECT_EQ(Field(invites[0], "seq"), "1");
    }
    auto login = Matching(teacher, {"cmd=101 address=" + s1});
    EXPECT_EQ(Field(login[0], "from"), s1);
    EXPECT_EQ(Field(login[0], "loggedin"), "0");

    // The teacher's replies carry the roster entries; each reaches only its student.
    Do(0, "reply " + s1 + " 1 Alice");
    Do(0, "reply " + s2 + " 1 Bob");
    std::string line;
    ASSERT_TRUE(hosts[1]->WaitForLine("login status", kWait, &line));
    EXPECT_EQ(Field(line, "loggedin"), "1");
    EXPECT_EQ(Field(line, "lesson"), "open");
    EXPECT_EQ(Field(line, "display"), "Alice");
    ASSERT_TRUE(hosts[2]->WaitForLine("login status", kWait, &line));
    EXPECT_EQ(Field(line, "display"), "Bob");
    for (int i : {1, 2}) {
        auto replies = Matching(*hosts[i], {"recv type=0", "cmd=102"});
        ASSERT_EQ(replies.size(), 1u) << "student " << i;
        EXPECT_EQ(Field(replies[0], "target"), hosts_->Address(i));
    }
    EXPECT_TRUE(Matching(*hosts[1], {"recv type=1"}).empty());  // nothing on 236.2.5 before the login

    // A command word to everyone: one delivery of its three copies at each student.
    Do(0, "cmd 1002");
    for (int i : {1, 2}) {
        ASSERT_TRUE(hosts[i]->WaitForLine("cmd=1002", kWait)) << "student " << i;
        EXPECT_EQ(Matching(*hosts[i], {"recv type=1", "cmd=1002"}).size(), 1u);
    }

    // Addressed to the first student only; the broadcast after it shows
    // that the second student heard everything sent before.
    Do(0, "cmdto 1005 " + s1);
    Do(0, "cmd 10002");
    for (int i : {1, 2}) ASSERT_TRUE(hosts[i]->WaitForLine("cmd=10002", kWait)) << "student " << i;
    EXPECT_EQ(Matching(*hosts[1], {"recv type=1", "cmd=1005"}).size(), 1u);
    EXPECT_TRUE(Matching(*hosts[2], {"cmd=1005"}).empty());

    // Monitoring selects the named student only.
    Do(0, "monitor " + s2);
    ASSERT_TRUE(hosts[2]->WaitForLine("monitor status", kWait, &line));
    EXPECT_EQ(Field(line, "selected"), "1");
    ASSERT_TRUE(hosts[1]->WaitForLine("monitor status", kWait, &line));
    EXPECT_EQ(Field(line, "selected"), "0");

    // A student's chat reaches the teacher on 236.2.6:2071.
    Do(2, "chat Bob: hello");
    ASSERT_TRUE(teacher.WaitForLine("text=Bob: hello", kWait, &line));
    EXPECT_EQ(Field(line, "from"), s2);

    // A refusal closes that student's lesson channel again.
    Do(0, "reply " + s1 + " 0 Alice");
    ASSERT_TRUE(hosts[1]->WaitForLine("login status", kWait, &line));
    EXPECT_EQ(Field(line, "lesson"), "closed");
    Do(0, "cmd 10003");
    ASSERT_TRUE(hosts[2]->WaitForLine("cmd=10003", kWait));
    Do(1, "status");
    EXPECT_TRUE(Matching(*hosts[1], {"cmd=10003"}).empty());
}

}  // namespace
