/*
 * Keeps two locked lists: the roster read from an ini file, and the online students, where entry 0
 * is always the "ALL" record. AddStudent, RemoveStudent and RemoveSilent change the online list
 * and then rebuild items_, the sorted names the panel shows. Each rebuild posts kViewRefresh to
 * the registered view window, which then reads Items(). ProbeRoster decides once whether the
 * roster is read, and AddStudent and RebuildLocked use it only after it has loaded.
 */
#include "tools/seatlayout/CSeatLayoutDlg.h"

#include <algorithm>

#include "platform/base/DebugLog.h"
#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "platform/ipc/NamedMutex.h"

namespace {

// Cuts a name to StudentRecord::kNameChars code units, so every name kept in either list respects
// the record's limit.
WString Bounded(WStringView name) { return WString(name.substr(0, StudentRecord::kNameChars)); }

}  // namespace

CSeatLayoutDlg::CSeatLayoutDlg(WString allName) {
    StudentRecord all;
    all.computerName = Bounded(allName);
    all.displayName = all.computerName;
    students_.push_back(std::move(all));
    // Entry 0 is shown with id 0, so a click on it can be told apart from any student.
    items_.push_back({students_.front().displayName, 0});
}

CSeatLayoutDlg::~CSeatLayoutDlg() = default;

bool CSeatLayoutDlg::ProbeRoster(const std::string& rosterFile) {
    {
        std::lock_guard lock(mutex_);
        // Only the first call probes. Later calls return whatever rosterLoaded_ holds by then,
        // which LoadRoster may also have set.
        if (probed_) return rosterLoaded_;
        probed_ = true;
    }
    ipc::NamedMutex probe;
    // The mutex is created with initial ownership. It already existing is the only sign that the
    // companion program is running.
    const bool companion = probe.Create(kMutexName, true) == ipc::MutexOpen::AlreadyExists;
    if (companion) LoadRoster(rosterFile.empty() ? ProgramFolder() + "public.ini" : rosterFile);
    // Closing the mutex gives up the probe's own handle and ownership whichever branch ran.
    probe.Close();
    return companion;
}

void CSeatLayoutDlg::LoadRoster(const std::string& rosterFile) {
    std::lock_guard lock(mutex_);
    ReadRosterLocked(rosterFile);
}

void CSeatLayoutDlg::ReadRosterLocked(const std::string& rosterFile) {
    roster_.clear();
    // Out-of-range counts are clamped: Count=-5 reads 0 lines and Count=20000 reads 10000. A
    // missing section gives 0 lines but still marks the roster loaded.
    const int count = std::clamp(ini::ReadInt(rosterFile, u"StuInfo", u"Count", 0), 0, kRosterLimit);
    for (int i = 0; i < count; ++i) {
        const WString key = FormatW("Stu%d", i);
        RosterLine line;
        // Each name is read with a 64-character limit and then cut again to kNameChars. Missing
        // keys still add a line with empty names.
        line.computerName = ini::ReadString(rosterFile, u"StuComputerName", key, u"", 64);
        line.displayName = ini::ReadString(rosterFile, u"StuName", key, u"", 64);
        line.computerName = Bounded(line.computerName);
        line.displayName = Bounded(line.displayName);
        roster_.push_back(std::move(line));
    }
    rosterLoaded_ = true;
}

bool CSeatLayoutDlg::IsRosterLoaded() const {
    std::lock_guard lock(mutex_);
    return rosterLoaded_;
}

std::vector<RosterLine> CSeatLayoutDlg::Roster() const {
    std::lock_guard lock(mutex_);
    return roster_;
}

std::optional<WString> CSeatLayoutDlg::RosterName(WStringView computerName) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : roster_) {
        if (EqualsNoCase(line.computerName, computerName)) return line.displayName;
    }
    return std::nullopt;
}

// The roster name of a computer name; an unknown name joins the in-memory
// roster as itself (the file is not changed).
WString CSeatLayoutDlg::RosterNameLocked(const WString& computerName) {
    for (const auto& line : roster_) {
        if (EqualsNoCase(line.computerName, computerName)) return line.displayName;
    }
    // The added line only matches later lookups of the same computer name; it is never written
    // back.
    roster_.push_back({computerName, computerName, 0});
    return computerName;
}

bool CSeatLayoutDlg::AddStudent(std::uint32_t id, WStringView name) {
    std::lock_guard lock(mutex_);
    // The search starts at 1, so entry 0's id 0 never counts as a duplicate.
    for (std::size_t i = 1; i < students_.size(); ++i) {
        // A known id returns true without any rebuild, so its name and seat stay as they were.
        if (students_[i].id == id) return true;
    }
    // The limit counts students only. With 250 students listed, the size is 251 and the 251st
    // student is refused.
    if (static_cast<int>(students_.size()) - 1 >= kMaxStudents) return false;
    StudentRecord record;
    record.computerName = Bounded(name);
    record.displayName = rosterLoaded_ ? RosterNameLocked(record.computerName) : record.computerName;
    record.id = id;
    // Seat numbers only grow and are never reused. After adding A (1) and B (2), removing A and
    // adding C, C gets 3.
    record.seatNumber = ++seatCounter_;
    record.online = 1;
    students_.push_back(std::move(record));
    RebuildLocked();
    return true;
}

bool CSeatLayoutDlg::StudentOnline(std::uint32_t id, WStringView name) {
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 1; i < students_.size(); ++i) {
            if (students_[i].id == id) {
                // Marking a known student online changes no name, so it does not rebuild.
                students_[i].online = 1;
                return true;
            }
        }
    }
    return AddStudent(id, name);
}

bool CSeatLayoutDlg::RemoveStudent(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    // Searching from begin()+1 keeps entry 0 out of reach. An unknown id changes nothing and
    // triggers no rebuild.
    auto it = std::find_if(students_.begin() + 1, students_.end(),
                           [id](const StudentRecord& r) { return r.id == id; });
    if (it != students_.end()) {
        students_.erase(it);
        RebuildLocked();
    }
    return true;
}

int CSeatLayoutDlg::GetStudentCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(students_.size()) - 1;
}

std::optional<StudentRecord> CSeatLayoutDlg::Student(int index) const {
    std::lock_guard lock(mutex_);
    // Index 0 returns the "ALL" record, so student indexes here are one above those of Students().
    if (index < 0 || static_cast<std::size_t>(index) >= students_.size()) return std::nullopt;
    return students_[static_cast<std::size_t>(index)];
}

std::optional<StudentRecord> CSeatLayoutDlg::FindStudent(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 1; i < students_.size(); ++i) {
        if (students_[i].id == id) return students_[i];
    }
    return std::nullopt;
}

std::vector<StudentRecord> CSeatLayoutDlg::Students() const {
    std::lock_guard lock(mutex_);
    return {students_.begin() + 1, students_.end()};
}

bool CSeatLayoutDlg::UpdateStudent(std::uint32_t id, const std::function<void(StudentRecord&)>& change) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 1; i < students_.size(); ++i) {
        if (students_[i].id == id) {
            // The callback runs while the lock is held, so it must not call back into this object.
            // The names are cut again afterwards in case it lengthened them.
            change(students_[i]);
            students_[i].computerName = Bounded(students_[i].computerName);
            students_[i].displayName = Bounded(students_[i].displayName);
            return true;
        }
    }
    return false;
}

void CSeatLayoutDlg::MarkAll(std::uint8_t state) {
    std::lock_guard lock(mutex_);
    // Only the state changes; the shown names are not rebuilt.
    for (std::size_t i = 1; i < students_.size(); ++i) students_[i].state = state;
}

std::vector<std::uint32_t> CSeatLayoutDlg::RemoveSilent() {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> removed;
    // std::remove_if applies the predicate once per element, so each removed id is collected
    // exactly once, in list order.
    auto silent = [&](const StudentRecord& r) {
        if (r.state == kStudentAnswered) return false;
        removed.push_back(r.id);
        return true;
    };
    students_.erase(std::remove_if(students_.begin() + 1, students_.end(), silent), students_.end());
    if (!removed.empty()) RebuildLocked();
    return removed;
}

void CSeatLayoutDlg::ApplyRosterNames() {
    std::lock_guard lock(mutex_);
    RebuildLocked();
}

// Caller must hold mutex_.
void CSeatLayoutDlg::RebuildLocked() {
    ++rebuilds_;
    // Students found in the roster take its display name. Others keep their current name, which is
    // either their computer name or a name set through UpdateStudent.
    if (rosterLoaded_) {
        for (std::size_t i = 1; i < students_.size(); ++i) {
            for (const auto& line : roster_) {
                if (EqualsNoCase(line.computerName, students_[i].computerName)) {
                    students_[i].displayName = line.displayName;
                    break;
                }
            }
        }
    }
    // Sorted by name (case-sensitive); students of one name keep their own
    // ids, in the order they logged in.
    std::vector<Item> sorted;
    for (std::size_t i = 1; i < students_.size(); ++i) sorted.push_back({students_[i].displayName, students_[i].id});
    // WString operator< compares code units, so "Bob" sorts before "alice". stable_sort keeps
    // equal names in list order, which is login order because students are only appended.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    items_.clear();
    items_.push_back({students_.front().displayName, 0});
    for (auto& item : sorted) {
        DebugLogf("seatlayout", "%s,ip %u", ToUtf8(item.name).c_str(), item.id);
        items_.push_back(std::move(item));
    }
    // The message is posted rather than sent because the view's Refresh calls Items(), which takes
    // the lock held here.
    if (view_ != 0) win::PostMessage(view_, WM_SEATLAYOUT_VIEW, kViewRefresh, 0);
}

std::vector<CSeatLayoutDlg::Item> CSeatLayoutDlg::Items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

int CSeatLayoutDlg::RebuildCount() const {
    std::lock_guard lock(mutex_);
    return rebuilds_;
}

void CSeatLayoutDlg::SetSlideRect(const CRect& rect) {
    std::lock_guard lock(mutex_);
    slideRect_ = rect;
}
void CSeatLayoutDlg::SetOwner(HWND owner) {
    std::lock_guard lock(mutex_);
    owner_ = owner;
}
void CSeatLayoutDlg::SetNotifyWnd(HWND notify) {
    std::lock_guard lock(mutex_);
    notify_ = notify;
}
HWND CSeatLayoutDlg::NotifyWnd() const {
    std::lock_guard lock(mutex_);
    return notify_;
}
HWND CSeatLayoutDlg::Owner() const {
    std::lock_guard lock(mutex_);
    return owner_;
}
CRect CSeatLayoutDlg::SlideRect() const {
    std::lock_guard lock(mutex_);
    return slideRect_;
}
void CSeatLayoutDlg::SetTitle(WStringView title) {
    std::lock_guard lock(mutex_);
    title_ = WString(title);
}
WString CSeatLayoutDlg::Title() const {
    std::lock_guard lock(mutex_);
    return title_;
}

void CSeatLayoutDlg::SetViewWnd(HWND view) {
    std::lock_guard lock(mutex_);
    view_ = view;
}
HWND CSeatLayoutDlg::ViewWnd() const {
    std::lock_guard lock(mutex_);
    return view_;
}
bool CSeatLayoutDlg::HasWindow() const {
    const HWND view = ViewWnd();
    // The handle is copied under the lock, and IsWindow is checked after the lock is released.
    return view != 0 && win::IsWindow(view);
}
void CSeatLayoutDlg::ToggleSlide() {
    // SendMessage runs the view's handler before returning. This is safe here because ViewWnd()
    // has already released the lock.
    if (const HWND view = ViewWnd()) win::SendMessage(view, WM_SEATLAYOUT_VIEW, kViewToggleSlide, 0);
}
void CSeatLayoutDlg::ResetBar() {
    if (const HWND view = ViewWnd()) win::SendMessage(view, WM_SEATLAYOUT_VIEW, kViewResetBar, 0);
}
