// Envelopes and bodies of every class-room packet: type, destinations,
// magic, zero word, command, body size and copies; the header image; and
// each body read back by its reader.
#include <gtest/gtest.h>

#include <numeric>

#include "ProtocolTestSupport.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/ExamPackets.h"
#include "station/protocol/ItemPackets.h"
#include "station/protocol/MediaPackets.h"

using namespace classroom;
using prototest::FirstDifference;
using prototest::Golden;

namespace {

// Addresses are held as 32-bit values whose little-endian bytes give the dotted address in order.
// Golden's U32 and the datagram encoder therefore write them in network order, as
// HeaderImageOfAnAddressedPacket spells out byte by byte.
constexpr std::uint32_t kStudent = 0x0B01A8C0;  // 192.168.1.11
constexpr std::uint32_t kOther = 0x0C01A8C0;    // 192.168.1.12

// A roster entry shared by the login reply, late join and login state cases. Its 260-byte record
// is why the login reply body is 12 + 8 + 260 and the login state body is 16 + 260.
RosterEntry Entry() { return {u"PC-11", u"Anka", 0}; }

// Only the kind and format code are set; every other field keeps its default. The read-back test
// compares whole blocks with ==, so those defaults must survive the round trip too.
CollectionBlock Request(std::uint32_t kind, std::uint32_t format) {
    CollectionBlock b;
    b.requestKind = kind;
    b.formatCode = format;
    return b;
}

// A 552-byte RecordFormat whose length alone varies. FormatsPacket carries two of them, which
// gives its body of 8 + 2 x 552 = 8 + 1104.
RecordFormat Format(std::int64_t length) {
    RecordFormat f;
    f.length = length;
    f.format = {1, 1, 22050, 44100, 2, 16, 0};
    f.fileName = u"TeacherTrack.wav";
    return f;
}

// Every part gets a distinct value, so ReadLateJoin's whole-record equality fails on any swapped,
// shifted or dropped field. The playState bytes count up from 1, and the step bytes step by 7 and
// are truncated to 8 bits by the cast. The slave file name is cleared, so an empty text field is
// covered next to a filled one.
LateJoin SampleLateJoin() {
    LateJoin j;
    j.address = kStudent;
    j.teachMode = 102;
    j.master = Format(600'000'000);
    j.slave = Format(600'000'000);
    j.slave.fileName.clear();
    for (std::size_t i = 0; i < j.playState.size(); ++i) j.playState[i] = static_cast<std::uint8_t>(i + 1);
    for (std::size_t i = 0; i < j.step.size(); ++i) j.step[i] = static_cast<std::uint8_t>(i * 7);
    j.entry = Entry();
    return j;
}

// One row of what a builder must produce. command is nullopt for bodies that only have the 8-byte
// head of magic and zero word, with no command word at offset 8. bodySize counts the whole body,
// head included, and targets is empty when the packet names no destinations.
struct EnvelopeCase {
    const char* name;
    OutPacket packet;
    int type;
    std::uint32_t magic;
    std::optional<std::uint32_t> command;
    std::size_t bodySize;
    int copies;
    std::vector<std::uint32_t> targets;
};

std::vector<EnvelopeCase> Envelopes() {
    // The mark list holds a zero, a fractional value and a large value. The volume block is 16
    // bytes of 1, which gives its body of 12 + 16 = 28.
    const std::vector<float> marks = {0.f, 1500.25f, 9000.f};
    const std::vector<std::int32_t> codes = {3, 4, 7};
    const std::vector<std::uint8_t> piece(100, 0x5A);
    const std::vector<std::uint8_t> volumeBlock(16, 1);
    // Two destinations, so CommandToPacket must keep both of them, in this order, in its targets.
    const std::uint32_t two[] = {kStudent, kOther};
    // Value-initialised, so the step record and play state bodies carry all-zero payloads.
    StepRecordBytes step{};
    WavePlayStateBytes state{};
    // Each size is written as head plus payload. For example, login is 12 + 5 fixed bytes + "PC-7"
    // in UTF-16 with its terminator, 2 x (4 + 1) = 10 bytes. Directories are 5 records of 532
    // bytes. The mark list's 2052 is a 4-byte count plus 512 floats, and the step list's 204 is a
    // count plus 50 ints. Media info is one byte plus a 72-byte play state.
    return {
        {"invite", LoginInvitePacket(), 0, kMagicControl, 100, 12, 3, {}},
        {"login", LoginPacket({kStudent, 0, u"PC-7"}), 0, kMagicControl, 101, 12 + 5 + 10, 2, {}},
        {"login reply", LoginReplyPacket({kStudent, 1, Entry()}), 0, kMagicControl, 102, 12 + 8 + 260, 5, {kStudent}},
        {"monitor select", MonitorSelectPacket(kMonitorNobody), 0, kMagicControl, 103, 16, 5, {}},
        {"late join", LateJoinPacket(SampleLateJoin()), 0, kMagicControl, 104, 12 + 4484, 3, {kStudent}},
        {"logout", LogoutPacket(kStudent), 0, kMagicControl, 105, 16, 3, {}},
        {"student command", StudentCommandPacket(CommandWord::ModeRecord), 1, kMagicCommand, 508, 12, 3, {}},
        {"command to", CommandToPacket(two, CommandWord::AnswerSheet), 1, kMagicCommand, 1005, 12, 6, {kStudent, kOther}},
        {"command arg", CommandArgPacket(CommandWord::WindowShape, 101), 1, kMagicCommand, 10008, 16, 6, {}},
        {"reclaim request", ReclaimRequestPacket(Request(51, 12)), 1, kMagicCommand, 10009, 12 + 680, 2, {}},
        {"reclaim info", ReclaimInfoPacket(kStudent, {}), 1, kMagicCommand, 10010, 16 + 680, 2, {}},
        {"reclaim command", ReclaimCommandPacket(101), 1, kMagicCommand, 10011, 16, 2, {}},
        {"directories", DirectoriesPacket({u"a", u"b", u"c", u"d", u"e"}), 1, kMagicCommand, 10012, 12 + 5 * 532, 2, {}},
        {"language", LanguagePacket({0, u"English"}), 1, kMagicCommand, 10019, 12 + 524, 2, {}},
        {"change language", ChangeLanguagePacket(1), 1, kMagicCommand, 10020, 16, 2, {}},
        {"wfm name", WfmNamePacket(u"x.wav"), 1, kMagicCommand, 10021, 12 + 532, 2, {}},
        {"window pos", WindowPosPacket(10, 20), 1, kMagicCommand, 10022, 20, 5, {}},
        {"open media", OpenMediaPacket(u"x.avi"), 1, kMagicCommand, 10023, 12 + 532, 5, {}},
        {"sound options", SoundOptionsPacket({}), 1, kMagicCommand, 10025, 12 + 276, 5, {}},
        {"login state", LoginStatePacket(kStudent, Entry()), 1, kMagicCommand, 10026, 16 + 260, 5, {}},
        {"volume", VolumePacket(kCodeVolumeMaster, 80), 2, kMagicVolume, 521, 16, 5, {}},
        {"volume block", VolumeBlockPacket(kCodeVolumeSlave, volumeBlock), 2, kMagicVolume, 522, 28, 3, {}},
        {"play range", PlayRangePacket(10'000, 20'000), 2, kMagicVolume, 1003, 28, 3, {}},
        {"media info", MediaInfoPacket(1, state), 4, kMagicPlayState, std::nullopt, 8 + 1 + 72, 1, {}},
        {"wave piece", WavePiecePacket(4096, piece), 4, kMagicWaveData, std::nullopt, 16 + 100, 2, {}},
        {"exam state", ExamStatePacket({}), 5, kMagicExam, 0, 12 + 28, 5, {}},
        {"answer sheet", ExamAnswerPacket({}), 5, kMagicExam, 1, 12 + 7304, 5, {}},
        {"step record", StepRecordPacket(step), 6, kMagicStep, std::nullopt, 8 + 3040, 5, {}},
        {"formats", FormatsPacket(Format(1), Format(2)), 7, kMagicFormats, std::nullopt, 8 + 1104, 5, {}},
        {"mark list", MarkListPacket(marks), 8, kMagicMarks, std::nullopt, 8 + 2052, 3, {}},
        {"step list", StepListPacket(codes), 9, kMagicSteps, std::nullopt, 8 + 204, 3, {}},
        {"text item", TextItemPacket({}), 10, kMagicItems, 100, 12 + 6032, 3, {}},
        {"item list", ItemListPacket(kItemSyncText, marks), 10, kMagicItems, 101, 12 + 2056, 3, {}},
        {"chat", ChatPacket({kStudent, u"Anka: hi\r\n"}), 10, kMagicItems, 108, 12 + 6004, 2, {}},
        {"notice", NoticePacket({0, u"1.2"}), 10, kMagicItems, 110, 12 + 6004, 2, {}},
    };
}

}  // namespace

// Checks each row's envelope, then encodes it with sequence 77. The header is compared with an
// image built by Golden rather than by the encoder, and the header is then parsed back.
TEST(PacketBody, EveryPacketsEnvelope) {
    for (const auto& c : Envelopes()) {
        SCOPED_TRACE(c.name);
        const OutPacket& p = c.packet;
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.copies, c.copies);
        EXPECT_EQ(p.targets, c.targets);
        // This is asserted before the loads at offsets 0, 4 and 8, so they stay inside the body.
        // Because ASSERT returns from the test body, a size mismatch also ends the remaining rows.
        ASSERT_EQ(p.body.size(), c.bodySize);
        EXPECT_EQ(LoadU32(p.body.data()), c.magic);
        EXPECT_EQ(LoadU32(p.body.data() + 4), 0u);
        if (c.command) {
            EXPECT_EQ(LoadU32(p.body.data() + 8), *c.command);
        }
        // Every built body must be at least the size the receiver requires for its type.
        EXPECT_GE(p.body.size(), MinimumBodySize(p.type));

        // The datagram: tag, sequence, destinations, zero sender slot, body.
        auto datagram = EncodeDatagram(p.type, 77, p.targets, p.body);
        std::size_t n = p.targets.size();
        // The header is 8 tag bytes, an 8-byte sequence, a 4-byte destination count, 4 bytes per
        // destination and a 4-byte sender slot: 24 + 4n bytes. The slot at 20 + 4n stays zero
        // because Golden zero-fills.
        Golden head(24 + 4 * n);
        // The type is written as two decimal digits at bytes 5 and 6, with byte 7 left zero. Type
        // 4 gives "~FT_E04" and type 10 gives "~FT_E10".
        head.Ascii(0, "~FT_E").U8(5, static_cast<std::uint8_t>('0' + c.type / 10))
            .U8(6, static_cast<std::uint8_t>('0' + c.type % 10)).U64(8, 77).U32(16, static_cast<std::uint32_t>(n));
        for (std::size_t i = 0; i < n; ++i) head.U32(20 + 4 * i, c.targets[i]);
        std::vector<std::uint8_t> start(datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(24 + 4 * n));
        EXPECT_EQ(start, head.Bytes()) << FirstDifference(start, head.Bytes());
        // The body follows the sender slot directly, unchanged.
        EXPECT_TRUE(std::equal(p.body.begin(), p.body.end(), datagram.begin() + static_cast<std::ptrdiff_t>(24 + 4 * n)));
        auto header = ParsePacketHeader(datagram);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->type, c.type);
        // For the two-target "command to" row this is 24 + 8 = 32.
        EXPECT_EQ(header->bodyOffset, 24 + 4 * n);
    }
}

// The sequence 0x0102030405060708 has no repeated bytes, so its reversed image proves
// little-endian order. Two targets put the body at 24 + 8 = 32.
TEST(PacketBody, HeaderImageOfAnAddressedPacket) {
    const std::uint32_t targets[] = {0x0100000A, 0x0200000A};  // 10.0.0.1, 10.0.0.2
    const std::uint8_t body[] = {0xAA, 0xBB};
    auto d = EncodeDatagram(11, 0x0102030405060708ull, targets, body);
    const std::vector<std::uint8_t> expected = {
        '~', 'F', 'T', '_', 'E', '1', '1', 0,             // tag
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,   // sequence
        2, 0, 0, 0,                                       // destination count
        10, 0, 0, 1, 10, 0, 0, 2,                         // destinations in network order
        0, 0, 0, 0,                                       // sender slot
        0xAA, 0xBB};                                      // body at 32
    EXPECT_EQ(d, expected);
}

// Each tag is "~FT_E", two type digits and a zero byte. For example, t = 3 gives "~FT_E03" and t =
// 12 gives "~FT_E12". TypeOfTag must invert PacketTag.
TEST(PacketBody, TagsOfAllThirteenTypes) {
    for (int t = 0; t < kPacketTypeCount; ++t) {
        auto tag = PacketTag(t);
        // One byte longer than the tag and zeroed, so the string ends even if tag[7] is not zero.
        char text[9] = {};
        std::memcpy(text, tag.data(), 8);
        EXPECT_EQ(std::string(text), (t < 10 ? "~FT_E0" : "~FT_E") + std::to_string(t));
        EXPECT_EQ(tag[7], 0);
        EXPECT_EQ(TypeOfTag(tag), t);
    }
}

// Each body is split by ParseCommandBody against the control magic and then read by its own
// reader. The result must equal the value it was built from.
TEST(PacketBody, ControlBodiesReadBack) {
    const auto loginBody = LoginPacket({kStudent, 1, u"LAB-04"}).body;
    auto login = ParseCommandBody(loginBody, kMagicControl);
    ASSERT_TRUE(login);
    EXPECT_EQ(ReadLoginRequest(login->args), (LoginRequest{kStudent, 1, u"LAB-04"}));
    // The name is written with its terminator: 2 x (length + 1) bytes.
    EXPECT_EQ(login->args.size(), 5u + 2 * 7);

    const auto replyBody = LoginReplyPacket({kStudent, 1, Entry()}).body;
    auto reply = ParseCommandBody(replyBody, kMagicControl);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReadLoginReply(reply->args), (LoginReply{kStudent, 1, Entry()}));

    // Equality here covers every late-join field, including the cleared slave file name and both
    // byte arrays.
    const auto joinBody = LateJoinPacket(SampleLateJoin()).body;
    auto join = ParseCommandBody(joinBody, kMagicControl);
    ASSERT_TRUE(join);
    EXPECT_EQ(ReadLateJoin(join->args), SampleLateJoin());

    // The monitor selection carries one address as its only argument.
    const auto monitorBody = MonitorSelectPacket(kStudent).body;
    auto monitor = ParseCommandBody(monitorBody, kMagicControl);
    EXPECT_EQ(ReadAddressArg(monitor->args), kStudent);
}

TEST(PacketBody, CommandBodiesReadBack) {
    // Gives the arguments after the 12-byte head of magic, zero word and command word, which is
    // what each reader takes.
    auto args = [](const OutPacket& p) { return ParseCommandBody(p.body, kMagicCommand)->args; };
    // A reclaim info body is the 4-byte address in front of this 680-byte block: 16 + 680 with the
    // head.
    CollectionBlock answer{0, 13, 1, u"/x/StudentTrack.mp3", 4096, kStudent};
    EXPECT_EQ(ReadReclaimInfo(args(ReclaimInfoPacket(kStudent, answer))), (CollectionAnswer{kStudent, answer}));
    EXPECT_EQ(ReadReclaimRequest(args(ReclaimRequestPacket(Request(51, 12)))), Request(51, 12));
    std::array<WString, 5> dirs = {u"/o", u"/s", u"/t", u"/f", u"/c"};
    EXPECT_EQ(ReadDirectories(args(DirectoriesPacket(dirs))), dirs);
    EXPECT_EQ(ReadLanguage(args(LanguagePacket({0, u"Deutsch"})))->name, u"Deutsch");
    EXPECT_EQ(ReadPathArg(args(OpenMediaPacket(u"/m/a.avi")))->path, u"/m/a.avi");
    // -3 travels as the 32-bit pattern 0xFFFFFFFD. It is read back unsigned, so the cast restores
    // the sign.
    auto pos = ReadTwoU32Args(args(WindowPosPacket(-3, 40)));
    EXPECT_EQ(static_cast<std::int32_t>((*pos)[0]), -3);
    EXPECT_EQ((*pos)[1], 40u);
    // All nine fields are distinct, so an exchange of any two fields fails the comparison.
    SoundOptionBlock options{u"A", u"B", u"C", u"D", 123, 1, 2, 3, 4};
    EXPECT_EQ(ReadSoundOptions(args(SoundOptionsPacket(options))), options);
    EXPECT_EQ(ReadLoginState(args(LoginStatePacket(kStudent, Entry()))), (LoginState{kStudent, Entry()}));
    EXPECT_EQ(ReadU32Arg(args(CommandArgPacket(CommandWord::WindowShape, 102))), 102u);
}

TEST(PacketBody, MediaBodiesReadBack) {
    const auto volumeBody = VolumePacket(kCodeVolumeSlave, 35).body;
    auto volume = ParseCommandBody(volumeBody, kMagicVolume);
    // In volume bodies the command word slot holds the volume code, and the value follows as the
    // argument.
    EXPECT_EQ(volume->command, kCodeVolumeSlave);
    EXPECT_EQ(ReadVolumeValue(volume->args), 35u);
    // The end, 108,000,000,000, needs more than 32 bits and the start is negative. Both values
    // round-trip only as signed 64-bit fields, which fits the 12 + 16 = 28-byte body.
    const auto rangeBody = PlayRangePacket(-5, 108'000'000'000).body;
    auto range = ParseCommandBody(rangeBody, kMagicVolume);
    EXPECT_EQ(ReadPlayRange(range->args), (PlayRange{-5, 108'000'000'000}));

    WavePlayStateBytes state;
    // Distinct bytes counting up from 3, so a shifted state is caught.
    std::iota(state.begin(), state.end(), std::uint8_t{3});
    EXPECT_EQ(ParseMediaInfo(MediaInfoPacket(1, state).body), (MediaInfo{1, state}));

    StepRecordBytes step;
    for (std::size_t i = 0; i < step.size(); ++i) step[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(ParseStepRecord(StepRecordPacket(step).body), step);
    EXPECT_EQ(ParseFormats(FormatsPacket(Format(5), Format(6)).body), (FormatPair{Format(5), Format(6)}));

    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    const auto pieceBody = WavePiecePacket(10, bytes).body;
    // The piece of 5 bytes at offset 10 ends at 10 + 5 = 15, the value passed here.
    auto piece = ParseWavePiece(pieceBody, 15);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->offset, 10u);
    EXPECT_TRUE(std::ranges::equal(piece->bytes, bytes));
}

// 600 marks go in, but only the first 512 are sent, and the count word at offset 8 says 512.
// Likewise, 60 step codes are cut to 50.
TEST(PacketBody, ListsAreCutToTheirArrays) {
    std::vector<float> marks(600);
    for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = static_cast<float>(i) + 0.5f;
    auto markBody = MarkListPacket(marks).body;
    EXPECT_EQ(LoadU32(markBody.data() + 8), 512u);
    auto readMarks = ParseMarkList(markBody);
    ASSERT_TRUE(readMarks);
    EXPECT_EQ(*readMarks, std::vector<float>(marks.begin(), marks.begin() + 512));

    std::vector<std::int32_t> codes(60);
    std::iota(codes.begin(), codes.end(), 1);
    auto stepBody = StepListPacket(codes).body;
    EXPECT_EQ(LoadU32(stepBody.data() + 8), 50u);
    EXPECT_EQ(ParseStepList(stepBody), std::vector<std::int32_t>(codes.begin(), codes.begin() + 50));

    // A short list: count in front, the rest of the array zero.
    const std::int32_t few[] = {9, -2};
    auto shortBody = StepListPacket(few).body;
    // 212 = 8-byte head + 4-byte count + 50 ints. -2 appears as 0xFFFFFFFE, and the remaining 48
    // slots stay zero.
    EXPECT_EQ(shortBody, Golden(212).U32(0, kMagicSteps).U32(8, 2).U32(12, 9).U32(16, 0xFFFFFFFE).Bytes());

    // The item list built from the same 600 marks is capped at 512 times as well.
    const auto itemsBody = ItemListPacket(kItemQuestion, marks).body;
    auto items = ParseCommandBody(itemsBody, kMagicItems);
    auto list = ReadItemList(items->args);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->kind, kItemQuestion);
    EXPECT_EQ(list->times.size(), 512u);
}

TEST(PacketBody, MarksCarryFloatBitsUnchanged) {
    // A NaN with a payload, negative zero, the smallest subnormal and the largest finite float.
    // Arithmetic or conversion could change any of these, so only a byte copy keeps them.
    std::uint32_t patterns[] = {0x7FC00001, 0x80000000, 0x00000001, 0x7F7FFFFF};
    std::vector<float> marks;
    for (std::uint32_t u : patterns) {
        float f;
        std::memcpy(&f, &u, 4);
        marks.push_back(f);
    }
    auto back = ParseMarkList(MarkListPacket(marks).body);
    ASSERT_TRUE(back);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        std::uint32_t u;
        // The bits are compared rather than the floats, because a NaN never compares equal to
        // itself.
        std::memcpy(&u, &(*back)[i], 4);
        EXPECT_EQ(u, patterns[i]);
    }
}

TEST(PacketBody, ExamAndItemBodiesReadBack) {
    ExamState s{1, 1, 1, 0, 60, 60, 1, 5, 1, 5};
    const auto examBody = ExamStatePacket(s).body;
    auto exam = ParseCommandBody(examBody, kMagicExam);
    // Exam bodies use the command word as a sub-code: the exam state goes under kSubExamState and
    // the answer sheet under kSubAnswerSheet.
    EXPECT_EQ(exam->command, kSubExamState);
    EXPECT_EQ(ReadExamState(exam->args), s);
    ExamAnswer sheet;
    sheet.studentName = u"Anka";
    sheet.questionCount = 5;
    // A single set byte deep inside the answer array must come back in the same entry and
    // position.
    sheet.answers[4].chosen[2] = 1;
    const auto answerBody = ExamAnswerPacket(sheet).body;
    auto answer = ParseCommandBody(answerBody, kMagicExam);
    EXPECT_EQ(answer->command, kSubAnswerSheet);
    EXPECT_EQ(ReadExamAnswer(answer->args), sheet);

    TextItem item;
    item.kind = kItemSyncText;
    item.timeMs = 2500.f;
    item.text = u"Good morning.";
    const auto textBody = TextItemPacket(item).body;
    auto text = ParseCommandBody(textBody, kMagicItems);
    EXPECT_EQ(ReadTextItem(text->args), item);
    const auto chatBody = ChatPacket({kStudent, u"Anka: hi\r\n"}).body;
    auto chat = ParseCommandBody(chatBody, kMagicItems);
    EXPECT_EQ(ReadChat(chat->args), (ChatBlock{kStudent, u"Anka: hi\r\n"}));
    const auto noticeBody = NoticePacket({0, u"0.8"}).body;
    auto notice = ParseCommandBody(noticeBody, kMagicItems);
    EXPECT_EQ(ReadNotice(notice->args)->text, u"0.8");
}

TEST(PacketBody, EnvelopeRangesAreCutIntoPieces) {
    struct Case {
        std::uint32_t envelope, offset, length;
        std::vector<WaveRange> pieces;
    };
    // Ranges are cut into 8192-byte pieces, and a remainder of up to 1024 joins the last piece.
    // For example, offset 500 and length 20000 give pieces at 500 and 8692. The remainder 20000 -
    // 16384 = 3616 exceeds 1024, so it becomes a piece at 16884. The offset 0xFFFFFFFF, where
    // offset + 1 wraps in 32 bits, and a zero-length envelope must both give nothing.
    const std::vector<Case> cases = {
        {100000, 0, 9000, {{0, 9000}}},                          // remainder 808 joins the piece
        {100000, 0, 9300, {{0, 8192}, {8192, 1108}}},            // remainder 1108 does not
        {100000, 0, 9216, {{0, 9216}}},                          // 1,024 still joins
        {100000, 0, 8192, {{0, 8192}}},
        {100000, 500, 20000, {{500, 8192}, {8692, 8192}, {16884, 3616}}},
        {1000, 900, 5000, {{900, 100}}},                         // cut to the envelope
        {1000, 999, 10, {}},                                     // offset + 1 not below the length
        {1000, 0xFFFFFFFF, 10, {}},
        {0, 0, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.envelope << "/" << c.offset << "/" << c.length);
        EXPECT_EQ(SplitWaveRange(c.envelope, c.offset, c.length), c.pieces);
    }
}

// The command-word list is the protocol's whole vocabulary: every word on
// it reads back as itself, and values between and around the words are no
// words (a receiver ignores them).
TEST(CommandWords, EveryListedWordReadsBackAndOthersAreRefused) {
    EXPECT_EQ(kCommandWords.size(), 50u);
    // Each listed word converts to its number and back to itself. The number is printed on
    // failure.
    for (CommandWord word : kCommandWords) EXPECT_EQ(ToCommandWord(ToU32(word)), word) << ToU32(word);
    for (std::uint32_t value : {0u, 499u, 521u, 522u, 524u, 527u, 562u, 565u, 999u, 1006u, 10000u, 10004u, 10005u,
                                10013u, 10015u, 10017u, 10024u, 10027u, 123459u}) {
        EXPECT_FALSE(ToCommandWord(value).has_value()) << value;
    }
    // The exercise-mode words form an indexed run, with ModeRecord at index 0 and ModeMyMethod at
    // index 8. RealTimeTeaching lies outside that run.
    EXPECT_EQ(ExerciseModeIndex(CommandWord::ModeRecord), 0u);
    EXPECT_EQ(ExerciseModeIndex(CommandWord::ModeMyMethod), 8u);
    EXPECT_FALSE(IsExerciseModeWord(CommandWord::RealTimeTeaching));
}
