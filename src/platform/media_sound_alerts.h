#pragma once
// The alerts with sound files: wave files (extension ".WAV") through a wave player, every other
// file through a media player, and the desktop's beep for the "PC喇叭" source and for any file
// that cannot be played. The players sit behind SoundBackend, so the choice of player and the
// fallback to the beep are tested without an audio device.
#include <functional>
#include <memory>
#include <string>

#include "platform/sound.h"

// What makes the sounds. Playing never waits for the sound; a play replaces the sound its
// player still plays.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    virtual void Beep() = 0;
    // Start playing `path` (GBK). False with the reason (GBK) when it cannot start (a missing
    // file, no audio device).
    virtual bool PlayWave(const std::string& path, std::string& error) = 0;
    virtual bool PlayMedia(const std::string& path, std::string& error) = 0;
    // Stop the player (the media player also lets its file go).
    virtual bool StopWave(std::string& error) = 0;
    virtual bool StopMedia(std::string& error) = 0;

    // Told when a sound that started fails later (the file cannot be decoded, the device
    // fails): which player, and the reason (GBK).
    std::function<void(bool wave, const std::string& error)> failed;
};

// The Qt Multimedia players: QSoundEffect for wave files, QMediaPlayer with a QAudioOutput for
// the rest. `beep` is the desktop's beep (the program passes QApplication::beep).
std::unique_ptr<SoundBackend> MakeQtSoundBackend(std::function<void()> beep);

class MediaSoundAlerts : public SoundAlerts {
public:
    explicit MediaSoundAlerts(std::unique_ptr<SoundBackend> backend);
    ~MediaSoundAlerts() override;

    void PlaySoundAlert(int kind) override;
    void Configure(const SoundSettings& settings) override { settings_ = settings; }
    bool PlayFile(const std::string& path, std::string& error) override;
    bool StopFile(const std::string& path, std::string& error) override;

    const SoundSettings& settings() const { return settings_; }

private:
    // Who started the sound a player plays: a failure of an alert gives the beep, one of the
    // tab's "播放" is told through fileFailed.
    enum class Origin { None, Alert, File };

    bool play(const std::string& path, Origin origin, std::string& error);
    void onFailed(bool wave, const std::string& error);

    std::unique_ptr<SoundBackend> backend_;
    SoundSettings settings_;
    Origin wave_ = Origin::None;
    Origin media_ = Origin::None;
};
