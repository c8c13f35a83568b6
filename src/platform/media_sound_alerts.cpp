/*
 * Plays alert sounds and files through a backend with two players, one for wave files and one for
 * other media. Each player remembers the origin of its current sound, and that origin decides
 * whether a later failure ends in a beep or in the fileFailed callback.
 */
#include "platform/media_sound_alerts.h"

MediaSoundAlerts::MediaSoundAlerts(std::unique_ptr<SoundBackend> backend)
    : backend_(std::move(backend)) {
    backend_->failed = [this](bool wave, const std::string& error) { onFailed(wave, error); };
}

MediaSoundAlerts::~MediaSoundAlerts() {
    // The handler captures this object, so it is detached before the members are destroyed.
    backend_->failed = nullptr;
}

void MediaSoundAlerts::PlaySoundAlert(int kind) {
    if (settings_.status == 1) return;
    if (settings_.source == 1) {
        backend_->Beep();
        return;
    }
    // The kind indexes the file table below, so it has to be checked first.
    if (!IsSoundAlertKind(kind)) return;
    std::string error;
    if (!play(settings_.files[static_cast<size_t>(kind)], Origin::Alert, error)) backend_->Beep();
}

bool MediaSoundAlerts::PlayFile(const std::string& path, std::string& error) {
    return play(path, Origin::File, error);
}

bool MediaSoundAlerts::StopFile(const std::string& path, std::string& error) {
    if (IsWaveSoundFile(path)) {
        wave_ = Origin::None;
        return backend_->StopWave(error);
    }
    media_ = Origin::None;
    return backend_->StopMedia(error);
}

bool MediaSoundAlerts::play(const std::string& path, Origin origin, std::string& error) {
    // A new sound replaces the one still sounding, in either player.
    std::string ignored;
    const bool wave = IsWaveSoundFile(path);
    if (wave) {
        if (media_ != Origin::None) backend_->StopMedia(ignored);
        media_ = Origin::None;
        // The origin is set before playing starts, so that a failure reported from then on finds
        // it.
        wave_ = origin;
        if (backend_->PlayWave(path, error)) return true;
        wave_ = Origin::None;
    } else {
        if (wave_ != Origin::None) backend_->StopWave(ignored);
        wave_ = Origin::None;
        media_ = origin;
        if (backend_->PlayMedia(path, error)) return true;
        media_ = Origin::None;
    }
    return false;
}

void MediaSoundAlerts::onFailed(bool wave, const std::string& error) {
    Origin& player = wave ? wave_ : media_;
    const Origin origin = player;
    // Cleared before reacting, so a repeated report for the same sound does nothing.
    player = Origin::None;
    if (origin == Origin::Alert)
        backend_->Beep();
    else if (origin == Origin::File && fileFailed)
        fileFailed(error);
}
