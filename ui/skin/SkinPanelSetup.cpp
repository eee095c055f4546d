// The panel's set-up: built-in defaults, choosing and loading the skin, the
// window's size, position and shape.
#include <QString>
#include <filesystem>
#include <system_error>

#include "SkinPanel.h"
#include "platform/base/Module.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/base/PathNoCase.h"
#include "platform/ini/AtomicFile.h"
#include "platform/ini/Profile.h"
#include "resources/defaultskin/DefaultSkinLayout.h"
#include "resources/defaultskin/DefaultTexts.h"
#include "resources/skingen/DefaultSkinBitmaps.h"
#include "resources/strings/StringResources.h"
#include "ui/bitmap/DIBSectionBitmap.h"
#include "ui/skin/SkinCommands.h"
#include "ui/skin/SkinWindow.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// The skin name of dll.ini as a folder name: leading blanks and separators
// go, and only the last path component is kept, so that no name reaches
// outside the skins folder; "." and ".." name no skin.
WString SkinFolderName(WStringView value) {
    std::size_t start = 0;
    while (start < value.size() && IsBlank(value[start])) ++start;
    while (start < value.size() && IsSeparator(value[start])) ++start;
    WStringView name = value.substr(start);
    while (!name.empty() && (IsSeparator(name.back()) || IsBlank(name.back()))) name.remove_suffix(1);
    // For "  /themes/blue/ " the leading skips leave "themes/blue/ ", the trailing trim gives
    // "themes/blue", and the cut after the last separator keeps "blue".
    const auto cut = name.find_last_of(u"\\/");
    if (cut != WStringView::npos) name = name.substr(cut + 1);
    // An empty result makes SelectSkin use the default skin, so "." and ".." end up there too.
    if (name == u"." || name == u"..") return {};
    return WString(name);
}

}  // namespace

// dll.ini sits directly in the program folder; CheckDefaultSettings and SelectSkin both read it
// through this path.
std::string CSkinPanel::SettingsPath() const { return ProgramFolder() + "dll.ini"; }

// ShapeSlot turns any number outside 0..3 into the Max slot, so Polygon(7) returns the Max points
// and never indexes past the four-element array.
const std::vector<POINT>& CSkinPanel::Polygon(int shape) const {
    return polygons_[static_cast<std::size_t>(ShapeSlot(shape))];
}

// The order matters: the window and tool-tip must be set before LoadSkin, which hands both to the
// skin; dll.ini is checked before SelectSkin reads its Skin key; and LoadPolygons reads the
// iniPath_ that SelectSkin sets.
void CSkinPanel::Init(BOOL bStudent, CSkinWindow* pMainWnd, HWND notifyWnd) {
    student_ = bStudent;
    mainWnd_ = pMainWnd;
    notify_ = notifyWnd;
    if (mainWnd_ != nullptr) mainWnd_->SetPanel(this);
    toolTip_.Create(pMainWnd);
    toolTip_.Activate(TRUE);

    CheckDefaultSettings();
    SelectSkin();
    LoadSkin();
    LoadPolygons();

    // Latching the exercise modes means that once one is on, a click cannot turn it off; only the
    // program can switch it off (see CSkinSwitch::GetPicture).
    for (const char16_t* mode : skin::kExerciseModes) skin_.SetSwitchLatched(mode);
    // Everything is disabled first and then only the four entry commands are enabled again, so a
    // station that has not started teaching offers just Quit, the two kinds of teaching and Setup;
    // a teacher also gets InClass and PauseClass below.
    DisableAll();
    for (const char16_t* name : {skin::name::Quit, skin::name::RealTimeTeaching, skin::name::MaterialTeaching, skin::name::Setup})
        skin_.EnableControl(name, TRUE);

    const WString caption = res::LoadString(bStudent ? res::IDS_CAPTION_STUDENT : res::IDS_CAPTION_TEACHER);
    if (mainWnd_ != nullptr) mainWnd_->setWindowTitle(QString::fromStdU16String(caption));
    if (!bStudent) {
        skin_.EnableControl(skin::name::InClass, TRUE);
        skin_.EnableControl(skin::name::PauseClass, TRUE);
    }
}

void CSkinPanel::CheckDefaultSettings() {
    const std::string path = SettingsPath();
    // An nAudioFormat of 0 is taken to mean there are no settings; a missing file or key also
    // reads as 0. The whole file is then rewritten with the built-in defaults, and any other keys
    // it held are lost.
    if (ini::ReadInt(path, u"Audio", u"nAudioFormat", 0) == 0) WriteDefaultSettings(path);
}

void CSkinPanel::SelectSkin() {
    const std::string program = ProgramFolder();
    const WString name = SkinFolderName(ini::ReadString(SettingsPath(), u"Setting", u"Skin", u"", 260));
    if (!name.empty()) {
        // The appended '/' keeps skinFolder_ ending with a separator, because ExtractSkinBitmap
        // appends file names to it directly.
        const std::string folder = pathcase::Resolve(program + "skins/" + ToUtf8(name)) + "/";
        const std::string ini = pathcase::Resolve(folder + "skin.ini");
        if (pathcase::Exists(ini)) {
            skinFolder_ = folder;
            iniPath_ = ini;
            return;
        }
        // A named skin without its description: the default skin instead of an empty window.
    }
    std::string folder = pathcase::Resolve(program + "skins/default") + "/";
    std::error_code ec;
    // create_directories reports through ec instead of throwing, and a folder that already exists
    // is no error.
    std::filesystem::create_directories(folder, ec);
    skinFolder_ = folder;
    iniPath_ = pathcase::Resolve(folder + "skin.ini");
    // Each default only where its file is missing: a file that is there is
    // the user's, whatever it holds.
    if (!pathcase::Exists(iniPath_)) WriteDefaultSkinIni(iniPath_);
    // main.bmp and disable.bmp reuse the normal bitmap; only lbuttondown.bmp gets the pressed
    // picture.
    ExtractSkinBitmap(defskin::kNormalBitmapId, u"main.bmp");
    ExtractSkinBitmap(defskin::kNormalBitmapId, u"normal.bmp");
    ExtractSkinBitmap(defskin::kPressedBitmapId, u"lbuttondown.bmp");
    ExtractSkinBitmap(defskin::kNormalBitmapId, u"disable.bmp");
}

BOOL CSkinPanel::LoadSkin() {
    // When the load fails, the window keeps its size and position and no cursor is set; ChangeSkin
    // still goes on to read the polygons.
    if (!skin_.Load(mainWnd_, notify_, FromUtf8(skinFolder_), &toolTip_)) return FALSE;
    int width = 0, height = 0;
    skin_.GetMainSize(width, height);
    if (mainWnd_ != nullptr) {
        const QRect frame = mainWnd_->frameGeometry();
        // The skin is centred in the window's current frame and clamped at 0: an 800x600 frame and
        // a 640x480 skin give x=80, y=60, while a skin wider than the frame gives a negative x
        // that becomes 0.
        int x = (frame.width() - width) / 2;
        int y = (frame.height() - height) / 2;
        if (x <= 0) x = 0;
        if (y <= 0) y = 0;
        mainWnd_->MoveWindow(x, y, width, height, true);
    }
    skin_.SetCursorId(IDC_SKIN_ARROW);
    OnSetCursor();
    return TRUE;
}

void CSkinPanel::LoadPolygons() {
    // Sections in file order; slots by shape number.
    static constexpr std::pair<const char16_t*, int> kSections[] = {
        {u"PolygonMax", kShapeMax}, {u"PolygonMin", kShapeMin}, {u"PolygonLeft", kShapeLeft},
        {u"PolygonRight", kShapeRight}};
    // Each section is stored by its shape number, not by its place in the list, so PolygonMax
    // lands in slot 1.
    for (const auto& [section, slot] : kSections) {
        auto& points = polygons_[static_cast<std::size_t>(slot)];
        points.clear();
        // Only the first 300 points of a longer polygon are read.
        const int count = std::clamp(ini::ReadInt(iniPath_, section, u"pointcount", 0), 0, kMaxPolygonPoints);
        for (int i = 0; i < count; ++i) {
            // A missing or short entry still adds a point, with 0 for each absent coordinate, so
            // the polygon always has count points; "12" gives (12,0).
            std::vector<int> v = skin::ScanInts(ini::ReadString(iniPath_, section, FormatW("Point%d", i), u"", 64), 2);
            POINT p;
            p.x = v.size() > 0 ? v[0] : 0;
            p.y = v.size() > 1 ? v[1] : 0;
            points.push_back(p);
        }
    }
}

void CSkinPanel::SetWindowShape(int n) {
    shape_ = ShapeSlot(n);
    const auto& points = polygons_[static_cast<std::size_t>(shape_)];
    // shape_ already holds the new number even when nothing is applied here, and ChangeSkin relies
    // on it to reapply the shape later.
    if (points.empty() || mainWnd_ == nullptr) return;
    CRgn region;
    // WINDING fills every area the outline encloses, overlapping loops included; if the region
    // cannot be made, the window keeps its old shape.
    if (!region.CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING)) return;
    mainWnd_->SetShape(&region, true);
    OnPaint();
}

// shape_ is reapplied after the new polygons are read, so the window keeps its Min, Max, Left or
// Right form across a skin change.
BOOL CSkinPanel::ChangeSkin() {
    SelectSkin();
    const BOOL loaded = LoadSkin();
    LoadPolygons();
    SetWindowShape(shape_);
    return loaded;
}

BOOL CSkinPanel::ExtractSkinBitmap(UINT resourceId, WStringView fileName) {
    const std::string path = pathcase::Resolve(skinFolder_ + ToUtf8(fileName));
    // Only existence is checked: any file already at the path is kept, whatever it holds, and
    // counts as success.
    if (pathcase::Exists(path)) return TRUE;
    res::RegisterDefaultSkinBitmaps();
    CDIBSectionBitmap bitmap;
    if (!bitmap.LoadFromResource(resourceId)) return FALSE;
    // The bytes go through a temporary file that is renamed over the target, so a half-written
    // bitmap never takes the name.
    const std::vector<std::uint8_t> bytes = bitmap.FileBytes();
    return ini::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
               ? TRUE
               : FALSE;
}

BOOL CSkinPanel::WriteDefaultSettings(const std::string& path) {
    return ini::WriteFileAtomically(path, defskin::DefaultSettingsText()) ? TRUE : FALSE;
}

BOOL CSkinPanel::WriteDefaultSkinIni(const std::string& path) {
    return ini::WriteFileAtomically(path, defskin::DefaultSkinIniText()) ? TRUE : FALSE;
}
