// The seat layout's data: the roster of public.ini (read only while the
// companion program holds the named mutex "QUORVEL") and the online list of
// students that the controller's login, logout and online check keep, with
// the names the panel shows. Its sliding window (CSeatLayoutWnd) registers
// as the view: every rebuild of the shown names posts it kViewRefresh, and
// ToggleSlide and ResetBar are sent to it on the main thread.
//
// Thread safety: every operation takes the seat layout's lock, so the list
// can be read from another thread; callers get copies.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/win/Messages.h"
#include "station/protocol/WindowMessages.h"
#include "tools/seatlayout/StudentRecord.h"

class CSeatLayoutDlg {
public:
    // The most students the list holds (entry 0 not counted).
    static constexpr int kMaxStudents = 250;
    static constexpr int kRosterLimit = 10000;  // a larger Count in public.ini is cut
    static constexpr const char* kMutexName = "QUORVEL";

    // allName: the translated name of entry 0 ("ALL").
    explicit CSeatLayoutDlg(WString allName = u"ALL");
    ~CSeatLayoutDlg();
    CSeatLayoutDlg(const CSeatLayoutDlg&) = delete;
    CSeatLayoutDlg& operator=(const CSeatLayoutDlg&) = delete;

    // Roster probe: create "QUORVEL" with initial ownership; only when it
    // already existed read the roster from rosterFile (public.ini in the
    // program folder when empty); release and close the mutex either way.
    // Once per object. True when the roster was read.
    bool ProbeRoster(const std::string& rosterFile = {});
    // Reads the roster from the file regardless of the mutex (tests, reload).
    void LoadRoster(const std::string& rosterFile);
    bool IsRosterLoaded() const;
    std::vector<RosterLine> Roster() const;
    // The display name of a computer name in the roster (case-insensitive).
    std::optional<WString> RosterName(WStringView computerName) const;

    // ---- online list
    // True when the student is listed afterwards; false (nothing changed)
    // when the list is full. An existing id is left as it is.
    bool AddStudent(std::uint32_t id, WStringView name);
    // Marks an existing student online again, else adds it; false when full.
    bool StudentOnline(std::uint32_t id, WStringView name);
    // Removes the student with this id (never entry 0); true.
    bool RemoveStudent(std::uint32_t id);
    int GetStudentCount() const;
    // Entry i (0 = "ALL"), or nothing past the end.
    std::optional<StudentRecord> Student(int index) const;
    std::optional<StudentRecord> FindStudent(std::uint32_t id) const;
    std::vector<StudentRecord> Students() const;  // entries 1 and up
    // Changes one student's record in place under the lock; false when the id is not listed.
    bool UpdateStudent(std::uint32_t id, const std::function<void(StudentRecord&)>& change);
    // Sets the online-check state of every student (entries 1 and up).
    void MarkAll(std::uint8_t state);
    // Removes every student whose state is not answered; returns their ids.
    std::vector<std::uint32_t> RemoveSilent();
    // Matches the students to the roster again and rebuilds the shown names.
    void ApplyRosterNames();

    // ---- what the panel shows: "ALL", then the students sorted by name;
    // each item keeps its own student's id (two students of one name too).
    struct Item {
        WString name;
        std::uint32_t id = 0;
    };
    std::vector<Item> Items() const;
    // Counts rebuilds of the shown names (after every addition and removal).
    int RebuildCount() const;

    // ---- window side (kept until the window exists)
    void SetSlideRect(const CRect& rect);
    void SetOwner(HWND owner);
    void SetNotifyWnd(HWND notify);
    HWND NotifyWnd() const;
    HWND Owner() const;
    CRect SlideRect() const;
    void SetTitle(WStringView title);
    WString Title() const;
    // ---- the window (view)
    // WM_SEATLAYOUT_VIEW to the view carries one of these as wParam.
    enum ViewAction : WPARAM { kViewRefresh = 1, kViewToggleSlide = 2, kViewResetBar = 3 };
    void SetViewWnd(HWND view);
    HWND ViewWnd() const;
    // True while a view window exists.
    bool HasWindow() const;
    // Slides the panel in when it is out and out when it is in (main thread;
    // nothing without a window).
    void ToggleSlide();
    // Resets the bar's selection state (main thread; nothing without a window).
    void ResetBar();

private:
    void RebuildLocked();
    WString RosterNameLocked(const WString& computerName);
    void ReadRosterLocked(const std::string& rosterFile);

    mutable std::mutex mutex_;
    std::vector<StudentRecord> students_;  // entry 0 = "ALL"
    std::vector<RosterLine> roster_;
    bool rosterLoaded_ = false;
    bool probed_ = false;
    std::int32_t seatCounter_ = 0;
    std::vector<Item> items_;
    int rebuilds_ = 0;
    CRect slideRect_;
    HWND owner_ = 0;
    HWND notify_ = 0;
    WString title_;
    HWND view_ = 0;
};
