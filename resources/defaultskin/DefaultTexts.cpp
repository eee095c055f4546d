/*
 * Builds the default settings file and the default skin.ini as text, section by section, with CRLF
 * line ends. The skin's control sections come from the Controls() table, so their rectangles
 * always match the layout; the other sections are fixed text. DefaultSkinIniBlocks returns one
 * string per part, and DefaultSkinIniText joins them in order.
 */
#include "DefaultTexts.h"

#include <initializer_list>
#include <string_view>

#include "DefaultSkinLayout.h"

namespace defskin {
namespace {

constexpr std::string_view kEol = "\r\n";

// Collects lines in text: Section writes "[name]", Key writes "key=value", and Keys writes
// ready-made lines as given, each followed by CRLF.
struct Writer {
    std::string text;
    void Section(std::string_view name) {
        text.append("[").append(name).append("]").append(kEol);
    }
    void Key(std::string_view key, std::string_view value) {
        text.append(key).append("=").append(value).append(kEol);
    }
    void Keys(std::initializer_list<std::string_view> lines) {
        for (auto line : lines) text.append(line).append(kEol);
    }
};

// Four numbers separated by single spaces: {11, 279, 67, 318} gives "11 279 67 318".
std::string RectText(const Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// Prefixes the bitmap number: Picture(1, {11, 279, 67, 318}) gives "1 11 279 67 318", the same
// rectangle cut from Bitmap1.
std::string Picture(int bitmap, const Rect& r) { return std::to_string(bitmap) + " " + RectText(r); }

std::string_view TypeText(Kind kind) {
    switch (kind) {
    case Kind::Button: return "BUTTON";
    case Kind::Switch: return "SWITCH";
    case Kind::Display: return "DISPLAY";
    case Kind::Slider: return "SLIDER";
    }
    // Reached only for a value outside the four kinds.
    return "";
}

// Writes one [Control_<index>] section; for Save, index 6, it starts "[Control_6]", "Tooltip=Save
// Project", "ControlName=Save", "ControlType=BUTTON".
void WriteControl(Writer& w, int index, const Control& c) {
    w.Section("Control_" + std::to_string(index));
    if (!c.tooltip.empty()) w.Key("Tooltip", c.tooltip);
    w.Key("ControlName", c.name);
    w.Key("ControlType", TypeText(c.kind));
    switch (c.kind) {
    case Kind::Button:
        w.Key("WindowRect", RectText(c.rect));
        // Numbers 1 to 3 are Bitmap1 to Bitmap3 of the Bitmap section (normal.bmp,
        // lbuttondown.bmp, Disable.bmp), each cut at the control's own rectangle.
        w.Key("NormalBmp", Picture(1, c.rect));
        w.Key("LButtonDownBmp", Picture(2, c.rect));
        w.Key("DisableBmp", Picture(3, c.rect));
        break;
    case Kind::Switch:
        w.Key("WindowRect", RectText(c.rect));
        w.Key("NormalBmpOff", Picture(1, c.rect));
        w.Key("LButtonDownBmpOff", Picture(2, c.rect));
        // The on state swaps the two faces: on shows the pressed picture, and pressing it while on
        // shows the normal one.
        w.Key("NormalBmpOn", Picture(2, c.rect));
        w.Key("LButtonDownBmpOn", Picture(1, c.rect));
        w.Key("DisableBmp", Picture(3, c.rect));
        break;
    case Kind::Display:
        w.Key("WindowRect", RectText(c.rect));
        // Displays take their picture from Bitmap0, main.bmp.
        w.Key("NormalBmp", "0  " + RectText(c.rect));
        break;
    case Kind::Slider:
        // Only left and top of WindowRect count; the track gives the size.
        w.Key("SliderFace", "HORIZONTAL");
        w.Key("WindowRect", std::to_string(c.rect.left) + " " + std::to_string(c.rect.top) + " 0 0");
        w.Key("NormalBmp", Picture(1, c.rect));
        // The thumb comes from bitmap 2 at kSliderThumb, not at the control's rectangle.
        w.Key("CursorBmp", Picture(2, kSliderThumb));
        break;
    }
}

}  // namespace

std::string DefaultSettingsText() {
    Writer w;
    w.Section("setup");
    w.Keys({"ClassRoom=1"});
    w.Section("Setting");
    w.Keys({"DispatchEventSleep=1200", "FrameRate=26", "MediaLimitSize=400", "MutePointCondition=4",
            "MutePointCount=800", "CaptureMode=1", "RecSource=0", "RepeatReadTimes=3", "MyMethod=1",
            "RecapMode=0", "LivePreviewSource=1", "MaterailPreviewSource=0", "bLivePreview=1",
            "bMaterialPreview=1", "bSyncTextPreview=1", "modePolygon=1", "VideoInputDeviceIndex=0",
            "AudioInputDeviceIndex=0", "AudioOutputDeviceIndex=0", "ListenExamTimes=1", "PopupScoreAuto=1",
            "PopupStuScore=1", "CaptureWaveMultiple=2", "StopInplacePause=1", "TempDir=c:\\temp\\voxlore",
            "TradFullScreen=1"});
    w.Section("audio");
    w.Keys({"bDealMediaSync=1", "bDealAudioLatency=0", "msAudioLatency=100", "nAudioFormat=11",
            "msAudioBuffer=15", "cntAudioBuffer=6"});
    // The file ends with an empty line (662 bytes in all).
    w.text.append(kEol);
    return w.text;
}

std::vector<std::string> DefaultSkinIniBlocks() {
    std::vector<std::string> blocks;
    // Moves a finished writer's text into the list; each writer is used once.
    auto take = [&blocks](Writer& w) { blocks.push_back(std::move(w.text)); };

    Writer parameter;
    parameter.Section("Parameter");
    parameter.Key("VideoWindowSize", "467 73 320 240");
    take(parameter);

    Writer extern_;
    extern_.Section("ExternControl");
    extern_.Keys({"CLabel_SyncText=465 324 788 364", "CLabel_Question=289 463 775 561",
                  "CLabel_Enter=289 542 324 561", "CLabel_Message=325 542 775 561",
                  "CLabel_AllMessage=289 463 775 541"});
    take(extern_);

    Writer led;
    led.Section("WorkStateLed");
    led.Keys({"InfoTitle=0 0 50 18", "InfoSentence=52 0 102 18", "InfoTime=104 0 235 18",
              "InfoFileName=0 19 235 37", "OperateTitle=0 38 58 56", "CurOperate=60 38 235 56",
              "Operate1=0 57 56 75", "Operate2=60 57 116 75", "Operate3=120 57 176 75", "Operate4=180 57 236 75",
              "ExamTitle=0 76 58 96", "ExamState=60 76 117 96", "ExamNo=119 76 176 96", "ExamTime=178 76 235 96"});
    take(led);

    Writer max;
    max.Section("PolygonMax");
    // Eight points trace nearly the whole 800 by 600 area with each corner cut by 7 or 8 pixels,
    // such as from (1, 8) to (9, 1).
    max.Keys({"pointcount=8", "Point0=1 8", "Point1=9 1", "Point2=792 1", "Point3=799 8", "Point4=799 591",
              "Point5=792 598", "Point6=7 598", "Point7=1 592"});
    take(max);

    Writer min;
    min.Section("PolygonMin");
    // PolygonMin is the plain rectangle of the top 452 rows.
    min.Keys({"pointcount=4", "Point0=0 0", "Point1=800 0", "Point2=800 452", "Point3=0 452"});
    take(min);

    Writer bitmap;
    bitmap.Section("Bitmap");
    bitmap.Keys({"BitmapNums=4", "Bitmap0=main.bmp", "Bitmap1=normal.bmp", "Bitmap2=lbuttondown.bmp",
                 "Bitmap3=Disable.bmp"});
    take(bitmap);

    Writer main;
    main.Section("Main");
    // ControlNums must equal Controls().size(), and the main bitmap's rectangle matches kSkinWidth
    // and kSkinHeight.
    main.Keys({"ControlNums=58", "MainBitmap=0    0 0 800 600"});
    take(main);

    Writer controls;
    auto table = Controls();
    // All 58 control sections go into one block, in table order.
    for (std::size_t i = 0; i < table.size(); ++i) WriteControl(controls, static_cast<int>(i), table[i]);
    take(controls);

    Writer color;
    color.Section("Color");
    color.Keys({"TextWindowBK=0 52 90", "TextWindow=255 255 255", "ChatWindowBK=0 52 90", "ChatWindow=255 255 255",
                "ChatLogsWindowBK=0 52 90", "ChatLogsWindow=255 255 255", "ExamWindowBK=0 52 90",
                "ExamWindow=255 255 255", "Waveform=0 0 255", "BookMarkSeperator=255 0 0", "BookMarkNumber=0 255 0",
                "Caret=255 255 0", "StateNormal=255 255 255", "StateEmphasis=0 255 0",
                "FontStateNormal=-12 0 0 0 400 0 0 0 134 0 0 0 0",
                "FontStateEmphasis=-12 0 0 0 700 0 1 0 134 0 0 0 0"});
    take(color);
    return blocks;
}

std::string DefaultSkinIniText() {
    std::string text;
    // The joined text is the blocks in order, Parameter first and Color last.
    for (const auto& block : DefaultSkinIniBlocks()) text += block;
    return text;
}

}  // namespace defskin
