// The seat layout's data: the online list, the roster of public.ini behind
// the companion program's mutex, and the names the panel shows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ipc/NamedMutex.h"
#include "support/TempDir.h"
#include "tools/seatlayout/CSeatLayoutDlg.h"

namespace {

// Each test points XDG_RUNTIME_DIR at its temporary folder. TearDown restores the earlier value,
// or unsets the variable if it had none. roster_ holds the path of a two-student public.ini.
class SeatLayoutData : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old != nullptr) runtime_ = old;
        setenv("XDG_RUNTIME_DIR", dir_.Str().c_str(), 1);
        // The first computer name is lower case on purpose, to test matching that ignores case.
        roster_ = WriteFile(dir_.File("public.ini"),
                            "[StuInfo]\nCount=2\n[StuComputerName]\nStu0=pc07\nStu1=PC08\n"
                            "[StuName]\nStu0=Ann\nStu1=Bob\n");
    }
    void TearDown() override {
        if (runtime_.empty()) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        }
    }
    static std::vector<std::string> Names(const CSeatLayoutDlg& seat) {
        std::vector<std::string> out;
        for (const auto& item : seat.Items()) out.push_back(ToUtf8(item.name));
        return out;
    }

    TempDir dir_;
    std::string runtime_;
    std::string roster_;
};

TEST_F(SeatLayoutData, StudentsAreAddedOnceAndSeatNumbersAreNeverReused) {
    CSeatLayoutDlg seat;
    EXPECT_TRUE(seat.AddStudent(1, u"PC1"));
    EXPECT_TRUE(seat.AddStudent(2, u"PC2"));
    const int rebuilds = seat.RebuildCount();
    // An id already listed returns true but changes nothing: there is no rebuild, and the first
    // computer name is kept.
    EXPECT_TRUE(seat.AddStudent(1, u"OTHER"));
    EXPECT_EQ(seat.RebuildCount(), rebuilds) << "a known id changes nothing";
    EXPECT_EQ(seat.FindStudent(1)->computerName, u"PC1");
    EXPECT_TRUE(seat.RemoveStudent(1));
    // Removing id 1 does not free seat 1, so the new student gets seat 3.
    EXPECT_TRUE(seat.AddStudent(3, u"PC3"));
    EXPECT_EQ(seat.FindStudent(2)->seatNumber, 2);
    EXPECT_EQ(seat.FindStudent(3)->seatNumber, 3);
    EXPECT_EQ(seat.GetStudentCount(), 2);
    // Index 0 is always the "ALL" entry. With two students, the valid indices are 0 to 2, so index
    // 3 is empty.
    EXPECT_EQ(seat.Student(0)->computerName, u"ALL");
    EXPECT_FALSE(seat.Student(3));

    seat.UpdateStudent(2, [](StudentRecord& r) { r.online = 0; });
    // StudentOnline sets online back to 1 for a known id, and adds an id it does not know.
    EXPECT_TRUE(seat.StudentOnline(2, u"PC2"));
    EXPECT_EQ(seat.FindStudent(2)->online, 1);
    EXPECT_TRUE(seat.StudentOnline(9, u"PC9")) << "an unknown id is added";
    EXPECT_EQ(seat.GetStudentCount(), 3);
}

TEST_F(SeatLayoutData, AFullListRefusesANewStudent) {
    CSeatLayoutDlg seat;
    for (int i = 1; i <= CSeatLayoutDlg::kMaxStudents; ++i) ASSERT_TRUE(seat.AddStudent(i, u"S"));
    // A full list refuses a new id, but a listed id still returns true.
    EXPECT_FALSE(seat.AddStudent(100000, u"LATE"));
    EXPECT_EQ(seat.GetStudentCount(), CSeatLayoutDlg::kMaxStudents);
    EXPECT_TRUE(seat.AddStudent(1, u"S")) << "a listed student is still there";
}

TEST_F(SeatLayoutData, NamesAreCutToSixtyThreeCharacters) {
    CSeatLayoutDlg seat;
    seat.AddStudent(1, WString(200, u'n'));
    // A 200-character name is cut to kNameChars.
    EXPECT_EQ(seat.FindStudent(1)->computerName.size(), StudentRecord::kNameChars);
}

TEST_F(SeatLayoutData, WithoutTheCompanionTheRosterIsNotRead) {
    CSeatLayoutDlg seat;
    // Unless another owner holds the companion mutex, ProbeRoster reads nothing, and students show
    // their computer names.
    EXPECT_FALSE(seat.ProbeRoster(roster_));
    EXPECT_FALSE(seat.IsRosterLoaded());
    seat.AddStudent(7, u"PC07");
    EXPECT_EQ(Names(seat), (std::vector<std::string>{"ALL", "PC07"}));
}

TEST_F(SeatLayoutData, WithTheCompanionTheRosterNamesTheStudents) {
    ipc::NamedMutex companion;
    // Creating the mutex here stands for the companion program running, which lets ProbeRoster
    // read the roster.
    ASSERT_EQ(companion.Create(CSeatLayoutDlg::kMutexName, true), ipc::MutexOpen::Created);
    CSeatLayoutDlg seat;
    EXPECT_TRUE(seat.ProbeRoster(roster_));
    EXPECT_EQ(seat.Roster().size(), 2u);
    seat.AddStudent(8, u"PC08");
    seat.AddStudent(7, u"PC07");  // the roster line is in lower case
    seat.AddStudent(9, u"PC09");  // not in the roster: keeps its name and joins the roster in memory
    // PC07 matches pc07 regardless of case and shows as Ann. Ann comes before Bob although PC08
    // was added first, and Items()[1] is id 7.
    EXPECT_EQ(Names(seat), (std::vector<std::string>{"ALL", "Ann", "Bob", "PC09"}));
    EXPECT_EQ(seat.Items()[1].id, 7u);
    EXPECT_EQ(seat.Roster().size(), 3u);
    EXPECT_EQ(seat.RosterName(u"pc09"), WString(u"PC09"));
    // The probe never keeps the mutex.
    companion.Close();
    ipc::NamedMutex again;
    EXPECT_EQ(again.Create(CSeatLayoutDlg::kMutexName, true), ipc::MutexOpen::Created);
}

TEST_F(SeatLayoutData, OnlineCheckMarksAndRemovesTheSilent) {
    CSeatLayoutDlg seat;
    for (std::uint32_t id : {1u, 2u, 3u}) seat.AddStudent(id, FormatW("PC%u", id));
    // Every student is marked pending and only id 2 answers. RemoveSilent returns ids 1 and 3, and
    // a second call finds nothing left.
    seat.MarkAll(kStudentPending);
    seat.UpdateStudent(2, [](StudentRecord& r) { r.state = kStudentAnswered; });
    EXPECT_EQ(seat.RemoveSilent(), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(Names(seat), (std::vector<std::string>{"ALL", "PC2"}));
    EXPECT_TRUE(seat.RemoveSilent().empty());
}

TEST_F(SeatLayoutData, ARosterCountBeyondTheLimitIsCut) {
    // Two billion still fits in a 32-bit int, yet the roster is held to kRosterLimit entries.
    const std::string big = WriteFile(dir_.File("big.ini"), "[StuInfo]\nCount=2000000000\n");
    CSeatLayoutDlg seat;
    seat.LoadRoster(big);
    EXPECT_EQ(seat.Roster().size(), static_cast<std::size_t>(CSeatLayoutDlg::kRosterLimit));
}

}  // namespace
