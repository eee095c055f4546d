// Teacher to students, end to end in two test hosts. This process is the
// teacher in host 0: its class-room channel and its master media window,
// driven the way material and live teaching drive them (step records built
// for the step, probed, sent as step packets, the graph built and played).
// The student is a station of its own in host 1 (lxstudent_station: the
// classroom controller in the student role with the program's media
// windows), logged in and in class; it receives through Hathermoor on the
// step records it is sent, plays to its ALSA file device and records the
// master track. Checked: the tone the student heard and recorded (frequency
// and length), the recording's format, and the same under loss.
#include <gtest/gtest.h>
#include <QWidget>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "filters/cast/CastTestSupport.h"
#include "media/devices/CCaptureDevices.h"
#include "media/graph/GraphHelpers.h"
#include "media/window/CMediaWnd.h"
#include "MediaWindowTestSupport.h"
#include "platform/base/Module.h"
#include "platform/win/Messages.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "station/app/MediaFramework.h"
#include "station/lesson/CLessonCtrl.h"
#include "station/lesson/StepRecordBuilder.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/CommandWords.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/SocketSupport.h"
#include "support/AlsaFileDevice.h"
#include "support/DecodedMedia.h"
#include "support/MediaFixtures.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kClassroom = 9;
constexpr int kRate = 22050;
constexpr int kChannels = 2;
constexpr double kToneHz = 440.0;
constexpr double kToneSeconds = 2.0;
constexpr std::int64_t kUnitsPerSecond = 10'000'000;

// What the teacher's window reads of its controller: a lesson in class.
struct TeacherValues : TestMediaHost {
    TeacherValues() {
        mode = 102;
        classState = kStateInClass;
        audioOnly = true;
    }
};

// A microphone on the ALSA capture device: the device's input file becomes
// a pipe that gets the sound 40 ms at a time in real time (a file would be
// read at once), then silence until the end.
class Microphone {
public:
    Microphone(const std::string& path, std::vector<std::uint8_t> sound) : path_(path), sound_(std::move(sound)) {
        ::unlink(path.c_str());
        if (::mkfifo(path.c_str(), 0600) == 0) fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ >= 0) thread_ = std::thread([this] { Speak(); });
    }
    ~Microphone() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    // The sound starts with the next buffer.
    void Start() { listening_ = true; }

private:
    void Speak() {
        constexpr std::size_t kBuffer = 3528;  // 40 ms of 22,050 Hz 16-bit stereo
        std::vector<std::uint8_t> silence(kBuffer, 0);
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        std::size_t at = 0;
        while (!stop_) {
            // The device's clock: one buffer every 40 ms.
            next.tv_nsec += 40'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {}
            // Nobody listening yet (or a stalled reader): the sound is lost,
            // as a microphone's would be, instead of piling up in the pipe.
            int unread = 0;
            if (::ioctl(fd_, FIONREAD, &unread) == 0 && unread > 0) continue;
            const std::uint8_t* p = silence.data();
            if (listening_ && at < sound_.size()) {
                p = sound_.data() + at;
                at += kBuffer;
            }
            if (::write(fd_, p, kBuffer) != static_cast<ssize_t>(kBuffer)) return;
        }
    }

    std::string path_;
    std::vector<std::uint8_t> sound_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> listening_{false};
    std::thread thread_;
};

// A loudspeaker on the ALSA playback device: the device's output file
// becomes a small pipe taken 40 ms at a time in real time, so a file graph
// plays at its own pace (ALSA's null device would take it all at once).
class Speaker {
public:
    explicit Speaker(const std::string& path) {
        ::unlink(path.c_str());
        if (::mkfifo(path.c_str(), 0600) == 0) fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        ::fcntl(fd_, F_SETPIPE_SZ, 8192);
        thread_ = std::thread([this] { Listen(); });
    }
    ~Speaker() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    std::size_t Bytes() const {
        std::lock_guard lock(mutex_);
        return heard_.size();
    }

private:
    void Listen() {
        std::vector<std::uint8_t> buffer(3528);
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (!stop_) {
            next.tv_nsec += 40'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {}
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n <= 0) continue;
            std::lock_guard lock(mutex_);
            heard_.insert(heard_.end(), buffer.begin(), buffer.begin() + n);
        }
        // What the device still writes as it closes goes nowhere.
        while (::read(fd_, buffer.data(), buffer.size()) > 0) {}
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> heard_;
    std::thread thread_;
};

struct ToneSpan {
    double seconds = 0;    // from the first to the last sounding frame
    double frequency = 0;  // over that span
    double after = 0;      // quiet after it
};

// The part of 16-bit PCM (channel 0) that sounds, and its frequency.
ToneSpan Sounding(const std::vector<std::int16_t>& samples, int channels) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    std::size_t first = frames, last = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        if (std::abs(samples[i * channels]) > 1000) {
            first = std::min(first, i);
            last = i;
        }
    }
    ToneSpan span;
    if (first >= frames) return span;
    span.seconds = static_cast<double>(last - first + 1) / kRate;
    span.after = static_cast<double>(frames - last - 1) / kRate;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = first * channels; i < (last + 1) * channels; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(samples[i] & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((samples[i] >> 8) & 0xFF));
    }
    span.frequency = MeasureFrequencyS16(bytes, kRate, static_cast<unsigned>(channels));
    return span;
}

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

// The context of a material Listen step over the whole file, in class.
StepBuildContext MaterialListen(const std::string& file, double seconds) {
    StepBuildContext c;
    c.teachMode = TeachMode::Material;
    c.classState = ClassState::InClass;
    c.masterFile = FromUtf8(file);
    c.range = {0, static_cast<std::int64_t>(seconds * kUnitsPerSecond)};
    return c;
}

class TeacherToStudent : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private network namespace (scripts/netns-run.sh)";
        ASSERT_TRUE(hosts_.Ok());
        ASSERT_TRUE(plugins_.Ok()) << plugins_.Error();
        fs::create_directories(tmp_.File("student/sound"));
        fs::create_directories(tmp_.File("teacher"));
        // The student's sound device: every stream opened on it plays into a
        // file of its own (a renderer the graph silenced and the grab
        // filter's player both play on it, where a sound card would mix them).
        studentAlsaPath_ = "/usr/share/alsa/alsa.conf:" +
                           WriteFile(tmp_.File("student/asound.conf"),
                                     "pcm.!default {\n  type asym\n"
                                     "  playback.pcm { type file slave.pcm \"null\" format \"raw\" file \"|exec cat > " +
                                         tmp_.File("student/sound") + "/played-$$.raw\" }\n"
                                     "  capture.pcm { type null }\n}\n");
        teacherAlsa_.emplace(tmp_.File("teacher"));
        speaker_.emplace(teacherAlsa_->PlayedPath());
        ASSERT_TRUE(speaker_->Ok());
        InstallMediaFramework();
        OverrideProgramFolder(tmp_.File("teacher") + "/");
        inHost0_.emplace(hosts_, 0);
        ASSERT_TRUE(teacher_.Init(Role::Teacher, 0, owner_.Hwnd(), kClassroom));
        parent_.resize(800, 600);
        parent_.show();
    }
    void TearDown() override {
        if (master_) master_->Destroy();
        master_.reset();
        microphone_.reset();
        if (devices_) {
            devices_->ReleaseMonikers();
            devices_->ResetAudioCaptureFilter();
            devices_->ResetVideoCaptureFilter();
        }
        if (student_) {
            student_->WriteLine("quit");
            EXPECT_EQ(student_->Wait(60s), 0) << "the student ends";
            student_.reset();
        }
        teacher_.Close();
        speaker_.reset();
        inHost0_.reset();
        RemoveMediaFramework();
        OverrideProgramFolder("");
        teacherAlsa_.reset();
    }

    // Lets the teacher's messages run until done (or the deadline).
    template <typename Done>
    bool PumpUntil(Done done, std::chrono::milliseconds deadline = 60s) {
        return testwait::WaitUntil(
            [&] {
                win::PumpMessages();
                return done();
            },
            deadline);
    }

    // The student's state line, asked afresh.
    std::string StudentStatus() {
        student_->WriteLine("status");
        std::string line;
        const bool got = student_->WaitForLine("status ", 30s, &line);
        return got ? line : std::string();
    }
    bool StudentReaches(const std::string& needle, std::chrono::milliseconds deadline = 60s) {
        return PumpUntil([&] { return StudentStatus().find(needle) != std::string::npos; }, deadline);
    }

    // Starts the student in host 1 and logs it in, in class, in mode, with
    // both tracks recorded in 22,050 Hz 16-bit stereo.
    void StartStudent(TeachMode mode) {
        const std::string folder = tmp_.File("student") + "/";
        student_ = hosts_.Spawn(1, {LX_STUDENT_PATH, "--classroom", std::to_string(kClassroom), "--folder", folder},
                                {"ALSA_CONFIG_PATH=" + studentAlsaPath_, "HOME=" + folder, "XDG_RUNTIME_DIR=" + folder});
        ASSERT_TRUE(student_);
        std::string ready;
        ASSERT_TRUE(student_->WaitForLine("ready ", 60s, &ready));
        recording_ = ready.substr(ready.find("master=") + 7);
        ASSERT_TRUE(PumpUntil([&] { return loginFrom_ != 0; })) << "the student asks to log in";
        classroom::RosterEntry entry;
        entry.computerName = loginName_;
        entry.displayName = u"Alice";
        teacher_.SendLoginReply(loginFrom_, 1, entry);
        ASSERT_TRUE(StudentReaches("loggedin=1"));

        teacher_.SetClassState(ClassState::InClass);
        teacher_.SendClassState();
        teacher_.SetTeachMode(mode);
        classroom::RecordFormat format;
        format.format = {1, kChannels, kRate, kRate * 4, 4, 16, 0};
        teacher_.SendPrepareFormats(&format, &format);
        ASSERT_TRUE(StudentReaches("class=101 mode=" + std::to_string(static_cast<int>(mode)) + " station=102"));
    }

    CMediaWnd& MakeMaster(CCaptureDevices* devices, int mode) {
        host_.mode = mode;
        master_ = std::make_unique<CMediaWnd>(tmp_.File("teacher/dll.ini"), devices);
        EXPECT_EQ(master_->Init(CMediaWnd::kStationTeacher, CMediaWnd::kPlayerMaster, &parent_, owner_.Hwnd(), &host_,
                                kClassroom, nullptr, nullptr),
                  1);
        // The teacher records the lesson's master track, as its controller
        // starts it with the lesson (22,050 Hz 16-bit stereo).
        const WString track = FromUtf8(tmp_.File("teacher/TeacherTrack.wav"));
        EXPECT_EQ(master_->StartRecordFile(track, 0, media::MakePcmFormat(11)), 1);
        master_->SetRecordingPath(track);
        return *master_;
    }

    // Runs the step's records as the teacher's controller does: the opening
    // record probed and sent, then the play record sent, the graph built and
    // played. Returns once the teacher's window reports the end.
    void RunStep(const StepBuild& build) {
        ASSERT_EQ(build.records.size(), 2u);
        StepRecord open = build.records[0];
        const StepRecord& play = build.records[1];
        ASSERT_EQ(master_->ProbeCastFormats(open.masterCast), 1);
        ASSERT_EQ(open.masterCast.sendAudio, 1) << "the sound can be sent";
        std::copy(master_->AudioTypeBlock().begin(), master_->AudioTypeBlock().end(), open.audioType.begin());
        std::copy(master_->VideoTypeBlock().begin(), master_->VideoTypeBlock().end(), open.videoType.begin());
        teacher_.SendStepRecord(open);
        ASSERT_TRUE(StudentReaches("master=3")) << "the student's receive graph runs";
        teacher_.SendStepRecord(play);
        // The controller's lead-in before the teacher plays: the class is ready.
        ASSERT_TRUE(StudentReaches("timer=1")) << "the student plays its step";
        ASSERT_EQ(master_->BuildCastGraph(open.masterCast), 1);
        ended_ = false;
        master_->PlayGraph(play.masterStart, play.masterStop);
    }

    // The student's recording once its window let it go (after the Stop
    // command), and what its device played.
    // Once the student has played the tone out (its device shows the tone
    // and quiet after it), the teacher stops the lesson and the student's
    // window lets its recording go.
    void StopStudent(double seconds, bool waitHeard) {
        if (waitHeard) {
            EXPECT_TRUE(PumpUntil([&] {
                const ToneSpan heard = StudentHeard();
                return heard.seconds >= seconds - 0.15 && heard.after >= 0.3;
            })) << "the student plays the tone out";
        }
        // The student's recording catches up with the position the teacher
        // reported last (asked now and then: the teacher's ticks keep running).
        const std::int64_t reported = reported_;
        auto asked = std::chrono::steady_clock::now() - 1s;
        EXPECT_TRUE(PumpUntil([&] {
            if (std::chrono::steady_clock::now() - asked < 300ms) return false;
            asked = std::chrono::steady_clock::now();
            const std::string status = StudentStatus();
            const auto at = status.find("position=");
            return at != std::string::npos && std::stoll(status.substr(at + 9)) >= reported - 500'000;
        })) << "the student records up to the teacher's position " << reported;
        teacher_.SendStudentCommand(classroom::CommandWord::Stop);
        ASSERT_TRUE(StudentReaches("master=0")) << "the student's graph is released";
    }

    void CheckHeard(double seconds, double tolerance) {
        const ToneSpan heard = StudentHeard();
        EXPECT_NEAR(heard.frequency, kToneHz, 5.0) << "the student heard the tone";
        EXPECT_NEAR(heard.seconds, seconds, tolerance) << "all of it";
    }

    void CheckRecorded(double seconds, double tolerance) {
        const fixtures::DecodedMedia recorded = fixtures::DecodeMedia(recording_);
        ASSERT_TRUE(recorded.ok) << recording_;
        EXPECT_EQ(recorded.container, "wav");
        EXPECT_EQ(recorded.sampleRate, kRate);
        EXPECT_EQ(recorded.channels, kChannels);
        const ToneSpan kept = Sounding(recorded.samples, recorded.channels);
        EXPECT_NEAR(kept.frequency, kToneHz, 5.0) << "the recording holds the tone";
        EXPECT_NEAR(kept.seconds, seconds, tolerance) << "all of it";
    }

    // Every twentieth audio datagram arriving at the student's host is dropped.
    void DropAudioAtTheStudent() {
        ASSERT_EQ(hosts_.Exec(1, "nft add table inet t && nft add chain inet t c '{ type filter hook input priority 0; }' && "
                                 "nft add rule inet t c udp dport 4062 numgen inc mod 20 == 0 counter drop"),
                  0);
    }
    // Datagrams the rule above dropped so far.
    long DroppedAtTheStudent() {
        const std::string out = tmp_.File("nft.txt");
        if (hosts_.Exec(1, "nft list chain inet t c > " + out) != 0) return -1;
        const std::string text = ReadFile(out);
        const auto at = text.find("counter packets ");
        return at == std::string::npos ? -1 : std::stol(text.substr(at + 16));
    }

    // Material teaching: a Listen step on a tone WAV.
    void MaterialLesson(bool loss) {
        if (loss) {
            ASSERT_NO_FATAL_FAILURE(DropAudioAtTheStudent());
        }
        ASSERT_NO_FATAL_FAILURE(StartStudent(TeachMode::Material));
        const std::string wav = fixtures::WriteToneWav(tmp_.File("teacher/tone.wav"), kRate, kChannels, 16, kToneSeconds);
        MakeMaster(nullptr, 102);
        ASSERT_TRUE(master_->OpenMediaFile(FromUtf8(wav), static_cast<float>(kToneSeconds * 1000), true));
        StepBuildContext context = MaterialListen(wav, kToneSeconds);
        ASSERT_NO_FATAL_FAILURE(RunStep(BuildStepRecords(step::kListen, context)));
        ASSERT_TRUE(PumpUntil([&] { return ended_.load(); })) << "the teacher's play ends";
        ASSERT_NO_FATAL_FAILURE(StopStudent(kToneSeconds, true));
        CheckHeard(kToneSeconds, loss ? 0.15 : 0.1);
        CheckRecorded(kToneSeconds, loss ? 0.15 : 0.1);
        if (loss) {
            EXPECT_GT(DroppedAtTheStudent(), 0) << "datagrams were lost";
        }
    }

    // Live teaching: the teacher's voice (the tone on the microphone) from
    // the capture graph of a Record step; loss drops every twentieth audio
    // datagram arriving at the student's host.
    void LiveLesson(bool loss) {
        if (loss) {
            ASSERT_NO_FATAL_FAILURE(DropAudioAtTheStudent());
        }
        microphone_.emplace(teacherAlsa_->CapturePath(), MakeToneS16(kRate, kChannels, kToneHz, kToneSeconds));
        ASSERT_TRUE(microphone_->Ok());
        ASSERT_NO_FATAL_FAILURE(StartStudent(TeachMode::Live));
        devices_ = std::make_unique<CCaptureDevices>(tmp_.File("teacher/devices.ini"));
        devices_->EnumDevices();
        MakeMaster(devices_.get(), IMediaHost::kModeLive);
        StepBuildContext context;
        context.teachMode = TeachMode::Live;
        context.classState = ClassState::InClass;
        context.masterFile = FromUtf8(tmp_.File("teacher/TeacherTrack.wav"));
        context.range = {0, static_cast<std::int64_t>((kToneSeconds + 2) * kUnitsPerSecond)};
        ASSERT_NO_FATAL_FAILURE(RunStep(BuildStepRecords(step::kRecord, context)));
        microphone_->Start();  // the teacher speaks
        ASSERT_NO_FATAL_FAILURE(StopStudent(kToneSeconds, true));
        master_->ReleaseGraph();
        CheckHeard(kToneSeconds, 0.15);
        CheckRecorded(kToneSeconds, 0.15);
        if (loss) {
            EXPECT_GT(DroppedAtTheStudent(), 0) << "datagrams were lost";
        }
    }

    // The longest tone among the streams the student played.
    ToneSpan StudentHeard() const {
        ToneSpan best;
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(tmp_.File("student/sound"), ec)) {
            const std::string bytes = ReadFile(f.path().string());
            const ToneSpan span = Sounding(Samples({bytes.begin(), bytes.end()}), kChannels);
            if (span.seconds > best.seconds) best = span;
        }
        return best;
    }

    LRESULT OnMessage(UINT msg, WPARAM, LPARAM l) {
        if (msg == WM_LM_PLAYEND || msg == WM_LM_GRAPHEVENT) ended_ = true;
        if (msg == WM_LM_PLAYTICK && master_) {
            // The controller's play tick: the class follows the teacher's position.
            waveform::WavePlayState info;
            master_->GetPlayInfo(info);
            classroom::WavePlayStateBytes bytes{};
            info.WriteTo(bytes);
            teacher_.SendMediaInfo(bytes, 0);
            reported_ = info.position;
        }
        if (msg != classroom::WM_LM_PACKET || l == 0) return 0;
        const classroom::ClassPacket& packet = classroom::PacketFromLParam(l);
        if (packet.type != classroom::kTypeControl) return 0;
        auto body = classroom::ParseCommandBody(packet.body, classroom::kMagicControl);
        if (!body || body->command != classroom::kCmdLogin) return 0;
        if (auto login = classroom::ReadLoginRequest(body->args); login && login->loggedIn == 0) {
            loginFrom_ = login->address;
            loginName_ = login->computerName;
        }
        return 0;
    }

    NetHosts hosts_{2};
    TempDir tmp_;
    casttest::CastPlugins plugins_{{"Feldspire", "Grisolde", "Hathermoor", "Marrowick", "Quillmere", "Ondrilla"}};
    std::string studentAlsaPath_;
    std::optional<AlsaFileDevice> teacherAlsa_;
    std::optional<Speaker> speaker_;
    std::optional<NetHosts::Enter> inHost0_;
    win::ScriptedMessageBoxes boxes_;
    win::FunctionTarget owner_{[this](UINT msg, WPARAM w, LPARAM l) { return OnMessage(msg, w, l); }};
    CLessonCtrl teacher_;
    QWidget parent_;
    TeacherValues host_;
    std::unique_ptr<CCaptureDevices> devices_;
    std::optional<Microphone> microphone_;
    std::unique_ptr<CMediaWnd> master_;
    std::unique_ptr<HostProcess> student_;
    std::string recording_;
    std::uint32_t loginFrom_ = 0;
    WString loginName_;
    std::atomic<bool> ended_{false};
    std::int64_t reported_ = 0;  // the position the teacher's last play tick sent
};


TEST_F(TeacherToStudent, MaterialToneIsHeardAndRecordedByTheStudent) { MaterialLesson(false); }

// Every twentieth audio datagram lost on the way in: the student still
// plays and records the whole tone.
TEST_F(TeacherToStudent, MaterialToneUnderLossKeepsItsLength) { MaterialLesson(true); }

// A clip with pictures: the student's receive graph has a video window
// too, and the clip's sound is heard and recorded.
TEST_F(TeacherToStudent, MaterialClipSendsItsPicturesAndItsSound) {
#if defined(__SANITIZE_THREAD__)
    // The clip's video renderers are made and destroyed from worker threads
    // through Qt's blocking queued calls, whose ordering ThreadSanitizer
    // cannot see in the uninstrumented Qt library.
    GTEST_SKIP() << "video renderers made across threads through Qt are not checkable under ThreadSanitizer";
#endif
    ASSERT_NO_FATAL_FAILURE(StartStudent(TeachMode::Material));
    fixtures::AviSpec spec;
    spec.seconds = kToneSeconds;
    spec.toneHz = kToneHz;
    spec.videoCodec = "mpeg4";
    const std::string avi = tmp_.File("teacher/clip.avi");
    fixtures::WriteTestAvi(avi, spec);
    host_.audioOnly = false;
    MakeMaster(nullptr, 102);
    ASSERT_TRUE(master_->OpenMediaFile(FromUtf8(avi), static_cast<float>(kToneSeconds * 1000), true));
    StepBuildContext context = MaterialListen(avi, kToneSeconds);
    const StepBuild build = BuildStepRecords(step::kListen, context);
    ASSERT_NO_FATAL_FAILURE(RunStep(build));
    EXPECT_TRUE(StudentReaches("video=1")) << "the student shows the pictures";
    ASSERT_TRUE(PumpUntil([&] { return ended_.load(); })) << "the teacher's play ends";
    ASSERT_NO_FATAL_FAILURE(StopStudent(kToneSeconds, true));
    CheckHeard(kToneSeconds, 0.15);
    CheckRecorded(kToneSeconds, 0.15);
}

TEST_F(TeacherToStudent, LiveVoiceIsHeardAndRecordedByTheStudent) { LiveLesson(false); }

// Every twentieth audio datagram is lost on the way in: the student still
// plays and records the whole tone (the source repeats what came before a
// gap), and nothing hangs.
TEST_F(TeacherToStudent, LiveVoiceUnderLossKeepsItsLength) { LiveLesson(true); }

}  // namespace
