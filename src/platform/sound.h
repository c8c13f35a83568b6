#pragma once
// The alert sounds of the trading window: one operation plays the alert of a kind, after the
// settings of section Sound (source, switch, one file per kind). The real layer plays the files
// through Qt Multimedia (media_sound_alerts.h); the tests' recording one keeps the kinds asked
// for, so they hear nothing and can check what sounded.
#include <array>
#include <functional>
#include <string>
#include <string_view>

// Alert kinds.
enum class TSoundAlertKind : int {
    EntrustOk = 0,      // order accepted
    EntrustError = 1,   // order refused
    WithdrawOk = 2,     // withdrawal accepted
    WithdrawError = 3,  // withdrawal refused
    RealBack = 4,       // fill return
    BankRequest = 5,    // bank transfer request
    OperatorError = 6,  // operation failed
};

inline constexpr int kSoundAlertKindCount = 7;

// True for the kinds above (0-6), the only ones that sound.
bool IsSoundAlertKind(int kind);

// True when `path` is played as a wave file: its extension is exactly ".WAV" (case counts, so
// ".wav" goes to the media player).
bool IsWaveSoundFile(std::string_view path);

// Section Sound of LumbrookNormal.ini.
struct SoundSettings {
    int source = 0;  // "声音来源": 0 the kinds' files, 1 the desktop's beep ("PC喇叭")
    int status = 0;  // "声音开关": 0 alerts on, 1 off
    std::array<std::string, kSoundAlertKindCount> files;  // per kind, GBK paths
};

class SoundAlerts {
public:
    virtual ~SoundAlerts() = default;
    // Plays the alert of `kind` (0-6) as the settings say; other numbers play nothing. Never
    // raises, never blocks, never shows anything: a file that cannot be played gives the beep.
    virtual void PlaySoundAlert(int kind) = 0;
    // The settings the alerts follow from now on.
    virtual void Configure(const SoundSettings& settings) = 0;
    // The settings tab's "播放": plays the file whatever the switch and the source say. False
    // with the reason (GBK) when it cannot start; a failure that shows only after the start
    // goes to fileFailed.
    virtual bool PlayFile(const std::string& path, std::string& error) = 0;
    // The settings tab's "停止": stops the player that `path` plays in. False with the reason.
    virtual bool StopFile(const std::string& path, std::string& error) = 0;

    // Told the reason (GBK) when a file PlayFile started could not be played after all.
    std::function<void(const std::string& error)> fileFailed;
};

// The desktop's beep for every kind, without sound files; the switch is followed.
class BeepSoundAlerts : public SoundAlerts {
public:
    // `beep` makes the sound (the main window passes QApplication::beep); empty: silence.
    explicit BeepSoundAlerts(std::function<void()> beep) : beep_(std::move(beep)) {}
    void PlaySoundAlert(int kind) override;
    void Configure(const SoundSettings& settings) override { off_ = settings.status == 1; }
    bool PlayFile(const std::string& path, std::string& error) override;
    bool StopFile(const std::string&, std::string&) override { return true; }

private:
    std::function<void()> beep_;
    bool off_ = false;
};
