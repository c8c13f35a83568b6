#include "sound.h"

bool IsSoundAlertKind(int kind) {
    return kind >= static_cast<int>(TSoundAlertKind::EntrustOk) &&
           kind <= static_cast<int>(TSoundAlertKind::OperatorError);
}

bool IsWaveSoundFile(std::string_view path) {
    // The extension starts at the last '.' after the last '/'. Neither byte is ever the second
    // byte of a GBK character.
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return false;
    return path.substr(dot) == ".WAV";
}

void BeepSoundAlerts::PlaySoundAlert(int kind) {
    if (!off_ && IsSoundAlertKind(kind) && beep_) beep_();
}

bool BeepSoundAlerts::PlayFile(const std::string&, std::string&) {
    if (beep_) beep_();
    return true;
}
