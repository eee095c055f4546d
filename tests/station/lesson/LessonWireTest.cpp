// What the class-room channel's senders put on the wire: every packet type
// and command with tag, sequence, destinations, magic, zero word, body size
// and copies; which guard lets a sender through in which state; and the
// student's lesson sockets opened by a successful login. The channels live in
// test host 0, the capture in host 1.
#include <gtest/gtest.h>

#include <optional>

#include "WireCapture.h"
#include "platform/base/Bytes.h"
#include "platform/base/Module.h"
#include "platform/win/Messages.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/SocketSupport.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"

using classroom::CommandWord;

namespace {

using classroom::RecordFormat;
using classroom::RosterEntry;

// The same classroom number goes to both channels' Init and to the capture, so the capture listens
// to the traffic these channels send.
constexpr int kClassroom = 7;

// Addresses in the tests go through the same parser, so they compare directly with OwnAddress,
// Targets and MonitoredStudent.
std::uint32_t Ip(const std::string& text) {
    std::uint32_t a = 0;
    ParseIPv4(text, a);
    return a;
}

// Two channels in host 0 (a teacher and a logged-in student), the capture
// in host 1.
class LessonWire : public testing::Test {
protected:
    // The program folder is pointed at a fresh temporary directory before either channel is
    // initialised.
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private network namespace (scripts/netns-run.sh)";
        hosts_.emplace(2);
        ASSERT_TRUE(hosts_->Ok());
        OverrideProgramFolder(folder_.Str());
        // The test thread stays in host 0: sockets the channels open later
        // (a student's lesson sockets at login) belong to it too.
        inHost0_.emplace(*hosts_, 0);
        teacher_.Init(Role::Teacher, 0, owner_.Hwnd(), kClassroom);
        student_.Init(Role::Student, 0, owner_.Hwnd(), kClassroom);
        {
            // Only the capture's construction runs inside host 1, because this Enter ends with the
            // block; afterwards the test thread is back under the host-0 Enter.
            NetHosts::Enter in(*hosts_, 1);
            capture_.emplace(kClassroom);
        }
        ASSERT_TRUE(capture_->Ok());
        // The teacher's own address must equal host 0's address, which confirms that its sockets
        // were opened in host 0.
        ASSERT_EQ(teacher_.OwnAddress(), Ip(hosts_->Address(0)));
    }
    // The channels close before the capture and before the test thread leaves host 0; clearing the
    // folder override keeps it from reaching other tests.
    void TearDown() override {
        teacher_.Close();
        student_.Close();
        capture_.reset();
        inHost0_.reset();
        OverrideProgramFolder("");
    }

    // Returns what the capture records from ctrl while action runs, one SentPacket per distinct
    // packet with its copy count.
    std::vector<SentPacket> Run(CLessonCtrl& ctrl, const std::function<void()>& action) {
        return capture_->Run(ctrl, action);
    }
    void LogIn(CLessonCtrl& student) {
        // OnLoginResult(1) opens the student's lesson sockets; running it through the capture
        // drains anything it sends, so later captures start clean.
        Run(student, [&] { student.OnLoginResult(1); });
    }
    // Sets the states; what the setting itself sends is drained.
    void SetStates(CLessonCtrl& ctrl, ClassState state, TeachMode mode) {
        // The class state is set before the teach mode because SetTeachMode only sends while the
        // station is in class, as SettingModeAndStateTellsTheStudents shows.
        Run(ctrl, [&] {
            ctrl.SetClassState(state);
            ctrl.SetTeachMode(mode);
        });
    }

    TempDir folder_;
    std::optional<NetHosts> hosts_;
    std::optional<NetHosts::Enter> inHost0_;
    // Every message to this owner window returns 0; its Hwnd is only the owner handle both
    // channels receive in Init.
    win::FunctionTarget owner_{[](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }};
    // Teacher and student both live in host 0 and share its address, so a student's OwnAddress
    // equals the teacher's.
    CLessonCtrl teacher_;
    CLessonCtrl student_;
    std::optional<WireCapture> capture_;
};

// Only length differs between callers; the rest of the format is one channel at 22050 samples per
// second under tag 1, named lesson.wav.
RecordFormat Format(std::int64_t length) {
    RecordFormat f;
    f.length = length;
    f.format.formatTag = 1;
    f.format.channels = 1;
    f.format.samplesPerSec = 22050;
    f.fileName = u"lesson.wav";
    return f;
}

// One row of the golden table: a sender called in a state where its guard
// passes, and the packets it must produce.
struct Expected {
    // Port is the UDP destination; 2071 and 2072 carry the login exchange, and 2069 and 2070 carry
    // the lesson.
    std::uint16_t port;
    // Type is the two-digit number printed into the packet's tag.
    int type;
    std::uint32_t magic;
    std::optional<std::uint32_t> command;  // the u32 after magic and 0
    std::size_t bodySize;                  // from the magic on
    // Copies is how often the same packet went out; it is one SentPacket, not several.
    int copies;
    // Targets is the address list in the packet header; an empty list means no student is named.
    std::vector<std::uint32_t> targets;
};

// The role picks teacher_ or student_ as the sender; packets lists the expected SentPackets in the
// order they are sent.
struct GoldenRow {
    const char* name;
    Role role;
    std::function<void(CLessonCtrl&)> send;
    std::vector<Expected> packets;
};

// The states are chosen so that every guard passes; the GuardMatrix test covers the refusals
// separately.
TEST_F(LessonWire, GoldenTableOfEveryPacket) {
    const std::uint32_t a = Ip("10.1.2.3");
    const std::uint32_t b = Ip("10.1.2.4");
    RosterEntry entry{u"PC-07", u"Alice", 0};
    RecordFormat master = Format(50'000'000), slave = Format(50'000'000);
    classroom::WavePlayStateBytes playState{};
    playState[0] = 3;
    StepRecord step;
    step.masterActive = 1;
    step.masterAction = 1000;
    // The byte values follow i % 251, so pieces at different offsets differ; 9300 bytes split into
    // 8192 and 1108, which the WaveData row expects as two packets.
    std::vector<std::uint8_t> envelope(9300);
    for (std::size_t i = 0; i < envelope.size(); ++i) envelope[i] = static_cast<std::uint8_t>(i % 251);
    // The login body has 12 bytes of magic, zero and command, 4 bytes of address and 1 flag byte,
    // then the computer name in UTF-16 with its terminator; for a five-character name, 12 + 4 + 1
    // + 12 = 29.
    const std::size_t loginSize = 12 + 4 + 1 + 2 * (teacher_.ComputerName().size() + 1);
    const float marks[] = {0.0f, 1500.5f, 3000.0f};
    const std::int32_t codes[] = {1001, 1004};
    // A 16-byte block with 1 at byte 0 and 2 at byte 8; the VolumeBlock body is 12 + 16 = 28.
    const std::uint8_t range[16] = {1, 0, 0, 0, 0, 0, 0, 0, 2};

    // Each body size is counted from the magic on; for example, PrepareFormats is 8 + 1104, two
    // formats of 552 bytes, and it carries no command word.
    const std::vector<GoldenRow> rows = {
        {"LoginInvite", Role::Teacher, [](CLessonCtrl& c) { c.SendLoginInvite(); },
         {{2072, 0, 123456, 100, 12, 3, {}}}},
        {"Login", Role::Student, [](CLessonCtrl& c) { c.Login(); },
         {{2071, 0, 123456, 101, loginSize, 2, {}}}},
        {"LoginReply", Role::Teacher, [&](CLessonCtrl& c) { c.SendLoginReply(a, 1, entry); },
         {{2072, 0, 123456, 102, 280, 5, {a}}}},
        {"Logout", Role::Student, [](CLessonCtrl& c) { c.SendLogout(); },
         {{2071, 0, 123456, 105, 16, 3, {}}}},
        {"MonitorSelect", Role::Teacher, [&](CLessonCtrl& c) { c.SendMonitorSelect(b); },
         {{2072, 0, 123456, 103, 16, 5, {}}}},
        {"LateJoin", Role::Teacher, [&](CLessonCtrl& c) { c.SendLateJoin(a, &master, &slave, playState, entry); },
         {{2072, 0, 123456, 104, 12 + 4484, 3, {a}}}},
        {"Chat", Role::Student, [](CLessonCtrl& c) { c.SendChat({c.OwnAddress(), u"Bob: hi\r\n"}); },
         {{2071, 10, 123465, 108, 12 + 6004, 2, {}}}},
        {"Notice", Role::Teacher, [](CLessonCtrl& c) { c.SendNotice({0, u"Notice"}); },
         {{2072, 10, 123465, 110, 12 + 6004, 2, {}}}},
        {"StudentCommand", Role::Teacher, [](CLessonCtrl& c) { c.SendStudentCommand(CommandWord::Pause); },
         {{2070, 1, 123459, 1002, 12, 3, {}}}},
        {"CommandTo", Role::Teacher,
         [&](CLessonCtrl& c) {
             // Both addresses end up in the header targets, in this order, and the packet goes out
             // 6 times instead of the 3 of a plain StudentCommand.
             const std::uint32_t list[] = {a, b};
             c.SendCommandTo(list, CommandWord::AnswerSheet);
         },
         {{2070, 1, 123459, 1005, 12, 6, {a, b}}}},
        {"CommandArg", Role::Teacher, [](CLessonCtrl& c) { c.SendCommandArg(CommandWord::WindowShape, 101); },
         {{2070, 1, 123459, 10008, 16, 6, {}}}},
        {"TeachMode", Role::Teacher, [](CLessonCtrl& c) { c.SendTeachMode(); },
         {{2070, 1, 123459, 502, 12, 3, {}}}},
        {"ClassState", Role::Teacher, [](CLessonCtrl& c) { c.SendClassState(); },
         {{2070, 1, 123459, 505, 12, 3, {}}}},
        {"Volume", Role::Teacher, [](CLessonCtrl& c) { c.SendVolume(521, 80); },
         {{2070, 2, 123466, 521, 16, 5, {}}}},
        {"VolumeBlock", Role::Teacher, [&](CLessonCtrl& c) { c.SendVolumeBlock(1003, range); },
         {{2070, 2, 123466, 1003, 28, 3, {}}}},
        {"PrepareFormats", Role::Teacher, [&](CLessonCtrl& c) { c.SendPrepareFormats(&master, &slave); },
         {{2070, 7, 123462, std::nullopt, 8 + 1104, 5, {}}}},
        {"StepRecord", Role::Teacher, [&](CLessonCtrl& c) { c.SendStepRecord(step); },
         {{2070, 6, 123460, std::nullopt, 8 + 3040, 5, {}}}},
        {"StepList", Role::Teacher, [&](CLessonCtrl& c) { c.SendStepList(codes); },
         {{2070, 9, 123464, 2, 8 + 204, 3, {}}}},
        {"MarkList", Role::Teacher, [&](CLessonCtrl& c) { c.SendMarkList(marks); },
         {{2070, 8, 123463, 3, 8 + 2052, 3, {}}}},
        {"MediaInfo", Role::Teacher, [&](CLessonCtrl& c) { c.SendMediaInfo(playState, 1); },
         {{2070, 4, 123457, std::nullopt, 8 + 1 + 72, 1, {}}}},
        {"WaveData", Role::Teacher, [&](CLessonCtrl& c) { c.SendWaveData(envelope, 0, 9300); },
         {{2070, 4, 123467, 0, 16 + 8192, 2, {}}, {2070, 4, 123467, 8192, 16 + 1108, 2, {}}}},
        {"TextItem", Role::Teacher, [](CLessonCtrl& c) { c.SendTextItem({}); },
         {{2070, 10, 123465, 100, 12 + 6032, 3, {}}}},
        {"ItemList", Role::Teacher, [&](CLessonCtrl& c) { c.SendItemList(104, marks); },
         {{2070, 10, 123465, 101, 12 + 4 + 2052, 3, {}}}},
        {"ExamBlock", Role::Teacher, [](CLessonCtrl& c) { c.SendExamBlock({}); },
         {{2070, 5, 123458, 0, 12 + 28, 5, {}}}},
        {"ExamAnswer", Role::Student, [](CLessonCtrl& c) { c.SendExamAnswer({}); },
         {{2069, 5, 123458, 1, 12 + 7304, 5, {}}}},
        {"ReclaimRequest", Role::Teacher, [](CLessonCtrl& c) { c.SendReclaimRequest({}); },
         {{2070, 1, 123459, 10009, 12 + 680, 2, {}}}},
        {"ReclaimInfo", Role::Student, [](CLessonCtrl& c) { c.SendReclaimInfo(c.OwnAddress(), {}); },
         {{2069, 1, 123459, 10010, 12 + 4 + 680, 2, {}}}},
        {"ReclaimCommand", Role::Teacher, [](CLessonCtrl& c) { c.SendReclaimCommand(102); },
         {{2070, 1, 123459, 10011, 16, 2, {}}}},
        {"Directories", Role::Teacher,
         [](CLessonCtrl& c) { c.SendDirectories({u"c:\\media", u"c:\\media", u"t", u"f", u"c"}); },
         {{2070, 1, 123459, 10012, 12 + 5 * 532, 2, {}}}},
        {"Cmd10019", Role::Teacher, [](CLessonCtrl& c) { c.SendCmd10019({0, u"English"}); },
         {{2070, 1, 123459, 10019, 12 + 524, 2, {}}}},
        {"ChangeLanguage", Role::Teacher, [](CLessonCtrl& c) { c.SendChangeLanguage(1); },
         {{2070, 1, 123459, 10020, 16, 2, {}}}},
        {"WfmName", Role::Teacher, [](CLessonCtrl& c) { c.SendWfmName(u"c:\\media\\lesson.avi"); },
         {{2070, 1, 123459, 10021, 12 + 532, 2, {}}}},
        {"WindowPos", Role::Teacher, [](CLessonCtrl& c) { c.SendWindowPos(-3, 40); },
         {{2070, 1, 123459, 10022, 20, 5, {}}}},
        {"OpenMedia", Role::Teacher, [](CLessonCtrl& c) { c.SendOpenMedia(u"c:\\media\\lesson.avi"); },
         {{2070, 1, 123459, 10023, 12 + 532, 5, {}}}},
        {"SoundOptions", Role::Teacher, [](CLessonCtrl& c) { c.SendSoundOptions({}); },
         {{2070, 1, 123459, 10025, 12 + 276, 5, {}}}},
        {"LoginState", Role::Teacher, [&](CLessonCtrl& c) { c.SendLoginState(a, entry); },
         {{2070, 1, 123459, 10026, 12 + 4 + 260, 5, {}}}},
    };

    // The student logs in first so that its lesson sockets exist; without them its lesson-port
    // rows would send nothing.
    LogIn(student_);
    SetStates(teacher_, ClassState::InClass, TeachMode::Material);
    SetStates(student_, ClassState::InClass, TeachMode::Material);
    for (const GoldenRow& row : rows) {
        SCOPED_TRACE(row.name);
        CLessonCtrl& ctrl = row.role == Role::Teacher ? teacher_ : student_;
        // Both sequences are read before the send: ports 2069 and 2070 number packets from the
        // lesson sender, and 2071 and 2072 from the login sender.
        std::uint64_t lessonSeq = ctrl.Socket(LessonSocket::LessonSender).Sequence();
        std::uint64_t loginSeq = ctrl.Socket(LessonSocket::LoginSender).Sequence();
        auto sent = Run(ctrl, [&] { row.send(ctrl); });
        // Sizes must match before indexing; a row with two pieces, like WaveData, expects two
        // SentPackets.
        ASSERT_EQ(sent.size(), row.packets.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const SentPacket& p = sent[i];
            const Expected& e = row.packets[i];
            EXPECT_EQ(p.port, e.port);
            EXPECT_EQ(p.copies, e.copies);
            // The tag: "~FT_Enn" and a 0 byte.
            std::string tag(p.bytes.begin(), p.bytes.begin() + 8);
            char expectedTag[9];
            // snprintf writes "~FT_E" and two digits, then a terminating 0, so 8 bytes compare
            // against the tag; type 7 gives "~FT_E07" followed by 0.
            std::snprintf(expectedTag, sizeof expectedTag, "~FT_E%02d", e.type);
            EXPECT_EQ(tag, std::string(expectedTag, 8));
            bool lesson = e.port == 2069 || e.port == 2070;
            // The post-increment makes the second piece of a row expect the next number on the
            // same socket.
            EXPECT_EQ(p.Sequence(), (lesson ? lessonSeq : loginSeq)++);
            EXPECT_EQ(p.Targets(), e.targets);
            EXPECT_EQ(p.SenderSlot(), 0u);
            EXPECT_EQ(p.BodyU32(0), e.magic);
            // Every body carries magic, then a zero u32, then the command word where the row has
            // one.
            EXPECT_EQ(p.BodyU32(4), 0u);
            if (e.command) {
                EXPECT_EQ(p.BodyU32(8), *e.command);
            }
            EXPECT_EQ(p.Body().size(), e.bodySize);
        }
    }
}

// Live mode is used here, unlike the golden table, so the late-join record's mode field can be
// checked against it.
TEST_F(LessonWire, BodiesCarryTheirContent) {
    LogIn(student_);
    SetStates(teacher_, ClassState::InClass, TeachMode::Live);
    SetStates(student_, ClassState::InClass, TeachMode::Live);

    // The login names the student by its address and computer name.
    auto sent = Run(student_, [&] { student_.Login(); });
    ASSERT_EQ(sent.size(), 1u);
    // Offsets are counted in the body: 12 bytes of magic, zero and command, the address at 12, the
    // flag at 16, then the name from 17 as a UTF-16 field of at most 256 units.
    auto body = sent[0].Body();
    EXPECT_EQ(LoadU32(body.data() + 12), student_.OwnAddress());
    EXPECT_EQ(body[16], 1);  // already logged in
    EXPECT_EQ(ReadU16Field(std::span(body).subspan(17), 256), student_.ComputerName());

    // The late-join record carries the teach mode and the current step.
    StepRecord step;
    step.masterActive = 1;
    step.masterAction = 1000;
    step.masterCast.SetFile(u"capture.avi");
    step.videoType[10] = 0x5A;
    // The step record is sent first so that the channel holds it as its current step, which the
    // late join then copies.
    Run(teacher_, [&] { teacher_.SendStepRecord(step); });
    RecordFormat master = Format(1), slave = Format(2);
    sent = Run(teacher_, [&] { teacher_.SendLateJoin(Ip("10.9.9.9"), &master, &slave, {}, {u"PC", u"Ann", 0}); });
    ASSERT_EQ(sent.size(), 1u);
    body = sent[0].Body();
    // After SetTeachMode(Live), the late-join body holds 101 at offset 16.
    EXPECT_EQ(LoadU32(body.data() + 16), 101u);
    // 12 + 8 + 1104 + 72 = 1196: two formats of 552 bytes each, as in the PrepareFormats size, and
    // a 72-byte play state, as in the MediaInfo size, precede the step.
    const std::size_t stepAt = 12 + 8 + 2 * 552 + 72;
    auto stepBytes = step.Bytes();
    EXPECT_TRUE(std::equal(stepBytes.begin(), stepBytes.end(), body.begin() + static_cast<std::ptrdiff_t>(stepAt)));

    // Lists are cut to their arrays: 600 marks go as 512, 60 codes as 50.
    std::vector<float> marks(600, 2.5f);
    sent = Run(teacher_, [&] { teacher_.SendMarkList(marks); });
    ASSERT_EQ(sent.size(), 1u);
    // The count sits at offset 8 and stops at the array capacity of 512 even though 600 marks were
    // passed.
    EXPECT_EQ(sent[0].BodyU32(8), 512u);
    std::vector<std::int32_t> codes(60, 1001);
    sent = Run(teacher_, [&] { teacher_.SendStepList(codes); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].BodyU32(8), 50u);

    // Envelope pieces carry the bytes at their offsets.
    std::vector<std::uint8_t> envelope(9000);
    for (std::size_t i = 0; i < envelope.size(); ++i) envelope[i] = static_cast<std::uint8_t>(i * 3);
    // The requested length of 100,000 runs past the data, so only the 8,900 bytes after offset 100
    // are sent.
    sent = Run(teacher_, [&] { teacher_.SendWaveData(envelope, 100, 100'000); });
    ASSERT_EQ(sent.size(), 1u);  // 8,900 bytes: one piece of 8,192 plus 708
    body = sent[0].Body();
    EXPECT_EQ(sent[0].BodyU32(8), 100u);
    // The piece's offset is at 8, its byte count at 12, and its data starts at 16.
    EXPECT_EQ(sent[0].BodyU32(12), 8900u);
    EXPECT_TRUE(std::equal(envelope.begin() + 100, envelope.end(), body.begin() + 16));
    EXPECT_TRUE(Run(teacher_, [&] { teacher_.SendWaveData(envelope, 8999, 10); }).empty());
    EXPECT_TRUE(Run(teacher_, [&] { teacher_.SendWaveData({}, 0, 10); }).empty());
}

// The guards of the senders, per role, class state and teach mode.
enum class Guard {
    None,             // always
    Teacher,          // only at a teacher station
    TeacherClass,     // teacher, in class
    TeacherClassMode, // teacher, in class, a teach mode chosen
    OutsideClassWord, // teacher; outside class only 505-507, 1001, 10001-10003
    NotAfterClass,    // any station, not after class
    ModeTeacherClass, // a teach mode; at a teacher also in class
    Student,          // only at a student station
};

// Models each guard from role, class state, teach mode and, for student commands, the command
// word; word defaults to 0 for rows that have none.
bool Passes(Guard g, Role role, ClassState state, TeachMode mode, std::uint32_t word = 0) {
    bool teacher = role == Role::Teacher;
    bool inClass = state == ClassState::InClass;
    bool hasMode = mode != TeachMode::None;
    switch (g) {
    case Guard::None: return true;
    case Guard::Teacher: return teacher;
    case Guard::TeacherClass: return teacher && inClass;
    case Guard::TeacherClassMode: return teacher && inClass && hasMode;
    case Guard::OutsideClassWord:
        // For example, 508 goes only in class, while 1001 also goes after class or while paused,
        // and only from a teacher.
        return teacher && (inClass || word == 505 || word == 506 || word == 507 || word == 1001 || word == 10001 ||
                           word == 10002 || word == 10003);
    case Guard::NotAfterClass: return state != ClassState::AfterClass;
    // A student needs only a teach mode; a teacher also needs to be in class. Paused with Live
    // therefore passes at a student but fails at a teacher.
    case Guard::ModeTeacherClass: return hasMode && (!teacher || inClass);
    case Guard::Student: return !teacher;
    }
    return false;
}

// Word is set only on StudentCommand rows so that the OutsideClassWord guard can be evaluated;
// copies is checked whenever the guard passes.
struct GuardRow {
    const char* name;
    Guard guard;
    int copies;
    std::function<void(CLessonCtrl&)> send;
    std::uint32_t word = 0;
};

// Each row is tried at both stations in each of the 18 combinations of class state and teach mode;
// a passing guard must yield exactly one SentPacket with the row's copy count, and a failing guard
// none.
TEST_F(LessonWire, GuardMatrix) {
    RosterEntry entry{u"PC", u"Ann", 0};
    RecordFormat format = Format(1);
    std::vector<std::uint8_t> envelope(100, 7);
    const float marks[] = {1.0f};
    const std::int32_t codes[] = {1001};
    const std::uint32_t one[] = {Ip("10.1.1.1")};
    const std::vector<GuardRow> rows = {
        {"LoginInvite", Guard::None, 3, [](CLessonCtrl& c) { c.SendLoginInvite(); }},
        {"Login", Guard::None, 2, [](CLessonCtrl& c) { c.Login(); }},
        {"LoginReply", Guard::None, 5, [&](CLessonCtrl& c) { c.SendLoginReply(one[0], 1, entry); }},
        {"Logout", Guard::None, 3, [](CLessonCtrl& c) { c.SendLogout(); }},
        {"MonitorSelect", Guard::NotAfterClass, 5, [&](CLessonCtrl& c) { c.SendMonitorSelect(one[0]); }},
        {"LateJoin", Guard::TeacherClassMode, 3,
         [&](CLessonCtrl& c) { c.SendLateJoin(one[0], &format, &format, {}, entry); }},
        {"Chat", Guard::None, 2, [](CLessonCtrl& c) { c.SendChat({}); }},
        {"Notice", Guard::Teacher, 2, [](CLessonCtrl& c) { c.SendNotice({}); }},
        {"StudentCommand 508", Guard::OutsideClassWord, 3, [](CLessonCtrl& c) { c.SendStudentCommand(CommandWord::ModeRecord); }, 508},
        {"StudentCommand 1001", Guard::OutsideClassWord, 3, [](CLessonCtrl& c) { c.SendStudentCommand(CommandWord::CloseStation); }, 1001},
        {"StudentCommand 10003", Guard::OutsideClassWord, 3, [](CLessonCtrl& c) { c.SendStudentCommand(CommandWord::EnableFullScreen); },
         10003},
        {"StudentCommand 519", Guard::OutsideClassWord, 3, [](CLessonCtrl& c) { c.SendStudentCommand(CommandWord::ShowScore); }, 519},
        {"CommandTo", Guard::TeacherClass, 6, [&](CLessonCtrl& c) { c.SendCommandTo(one, CommandWord::AnswerSheet); }},
        {"CommandArg", Guard::Teacher, 6, [](CLessonCtrl& c) { c.SendCommandArg(CommandWord::WindowShape, 1); }},
        {"TeachMode", Guard::TeacherClass, 3, [](CLessonCtrl& c) { c.SendTeachMode(); }},
        {"ClassState", Guard::Teacher, 3, [](CLessonCtrl& c) { c.SendClassState(); }},
        {"Volume", Guard::TeacherClass, 5, [](CLessonCtrl& c) { c.SendVolume(522, 10); }},
        {"VolumeBlock", Guard::TeacherClass, 3, [&](CLessonCtrl& c) { c.SendVolumeBlock(1003, envelope); }},
        {"PrepareFormats", Guard::TeacherClassMode, 5, [&](CLessonCtrl& c) { c.SendPrepareFormats(&format, &format); }},
        {"StepRecord", Guard::TeacherClassMode, 5, [](CLessonCtrl& c) { c.SendStepRecord({}); }},
        {"StepList", Guard::TeacherClassMode, 3, [&](CLessonCtrl& c) { c.SendStepList(codes); }},
        {"MarkList", Guard::TeacherClassMode, 3, [&](CLessonCtrl& c) { c.SendMarkList(marks); }},
        {"MediaInfo", Guard::TeacherClassMode, 1, [](CLessonCtrl& c) { c.SendMediaInfo({}, 0); }},
        {"WaveData", Guard::TeacherClassMode, 2, [&](CLessonCtrl& c) { c.SendWaveData(envelope, 0, 50); }},
        {"TextItem", Guard::TeacherClassMode, 3, [](CLessonCtrl& c) { c.SendTextItem({}); }},
        {"ItemList", Guard::TeacherClassMode, 3, [&](CLessonCtrl& c) { c.SendItemList(102, marks); }},
        {"ExamBlock", Guard::TeacherClassMode, 5, [](CLessonCtrl& c) { c.SendExamBlock({}); }},
        {"ExamAnswer", Guard::ModeTeacherClass, 5, [](CLessonCtrl& c) { c.SendExamAnswer({}); }},
        {"ReclaimRequest", Guard::None, 2, [](CLessonCtrl& c) { c.SendReclaimRequest({}); }},
        {"ReclaimInfo", Guard::Student, 2, [](CLessonCtrl& c) { c.SendReclaimInfo(0, {}); }},
        {"ReclaimCommand", Guard::None, 2, [](CLessonCtrl& c) { c.SendReclaimCommand(101); }},
        {"Directories", Guard::Teacher, 2, [](CLessonCtrl& c) { c.SendDirectories({}); }},
        {"Cmd10019", Guard::Teacher, 2, [](CLessonCtrl& c) { c.SendCmd10019({}); }},
        {"ChangeLanguage", Guard::Teacher, 2, [](CLessonCtrl& c) { c.SendChangeLanguage(0); }},
        {"WfmName", Guard::Teacher, 2, [](CLessonCtrl& c) { c.SendWfmName(u"a.avi"); }},
        {"WindowPos", Guard::Teacher, 5, [](CLessonCtrl& c) { c.SendWindowPos(1, 2); }},
        {"OpenMedia", Guard::Teacher, 5, [](CLessonCtrl& c) { c.SendOpenMedia(u"a.avi"); }},
        {"SoundOptions", Guard::Teacher, 5, [](CLessonCtrl& c) { c.SendSoundOptions({}); }},
        {"LoginState", Guard::Teacher, 5, [&](CLessonCtrl& c) { c.SendLoginState(one[0], entry); }},
    };

    // Logging the student in first means a refusal at the student comes from the guard alone, not
    // from missing lesson sockets.
    LogIn(student_);
    for (Role role : {Role::Teacher, Role::Student}) {
        CLessonCtrl& ctrl = role == Role::Teacher ? teacher_ : student_;
        for (ClassState state : {ClassState::AfterClass, ClassState::InClass, ClassState::Paused}) {
            for (TeachMode mode : {TeachMode::None, TeachMode::Live, TeachMode::Material}) {
                // Whatever the state change itself sends is drained here, so the next capture
                // holds only the row's packet.
                SetStates(ctrl, state, mode);
                for (const GuardRow& row : rows) {
                    SCOPED_TRACE(testing::Message() << row.name << " role " << static_cast<int>(role) << " class "
                                                    << static_cast<int>(state) << " mode " << static_cast<int>(mode));
                    auto sent = Run(ctrl, [&] { row.send(ctrl); });
                    if (Passes(row.guard, role, state, mode, row.word)) {
                        ASSERT_EQ(sent.size(), 1u);
                        EXPECT_EQ(sent[0].copies, row.copies);
                    } else {
                        EXPECT_TRUE(sent.empty());
                    }
                }
            }
        }
    }
}

// Each call would pass its guard in this state, so the empty capture comes from the empty name or
// the null format pointer.
TEST_F(LessonWire, EmptyNamesAndMissingBlocksSendNothing) {
    SetStates(teacher_, ClassState::InClass, TeachMode::Material);
    RecordFormat format;
    EXPECT_TRUE(Run(teacher_, [&] { teacher_.SendWfmName(u""); }).empty());
    EXPECT_TRUE(Run(teacher_, [&] { teacher_.SendOpenMedia(u""); }).empty());
    EXPECT_TRUE(Run(teacher_, [&] { teacher_.SendPrepareFormats(&format, nullptr); }).empty());
    EXPECT_TRUE(Run(teacher_, [&] { teacher_.SendLateJoin(1, nullptr, &format, {}, {}); }).empty());
}

// A refused MonitorSelect after class also leaves the stored selection alone; the student chosen
// in class stays monitored.
TEST_F(LessonWire, MonitorSelectAfterClassKeepsTheMonitoredStudent) {
    SetStates(teacher_, ClassState::InClass, TeachMode::Live);
    Run(teacher_, [&] { teacher_.SendMonitorSelect(Ip("10.0.0.5")); });
    EXPECT_EQ(teacher_.MonitoredStudent(), Ip("10.0.0.5"));
    SetStates(teacher_, ClassState::AfterClass, TeachMode::Live);
    EXPECT_TRUE(Run(teacher_, [&] { teacher_.SendMonitorSelect(Ip("10.0.0.6")); }).empty());
    EXPECT_EQ(teacher_.MonitoredStudent(), Ip("10.0.0.5"));
}

// SetClassState sends nothing here: 501 comes from SetTeachMode(Live) while in class, and 507 from
// SendClassState while paused.
TEST_F(LessonWire, SettingModeAndStateTellsTheStudents) {
    auto sent = Run(teacher_, [&] {
        teacher_.SetClassState(ClassState::InClass);
        teacher_.SetTeachMode(TeachMode::Live);
        teacher_.SetClassState(ClassState::Paused);
        teacher_.SendClassState();
        teacher_.SetTeachMode(TeachMode::Material);  // outside class: not sent
    });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].BodyU32(8), 501u);
    EXPECT_EQ(sent[1].BodyU32(8), 507u);
    // A student station never sends its states.
    EXPECT_TRUE(Run(student_, [&] {
                    student_.SetClassState(ClassState::InClass);
                    student_.SetTeachMode(TeachMode::Live);
                    student_.SendClassState();
                }).empty());
}

// The student's mode is set so that SendExamAnswer passes its guard, leaving the login state as
// the only thing that decides whether it sends.
TEST_F(LessonWire, StudentLessonSocketsFollowTheLoginResult) {
    SetStates(student_, ClassState::InClass, TeachMode::Live);
    auto answer = [&] { student_.SendExamAnswer({}); };
    EXPECT_FALSE(student_.IsLoggedIn());
    EXPECT_TRUE(Run(student_, answer).empty());  // no lesson sockets before a login
    EXPECT_FALSE(student_.Socket(LessonSocket::LessonReceiver).IsReceiverOpen());

    student_.OnLoginResult(1);
    EXPECT_TRUE(student_.IsLoggedIn());
    EXPECT_TRUE(student_.Socket(LessonSocket::LessonReceiver).IsReceiverOpen());
    // After login, the lesson receiver holds copy buffers for types 1, 6, 7, 8, 9 and 10.
    for (int type : {1, 6, 7, 8, 9, 10}) EXPECT_TRUE(student_.Socket(LessonSocket::LessonReceiver).HasCopyBuffer(type));
    auto sent = Run(student_, answer);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, 2069);
    // A freshly opened lesson socket numbers its first packet 1.
    EXPECT_EQ(sent[0].Sequence(), 1u);

    student_.OnLoginResult(1);  // already logged in: nothing changes
    sent = Run(student_, answer);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Sequence(), 2u);

    student_.OnLoginResult(0);  // refused: the lesson sockets close
    EXPECT_FALSE(student_.IsLoggedIn());
    EXPECT_TRUE(Run(student_, answer).empty());
    EXPECT_FALSE(student_.Socket(LessonSocket::LessonReceiver).IsReceiverOpen());

    student_.OnLoginResult(1);  // a new login opens them again, sequence from 1
    sent = Run(student_, answer);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Sequence(), 1u);
}

TEST_F(LessonWire, MonitorSelectSelectsOnlyTheNamedStudent) {
    // Only the student's own address selects it; another address such as 8080, or 0, clears the
    // selection.
    student_.OnMonitorSelect(student_.OwnAddress());
    EXPECT_TRUE(student_.IsSelected());
    student_.OnMonitorSelect(8080);
    EXPECT_FALSE(student_.IsSelected());
    student_.OnMonitorSelect(0);
    EXPECT_FALSE(student_.IsSelected());
}

}  // namespace
