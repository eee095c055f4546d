// Fakes of the controller's host and media windows that record what the
// controller asks of them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "station/controller/CLangMachine.h"

// Counts or records every call so a test can read afterwards what the controller asked of its
// host.
class FakeHost final : public IStationHost {
public:
    // Only the last settle time is kept; -1 means no unload has happened yet.
    void UnloadMirrorDriver(int settleMs) override {
        ++unloads;
        this->settleMs = settleMs;
    }
    void LoadHookLibrary() override { ++hookLoads; }
    // The count rises before onQuit runs, so the hook already sees this quit counted.
    void OnStationQuit() override {
        ++quits;
        if (onQuit) onQuit();
    }
    void AppendChatMessage(WStringView line) override { chat.emplace_back(line); }
    void ClearSyncText() override { ++syncTextCleared; }
    void BroadcastMessage(UINT msg, WPARAM w, LPARAM l) override { broadcasts.push_back({msg, w, l}); }
    void ReloadSkin(WStringView name) override { skins.emplace_back(name); }
    void MoveMainWindow(int x, int y) override { moves.push_back({x, y}); }

    // One BroadcastMessage call, with its arguments kept in call order.
    struct Broadcast {
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    int unloads = 0;
    int settleMs = -1;
    int hookLoads = 0;
    int quits = 0;
    int syncTextCleared = 0;
    std::function<void()> onQuit;
    std::vector<WString> chat;
    std::vector<Broadcast> broadcasts;
    std::vector<WString> skins;
    std::vector<std::pair<int, int>> moves;
};

// Answers queries from its public fields and records state changes in them. Calls that matter for
// ordering are appended as "name.Method" to a log that may be shared, so one log shows the order
// across the master and slave windows.
class FakeMediaWindow final : public IMediaWindow {
public:
    // With no log, Log records nothing.
    explicit FakeMediaWindow(std::vector<std::string>* log = nullptr, std::string name = "player")
        : log_(log), name_(std::move(name)) {}

    void Init(Role, int windowId, CSkinWindow*, win::MessageTarget*, int, CSkin*) override {
        id = windowId;
        Log("Init");
    }
    void Destroy() override { Log("Destroy"); }
    void CloseMedia() override { Log("CloseMedia"); }
    // Opening always succeeds and stores the path and length for tests to check.
    bool OpenMediaFile(WStringView path, float lengthMs, bool) override {
        openedFile = WString(path);
        openedLengthMs = lengthMs;
        Log("OpenMediaFile");
        return true;
    }
    void SetAudioBuffers(int, int, int) override {}
    void SetTrackPath(WStringView path) override { trackPath = WString(path); }
    int PlayState() const override { return playState; }
    bool HasVideoWindow() const override { return hasVideo; }
    bool IsFullScreen() const override { return fullScreen; }
    bool IsOpen() const override { return open; }
    void SetGraphBuilt(bool) override {}
    void SetPostStop(bool on) override { postStop = on; }
    void SetReceivedWaveData(bool on) override { receivedWave = on; }
    void SetCaption(WStringView text) override { caption = WString(text); }
    void BuildCastGraph(CastRequest& request) override {
        cast = request;
        Log("BuildCastGraph");
    }
    // The request is changed only when noVideoSender is set.
    void ProbeCastFormats(CastRequest& request) override {
        if (noVideoSender) request.sendVideo = 0;
        Log("ProbeCastFormats");
    }
    // This returns the copy made by the last BuildCastGraph; ClearCastRequest resets it to a
    // value-initialized request.
    const CastRequest& GetCastRequest() const override { return cast; }
    void ClearCastRequest() override { cast = {}; }
    std::array<std::uint8_t, kAudioTypeBlockSize> AudioTypeBlock() const override { return audioType; }
    std::array<std::uint8_t, kVideoTypeBlockSize> VideoTypeBlock() const override { return videoType; }
    void SetTypeBlocks(std::span<const std::uint8_t, kAudioTypeBlockSize> a,
                       std::span<const std::uint8_t, kVideoTypeBlockSize> v) override {
        std::copy(a.begin(), a.end(), audioType.begin());
        std::copy(v.begin(), v.end(), videoType.begin());
    }
    void ReleaseGraph() override { Log("ReleaseGraph"); }
    // Reports the end of play only while atEnd is set.
    int CheckPlayEnd() override { return atEnd ? 1 : 0; }
    void PlayGraph(std::int64_t start, std::int64_t stop) override {
        played.push_back({start, stop});
        Log("PlayGraph");
    }
    void Pause() override { Log("Pause"); }
    void Resume() override { Log("Resume"); }
    void StopPlay() override { Log("StopPlay"); }
    void SetReceiverActive(bool active) override { receiverActive = active; }
    void EnableAudioSend(bool enable) override { audioSend = enable; }
    void SetVolume(int attenuation) override { volume = attenuation; }
    void SetVideoRect(int, int, int, int) override {}
    void SetAudioFormat(int preset) override { audioFormat = preset; }
    void ToggleFullScreen() override {
        fullScreen = !fullScreen;
        Log("ToggleFullScreen");
    }
    void StartRecordFile(WStringView path, float leadMs, const classroom::WaveFormatEx&) override {
        recordPath = WString(path);
        recordLeadMs = leadMs;
        Log("StartRecordFile");
    }
    // Fills state from the playInfo a test prepared; SetWaveState stores and counts what the
    // controller sends.
    void GetPlayInfo(classroom::WavePlayStateBytes& state) override { state = playInfo; }
    void SetWaveState(const classroom::WavePlayStateBytes& state) override {
        waveState = state;
        ++waveStates;
    }
    std::vector<float> GetMarks() const override { return marks; }
    void SetMarks(std::span<const float> m) override { marks.assign(m.begin(), m.end()); }
    // The cast to int comes before the subtraction, so no marks gives -1 instead of a wrapped
    // unsigned value.
    int GetMarkUpperBound() const override { return static_cast<int>(marks.size()) - 1; }
    void SetCurrentMark(int item) override { currentMark = item; }
    std::span<const std::uint8_t> EnvelopeBytes() const override { return envelope; }
    // The length is compared with the space left after offset, not offset plus length, so the sum
    // cannot overflow. With 10 bytes, offset 8 and 3 bytes to write, 3 > 2 is refused and nothing
    // is written; the envelope never grows.
    bool WriteEnvelope(std::uint32_t offset, std::span<const std::uint8_t> bytes) override {
        if (offset > envelope.size() || bytes.size() > envelope.size() - offset) return false;
        std::copy(bytes.begin(), bytes.end(), envelope.begin() + offset);
        return true;
    }
    void RedrawWave(int) override { ++redraws; }
    void LoadWaveLayout() override {}

    int id = 0;
    WString trackPath;
    int playState = 0;
    bool hasVideo = false;
    bool fullScreen = false;
    bool open = false;
    bool postStop = false;
    bool receivedWave = false;
    bool atEnd = false;
    bool noVideoSender = false;  // the probe clears the request's video byte
    bool receiverActive = false;
    bool audioSend = false;
    int volume = 0;
    int audioFormat = -1;
    int currentMark = -1;
    int redraws = 0;
    int waveStates = 0;
    float recordLeadMs = 0;
    WString caption;
    WString recordPath;
    CastRequest cast;
    std::array<std::uint8_t, kAudioTypeBlockSize> audioType{};
    std::array<std::uint8_t, kVideoTypeBlockSize> videoType{};
    std::vector<std::pair<std::int64_t, std::int64_t>> played;
    classroom::WavePlayStateBytes playInfo{};
    classroom::WavePlayStateBytes waveState{};
    std::vector<float> marks;
    std::vector<std::uint8_t> envelope;

    WString openedFile;
    float openedLengthMs = 0;

private:
    // Entries take the form "master.Init" or "slave.PlayGraph".
    void Log(const char* what) {
        if (log_ != nullptr) log_->push_back(name_ + "." + what);
    }
    std::vector<std::string>* log_;
    std::string name_;
};
