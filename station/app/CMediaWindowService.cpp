/*
 * Adapts a CMediaWnd to the classroom controller: player and waveform calls are forwarded to the
 * window. The window's callbacks for host values, owner actions and skin data are answered from
 * the CLangMachine, main dialog and skin that Init records. Init must come first. Before it, or
 * when the owner is not a CLangMachine, each controller-backed answer falls back to an idle
 * default. fileOpen_ tracks the last open so IsOpen can report a file without a graph, and
 * envelope_ holds the copy that EnvelopeBytes hands out.
 */
#include "station/app/CMediaWindowService.h"

#include <QTimer>

#include "platform/base/DebugLog.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/widgets/QtText.h"
#include "platform/win/Messages.h"
#include "station/app/CStationDlg.h"
#include "station/app/StationGlobals.h"
#include "station/common/Translation.h"
#include "station/controller/CLangMachine.h"
#include "station/controller/MediaFlags.h"
#include "station/outside/CHookLibrary.h"
#include "ui/bitmap/DIB.h"
#include "ui/colors/SkinColors.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinCommands.h"
#include "ui/skin/SkinWindow.h"

namespace {

// Field ids that SetTextField routes to the main dialog's sync text and question displays; other
// ids are ignored.
constexpr int kSyncTextField = 1077;
constexpr int kQuestionField = 1079;

}  // namespace

// All construction arguments go to the window; the service's own pointers stay null until Init.
CMediaWindowService::CMediaWindowService(std::string iniPath, CCaptureDevices* devices,
                                         sound::PeriodicTimerFactory timerFactory)
    : window_(std::move(iniPath), devices, std::move(timerFactory)) {}

CMediaWindowService::~CMediaWindowService() = default;

// Copies field by field; all seven WAVEFORMATEX fields are assigned, so the uninitialised local is
// fully set before it is returned.
WAVEFORMATEX CMediaWindowService::ToWaveFormat(const classroom::WaveFormatEx& format) {
    WAVEFORMATEX w;
    w.wFormatTag = format.formatTag;
    w.nChannels = format.channels;
    w.nSamplesPerSec = format.samplesPerSec;
    w.nAvgBytesPerSec = format.avgBytesPerSec;
    w.nBlockAlign = format.blockAlign;
    w.wBitsPerSample = format.bitsPerSample;
    w.cbSize = format.extraSize;
    return w;
}

// ---------------------------------------------------------------- life

void CMediaWindowService::Init(Role role, int windowId, CSkinWindow* mainDialog, win::MessageTarget* owner,
                               int classroom, CSkin* skin) {
    // A dynamic_cast, so an owner of any other type leaves controller_ null and the host answers
    // stay idle.
    controller_ = dynamic_cast<CLangMachine*>(owner);
    dialog_ = mainDialog;
    skin_ = skin;
    // Kept as a handle so PostWaveMessage can post without the owner object; 0 means no owner, and
    // posts are then dropped.
    owner_ = owner != nullptr ? owner->Hwnd() : 0;
    const CMediaWnd* master = nullptr;
    // Only a slave window looks up a master, through the controller's Master(), and only when that
    // is itself a CMediaWindowService; otherwise master_ stays null.
    if (windowId == CMediaWnd::kPlayerSlave && controller_ != nullptr) {
        if (auto* service = dynamic_cast<CMediaWindowService*>(controller_->Master())) master = &service->Window();
    }
    // Stored atomically because the position timer thread reads it through MasterWindow.
    master_.store(master);
    const int station = role == Role::Teacher ? CMediaWnd::kStationTeacher : CMediaWnd::kStationStudent;
    window_.Init(station, windowId, mainDialog, owner_, this, classroom, this, this);
}

void CMediaWindowService::Destroy() {
    window_.Destroy();
    // Cleared so IsOpen afterwards depends only on whether the window still holds a graph.
    fileOpen_ = false;
}

// ---------------------------------------------------------------- player

bool CMediaWindowService::OpenMediaFile(WStringView path, float lengthMs, bool force) {
    fileOpen_ = window_.OpenMediaFile(path, lengthMs, force);
    return fileOpen_;
}

void CMediaWindowService::CloseMedia() {
    window_.CloseMedia();
    fileOpen_ = false;
}

// True after a successful open even when no graph is held, or whenever the window holds a graph.
bool CMediaWindowService::IsOpen() const { return fileOpen_ || window_.Graph() != nullptr; }

void CMediaWindowService::SetAudioBuffers(int count, int pcmPreset, int bufferMs) {
    window_.SetCaptureBuffers(count, pcmPreset, bufferMs);
}

// The window keeps a copy of the request as built (GetCastRequest).
void CMediaWindowService::BuildCastGraph(CastRequest& request) {
    const HRESULT hr = window_.BuildCastGraph(request);
    // Any result other than 1 is only logged with the player role and code; the caller sees no
    // error.
    if (hr != 1) DebugLogf("media", "player %d: graph not built (0x%08x)", window_.PlayerRole(), static_cast<unsigned>(hr));
}

void CMediaWindowService::ProbeCastFormats(CastRequest& request) {
    const HRESULT hr = window_.ProbeCastFormats(request);
    if (hr != 1) DebugLogf("media", "player %d: formats not probed (0x%08x)", window_.PlayerRole(), static_cast<unsigned>(hr));
}

std::array<std::uint8_t, kAudioTypeBlockSize> CMediaWindowService::AudioTypeBlock() const {
    // Zero-initialised so bytes past the end of a shorter source block stay zero.
    std::array<std::uint8_t, kAudioTypeBlockSize> block{};
    const auto source = window_.AudioTypeBlock();
    std::copy(source.begin(), source.end(), block.begin());
    return block;
}

std::array<std::uint8_t, kVideoTypeBlockSize> CMediaWindowService::VideoTypeBlock() const {
    std::array<std::uint8_t, kVideoTypeBlockSize> block{};
    const auto source = window_.VideoTypeBlock();
    std::copy(source.begin(), source.end(), block.begin());
    return block;
}

void CMediaWindowService::SetTypeBlocks(std::span<const std::uint8_t, kAudioTypeBlockSize> audio,
                                        std::span<const std::uint8_t, kVideoTypeBlockSize> video) {
    window_.SetTypeBlocks(audio, video);
}

void CMediaWindowService::SetVideoRect(int left, int top, int width, int height) {
    window_.SetVideoRect(left, top, width, height);
}

void CMediaWindowService::StartRecordFile(WStringView path, float leadMs, const classroom::WaveFormatEx& format) {
    if (window_.StartRecordFile(path, leadMs, ToWaveFormat(format)) != 1)
        DebugLogf("media", "player %d: recording file not made", window_.PlayerRole());
}

// ---------------------------------------------------------------- waveform

void CMediaWindowService::GetPlayInfo(classroom::WavePlayStateBytes& state) {
    waveform::WavePlayState info;
    window_.GetPlayInfo(info);
    // Zeroed first so any bytes that WriteTo leaves alone are 0 rather than stale.
    state.fill(0);
    info.WriteTo(state);
}

void CMediaWindowService::SetWaveState(const classroom::WavePlayStateBytes& state) {
    // ReadFrom yields nothing for a record it rejects; then neither the target position nor the
    // wave state changes.
    const auto info = waveform::WavePlayState::ReadFrom(state);
    if (!info) {
        DebugLogf("media", "player %d: play state refused", window_.PlayerRole());
        return;
    }
    // The teacher's position is as far as the master may play ahead.
    if (window_.PlayerRole() == CMediaWnd::kPlayerMaster) window_.SetTargetPosition(info->position);
    window_.SetWaveState(*info);
}

std::span<const std::uint8_t> CMediaWindowService::EnvelopeBytes() const {
    // The copy lives in the mutable envelope_, so the returned span is valid only until the next
    // call; without a wave view it is empty.
    if (window_.HasWaveView())
        envelope_ = window_.WaveView().EnvelopeBytes();
    else
        envelope_.clear();
    return envelope_;
}

bool CMediaWindowService::WriteEnvelope(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    // False when there is no wave view, and nothing is written.
    return window_.HasWaveView() && window_.WaveView().WriteEnvelope(offset, bytes);
}

void CMediaWindowService::LoadWaveLayout() {
    if (skin_ != nullptr && window_.HasWaveView()) window_.WaveView().LoadSkin();
}

// ---------------------------------------------------------------- host

int CMediaWindowService::LessonMode() const {
    return static_cast<int>(controller_ != nullptr ? controller_->LessonCtrl().GetMode() : TeachMode::None);
}

int CMediaWindowService::ClassState() const {
    // Without a controller the class counts as after class; the enum is returned as its int value.
    return static_cast<int>(controller_ != nullptr ? controller_->LessonCtrl().GetState() : ClassState::AfterClass);
}

double CMediaWindowService::DefaultRate() const {
    return controller_ != nullptr ? controller_->LessonCtrl().GetDefaultRate() : 1.0;
}

bool CMediaWindowService::PositionTimerOff() const {
    return controller_ != nullptr && controller_->LessonCtrl().IsPositionTimerOff();
}

bool CMediaWindowService::AudioOnlyMaterial() const { return g_bAudioOnlyMaterial.load(); }

void CMediaWindowService::SetLiveRecording(bool on) { g_bLiveRecording.store(on); }

void CMediaWindowService::StopKeyboardHook() { CHookLibrary::StopHook(); }

bool CMediaWindowService::ContinuePlay() const {
    // Called from the position timer thread: controller_ does not change after Init, and the flag
    // is an atomic load.
    return controller_ != nullptr && controller_->LessonCtrl().m_bContinuePlay.load();
}

// ---------------------------------------------------------------- wave owner

void CMediaWindowService::PostWaveMessage(unsigned message) {
    // Posted with both parameters 0.
    if (owner_ != 0) win::PostMessage(owner_, message, 0, 0);
}

// The view asks while it draws: the players stop once the drawing is over.
void CMediaWindowService::OnStop() {
    if (controller_ == nullptr || !window_.HasWaveView()) return;
    CLangMachine* controller = controller_;
    // A zero-delay single shot runs the stop from the event loop after the current drawing
    // returns. With the view as context object, the call is dropped if the view is destroyed
    // first. The controller pointer is copied into the lambda.
    QTimer::singleShot(0, &window_.WaveView(), [controller] { controller->OnStop(); });
}

bool CMediaWindowService::SyncTextPreview() const {
    return controller_ != nullptr && controller_->LessonCtrl().GetSyncTextPreview();
}

int CMediaWindowService::SyncTextDelaySeconds() const { return Station().syncTextDelayTime; }

namespace {

// Maps an item kind to the controller's sync text or question editor; any other kind, or no
// controller, gives null.
ITextEditor* EditorOf(const CLangMachine* controller, int kind) {
    if (controller == nullptr) return nullptr;
    if (kind == static_cast<int>(classroom::kItemSyncText)) return controller->SyncTextEditor();
    if (kind == static_cast<int>(classroom::kItemQuestion)) return controller->QuestionEditor();
    return nullptr;
}

}  // namespace

std::vector<LessonItem> CMediaWindowService::LessonItems(int kind) const {
    std::vector<LessonItem> items;
    const ITextEditor* editor = EditorOf(controller_, kind);
    if (editor == nullptr) return items;
    // Each editor item becomes a LessonItem of its time in milliseconds and its text as a QString,
    // in editor order.
    for (std::size_t i = 0; i < editor->ItemCount(); ++i) {
        const classroom::TextItem& item = editor->Item(i);
        items.push_back({item.timeMs, ToQString(item.text)});
    }
    return items;
}

void CMediaWindowService::SendLessonItem(int kind, int index) {
    const ITextEditor* editor = EditorOf(controller_, kind);
    // Out-of-range indexes are ignored: with 3 items, index 3 or -1 sends nothing.
    if (editor == nullptr || index < 0 || static_cast<std::size_t>(index) >= editor->ItemCount()) return;
    controller_->LessonCtrl().SendTextItem(editor->Item(static_cast<std::size_t>(index)));
}

void CMediaWindowService::SendClearLine(int kind) {
    if (controller_ == nullptr) return;
    // A TextItem with only its kind set is sent as the clearing line.
    classroom::TextItem clear;
    clear.kind = static_cast<std::uint32_t>(kind);
    controller_->LessonCtrl().SendTextItem(clear);
}

void CMediaWindowService::SetTextField(int id, const QString& text) {
    // Only a CStationDlg has the text fields; any other dialog, or none, ignores the call.
    auto* dialog = dynamic_cast<CStationDlg*>(dialog_);
    if (dialog == nullptr) return;
    if (id == kSyncTextField) dialog->SetSyncText(FromQString(text));
    if (id == kQuestionField) dialog->SetQuestionText(FromQString(text));
}

void CMediaWindowService::SetNoticeText(const QString& caption, const QString& text) {
    // Caption and text are both translated before the controller shows them.
    if (controller_ != nullptr) controller_->ShowNotice(GetLangString(FromQString(caption)), GetLangString(FromQString(text)));
}

void CMediaWindowService::ShowMessage(const QString& text) {
    // The title comes from the main dialog when there is one, else from the fixed caption; the
    // owner handle is 0 when there is no dialog.
    const WString title = dialog_ != nullptr ? FromQString(dialog_->windowTitle()) : WString(u"Voxlore");
    win::MessageBox(dialog_ != nullptr ? dialog_->Hwnd() : 0, GetLangString(FromQString(text)), title,
                    win::MB_OK | win::MB_ICONWARNING);
}

// ---------------------------------------------------------------- skin

bool CMediaWindowService::WaveArea(const QString& name, QRect& windowRect, QImage& background) {
    // False without a skin or when the skin has no display area of that name; the out parameters
    // are then untouched.
    if (skin_ == nullptr) return false;
    RECT window{}, source{};
    CDIB* picture = nullptr;
    if (!skin_->GetDisplayArea(FromQString(name), &window, &source, &picture, nullptr)) return false;
    windowRect = ToQRect(window);
    // The picture behind the view is the area's size, taken at the source rectangle.
    const CRect from(source.left, source.top, source.left + windowRect.width(), source.top + windowRect.height());
    background = picture != nullptr ? picture->ToImage(from) : QImage();
    // A missing picture gives a null image, and a cut that comes back at another size also fails
    // this check. Either way the background becomes a black image of the area's size.
    if (background.size() != windowRect.size()) {
        QImage filled(windowRect.size(), QImage::Format_RGB32);
        filled.fill(Qt::black);
        background = filled;
    }
    return true;
}

WaveColors CMediaWindowService::Colors() const {
    WaveColors colors;
    // Each view colour comes from the program's colour scheme rather than from the skin.
    colors.waveform = ToQColor(g_SkinColors.Waveform);
    colors.markSeparator = ToQColor(g_SkinColors.BookMarkSeperator);
    colors.markNumber = ToQColor(g_SkinColors.BookMarkNumber);
    colors.caret = ToQColor(g_SkinColors.Caret);
    colors.muteTick = ToQColor(g_SkinColors.MarkSeperatorRgn);
    return colors;
}

int CMediaWindowService::SeekingBarMax() const {
    return skin_ != nullptr ? skin_->GetSliderMax(skin::name::SeekingBar) : 0;
}

void CMediaWindowService::SetSeekingBarPos(int pos) {
    if (skin_ != nullptr) skin_->SetSliderPos(skin::name::SeekingBar, pos, FALSE);
}
