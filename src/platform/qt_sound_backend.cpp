// The Qt Multimedia players behind the alerts. Each play makes a player of its own and lets the
// previous one go, so a late error of a replaced sound is never taken for the new one's.
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "common/gbk.h"
#include "platform/media_sound_alerts.h"

namespace {

QString FromGbk(const std::string& text) {
    return QString::fromStdString(GbkToUtf8(text));
}

std::string ToGbk(const QString& text) {
    return Utf8ToGbk(text.toStdString());
}

// Keeps one current wave player and one current media player, independent of each other. Handlers
// compare their own player with the current pointer, so a replaced player that still awaits
// deletion is ignored.
class QtSoundBackend : public SoundBackend {
public:
    explicit QtSoundBackend(std::function<void()> beep) : beep_(std::move(beep)) {}
    // Deleting a player also ends its connections, whose handlers hold `this`. A null pointer is
    // fine here.
    ~QtSoundBackend() override {
        delete wave_;
        delete player_;
    }

    void Beep() override {
        if (beep_) beep_();
    }

    bool PlayWave(const std::string& path, std::string& error) override {
        // The old sound stops before the new path is checked, so it ends even when this call
        // returns false.
        dropWave();
        QUrl url;
        QAudioDevice device;
        if (!prepare(path, url, device, error)) return false;
        auto* effect = new QSoundEffect(device);
        wave_ = effect;
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [this, effect] {
            // `statusChanged` also reports loading and ready; only an error of the current effect
            // goes on.
            if (effect != wave_ || effect->status() != QSoundEffect::Error) return;
            dropWave();
            if (failed) failed(true, ToGbk(QStringLiteral("无法播放该声音文件")));
        });
        // The handler can run inside `setSource` and clear `wave_`, hence the comparison before
        // `play`. The call still returns true then, because the failure has already gone to
        // `failed`.
        effect->setSource(url);
        if (effect == wave_) effect->play();  // QSoundEffect starts once it has loaded
        return true;
    }

    bool PlayMedia(const std::string& path, std::string& error) override {
        dropMedia();
        QUrl url;
        QAudioDevice device;
        if (!prepare(path, url, device, error)) return false;
        auto* player = new QMediaPlayer;
        // The player is the output's parent, so the output is deleted with it.
        auto* output = new QAudioOutput(device, player);
        player->setAudioOutput(output);
        player_ = player;
        QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                         [this, player](QMediaPlayer::Error, const QString& text) {
                             if (player != player_) return;
                             dropMedia();
                             if (failed) failed(false, ToGbk(text));
                         });
        player->setSource(url);
        // An error raised during `setSource` has already dropped this player; it must not be
        // started then.
        if (player == player_) player->play();
        return true;
    }

    bool StopWave(std::string&) override {
        dropWave();
        return true;
    }

    bool StopMedia(std::string&) override {
        dropMedia();
        return true;
    }

private:
    // The file's URL and the output device; false with the reason when either is missing.
    static bool prepare(const std::string& path, QUrl& url, QAudioDevice& device,
                        std::string& error) {
        const QFileInfo file(FromGbk(path));
        if (path.empty() || !file.isFile() || !file.isReadable()) {
            // `path` is GBK already, so it is appended to the converted text without another
            // conversion.
            error = ToGbk(QStringLiteral("找不到文件：")) + path;
            return false;
        }
        device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            error = ToGbk(QStringLiteral("没有可用的音频输出设备"));
            return false;
        }
        // A relative path is resolved against the current directory, since the URL needs an
        // absolute one.
        url = QUrl::fromLocalFile(file.absoluteFilePath());
        return true;
    }

    void dropWave() {
        if (!wave_) return;
        QSoundEffect* effect = wave_;
        // The member is cleared before `stop`, so a signal raised while stopping no longer matches
        // the current effect.
        wave_ = nullptr;
        effect->stop();
        // This can run inside the effect's own signal handler, where an immediate delete would
        // destroy the sender; deletion waits for the event loop.
        effect->deleteLater();
    }

    void dropMedia() {
        if (!player_) return;
        QMediaPlayer* player = player_;
        player_ = nullptr;
        player->stop();
        // The empty source releases the file now instead of at the deferred deletion.
        player->setSource(QUrl());
        player->deleteLater();
    }

    std::function<void()> beep_;
    QPointer<QSoundEffect> wave_;
    QPointer<QMediaPlayer> player_;
};

}  // namespace

std::unique_ptr<SoundBackend> MakeQtSoundBackend(std::function<void()> beep) {
    return std::make_unique<QtSoundBackend>(std::move(beep));
}
