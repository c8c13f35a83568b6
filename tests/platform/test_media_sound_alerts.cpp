// The alerts over a recording backend: which player a file goes to, what the switch and the
// source do, and the beep in place of any sound that cannot be played. Last, the Qt Multimedia
// players themselves, on a machine that may have no audio device.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <set>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "platform/media_sound_alerts.h"
#include "support/qt_app.h"

namespace {

class RecordingBackend : public SoundBackend {
public:
    explicit RecordingBackend(std::vector<std::string>& calls) : calls_(calls) {}
    void Beep() override { calls_.push_back("beep"); }
    bool PlayWave(const std::string& path, std::string& error) override {
        return start("wave:" + path, path, error);
    }
    bool PlayMedia(const std::string& path, std::string& error) override {
        return start("media:" + path, path, error);
    }
    bool StopWave(std::string&) override {
        calls_.push_back("stop-wave");
        return true;
    }
    bool StopMedia(std::string& error) override {
        calls_.push_back("stop-media");
        error = stopError;
        return stopError.empty();
    }

    std::set<std::string> missing;  // paths that cannot start
    std::string stopError;

private:
    bool start(const std::string& call, const std::string& path, std::string& error) {
        calls_.push_back(call);
        if (!missing.count(path)) return true;
        error = "missing " + path;
        return false;
    }
    std::vector<std::string>& calls_;
};

struct Alerts {
    Alerts() {
        auto b = std::make_unique<RecordingBackend>(calls);
        backend = b.get();
        alerts = std::make_unique<MediaSoundAlerts>(std::move(b));
    }
    std::vector<std::string> calls;
    RecordingBackend* backend = nullptr;
    std::unique_ptr<MediaSoundAlerts> alerts;
};

SoundSettings WithFile(int source, int status, const std::string& file) {
    SoundSettings s;
    s.source = source;
    s.status = status;
    for (std::string& f : s.files) f = "/other.WAV";
    s.files[3] = file;
    return s;
}

TEST(MediaSoundAlerts, PlaysTheKindsFileAsTheSettingsSay) {
    struct Case {
        const char* name;
        int source, status, kind;
        std::string file;
        bool missing;
        std::vector<std::string> calls;
    };
    const std::string gbkWave = G("/声音/撤单.WAV");
    const Case cases[] = {
        {"switch off", 0, 1, 3, "/s/a.WAV", false, {}},
        {"switch off, PC speaker", 1, 1, 3, "/s/a.WAV", false, {}},
        {"PC speaker", 1, 0, 3, "/s/a.WAV", false, {"beep"}},
        {"PC speaker beeps for any number", 1, 0, 9, "/s/a.WAV", false, {"beep"}},
        {"kind above the last", 0, 0, 7, "/s/a.WAV", false, {}},
        {"kind below the first", 0, 0, -1, "/s/a.WAV", false, {}},
        {"upper-case WAV: wave player", 0, 0, 3, "/s/a.WAV", false, {"wave:/s/a.WAV"}},
        {"GBK name", 0, 0, 3, gbkWave, false, {"wave:" + gbkWave}},
        {"lower-case wav: media player", 0, 0, 3, "/s/a.wav", false, {"media:/s/a.wav"}},
        {"mp3: media player", 0, 0, 3, "/s/a.mp3", false, {"media:/s/a.mp3"}},
        {"a dot in the folder only", 0, 0, 3, "/s.WAV/a", false, {"media:/s.WAV/a"}},
        {"missing file: beep", 0, 0, 3, "/s/gone.WAV", true, {"wave:/s/gone.WAV", "beep"}},
        {"missing media file: beep", 0, 0, 3, "/s/gone.mp3", true, {"media:/s/gone.mp3", "beep"}},
        {"empty path: beep", 0, 0, 3, "", true, {"media:", "beep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Alerts a;
        if (c.missing) a.backend->missing.insert(c.file);
        a.alerts->Configure(WithFile(c.source, c.status, c.file));
        a.alerts->PlaySoundAlert(c.kind);
        EXPECT_EQ(a.calls, c.calls);
    }
}

// A new alert cuts off the one still sounding in the other player; a failure reported after the
// start gives the beep for an alert, and goes to fileFailed (without a beep) for "播放".
TEST(MediaSoundAlerts, LateFailuresAndReplacedSounds) {
    Alerts a;
    SoundSettings s;
    s.files = {"/a.WAV", "/b.mp3", "/c.WAV", "", "", "", ""};
    a.alerts->Configure(s);
    std::vector<std::string> told;
    a.alerts->fileFailed = [&](const std::string& e) { told.push_back(e); };

    a.alerts->PlaySoundAlert(0);
    a.alerts->PlaySoundAlert(1);
    a.alerts->PlaySoundAlert(2);
    EXPECT_EQ(a.calls, (std::vector<std::string>{"wave:/a.WAV", "stop-wave", "media:/b.mp3",
                                                 "stop-media", "wave:/c.WAV"}));
    a.calls.clear();
    a.backend->failed(true, "bad data");
    EXPECT_EQ(a.calls, (std::vector<std::string>{"beep"}));
    a.backend->failed(true, "again");  // that sound is gone: nothing more
    EXPECT_EQ(a.calls, (std::vector<std::string>{"beep"}));
    EXPECT_TRUE(told.empty());

    a.calls.clear();
    std::string error;
    ASSERT_TRUE(a.alerts->PlayFile("/d.mid", error));
    a.backend->failed(false, "cannot decode");
    EXPECT_EQ(a.calls, (std::vector<std::string>{"media:/d.mid"}));
    EXPECT_EQ(told, (std::vector<std::string>{"cannot decode"}));
}

// "播放" plays whatever the switch and the source say and reports a failure instead of beeping;
// "停止" stops the player of the file's kind.
TEST(MediaSoundAlerts, TheTabsPlayAndStopIgnoreTheSettingsAndReport) {
    Alerts a;
    a.alerts->Configure(WithFile(1, 1, "/x.WAV"));
    std::string error;
    EXPECT_TRUE(a.alerts->PlayFile("/x.WAV", error));
    a.backend->missing.insert("/gone.mp3");
    EXPECT_FALSE(a.alerts->PlayFile("/gone.mp3", error));
    EXPECT_EQ(error, "missing /gone.mp3");
    EXPECT_TRUE(a.alerts->StopFile("/x.WAV", error));
    a.backend->stopError = "busy";
    EXPECT_FALSE(a.alerts->StopFile("/x.wav", error));
    EXPECT_EQ(error, "busy");
    EXPECT_EQ(a.calls, (std::vector<std::string>{"wave:/x.WAV", "stop-wave", "media:/gone.mp3",
                                                 "stop-wave", "stop-media"}));
}

// A short silent PCM wave file.
QByteArray SilentWave() {
    const quint32 rate = 8000, samples = 800;
    QByteArray data;
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i) data.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](quint16 v) { data.append(char(v & 0xFF)).append(char(v >> 8)); };
    data.append("RIFF");
    u32(36 + samples * 2);
    data.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    data.append("data");
    u32(samples * 2);
    data.append(QByteArray(int(samples * 2), '\0'));
    return data;
}

// The Qt players: a missing file beeps at once; files that exist play (or beep, without an
// audio device) without blocking, and stopping and going down with sounds under way is safe.
TEST(QtSoundBackend, PlaysWithOrWithoutAnAudioDevice) {
    TestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    for (const char* name : {"a.WAV", "b.wav"}) {
        QFile f(QString::fromStdString(folder + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SilentWave());
    }
    int beeps = 0;
    {
        MediaSoundAlerts alerts(MakeQtSoundBackend([&] { ++beeps; }));
        SoundSettings s;
        s.files = {folder + "gone.WAV", folder + "a.WAV", folder + "b.wav", "", "", "", ""};
        alerts.Configure(s);
        alerts.PlaySoundAlert(0);
        EXPECT_EQ(beeps, 1);
        std::string error;
        EXPECT_FALSE(alerts.PlayFile(folder + "gone.mp3", error));
        EXPECT_NE(error.find("gone.mp3"), std::string::npos);
        EXPECT_EQ(beeps, 1);

        // An existing file starts exactly when there is an audio device to play it on.
        const bool device = !QMediaDevices::defaultAudioOutput().isNull();
        EXPECT_EQ(alerts.PlayFile(folder + "a.WAV", error), device) << error;
        EXPECT_TRUE(alerts.StopFile(folder + "a.WAV", error));
        EXPECT_EQ(beeps, 1);

        QElapsedTimer timer;
        timer.start();
        alerts.PlaySoundAlert(1);
        alerts.PlaySoundAlert(2);
        alerts.PlaySoundAlert(1);
        EXPECT_LT(timer.elapsed(), 3000);
        PumpUntil([] { return false; }, 300);
        // Without an audio device each of the three existing files beeps in its place (a player
        // that played nothing would be silent); with a device they play and nothing beeps.
        EXPECT_EQ(beeps, device ? 1 : 4);
        EXPECT_TRUE(alerts.StopFile(folder + "a.WAV", error));
        alerts.PlaySoundAlert(2);
    }
    PumpUntil([] { return false; }, 100);
}

}  // namespace
