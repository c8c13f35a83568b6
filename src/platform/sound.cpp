#include "sound.h"

bool IsSoundAlertKind(int kind) {
    return kind >= static_cast<int>(TSoundAlertKind::EntrustOk) &&
           kind <= static_cast<int>(TSoundAlertKind::OperatorError);
}

void BeepSoundAlerts::PlaySoundAlert(int kind) {
    if (IsSoundAlertKind(kind) && beep_) beep_();
}
