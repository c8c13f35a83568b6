#pragma once
// The alert sounds of the trading window: one operation plays the alert of a kind. The real
// layer gives the desktop's beep (the sound files and their settings sit on top of it); the
// tests' recording one keeps the kinds asked for, so they hear nothing and can check what sounded.
#include <functional>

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

// True for the kinds above (0-6), the only ones that sound.
bool IsSoundAlertKind(int kind);

class SoundAlerts {
public:
    virtual ~SoundAlerts() = default;
    // Plays the alert of `kind` (0-6); other numbers play nothing. Never raises, never blocks.
    virtual void PlaySoundAlert(int kind) = 0;
};

// The desktop's beep for every kind.
class BeepSoundAlerts : public SoundAlerts {
public:
    // `beep` makes the sound (the main window passes QApplication::beep); empty: silence.
    explicit BeepSoundAlerts(std::function<void()> beep) : beep_(std::move(beep)) {}
    void PlaySoundAlert(int kind) override;

private:
    std::function<void()> beep_;
};
