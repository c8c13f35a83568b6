#include "sound.h"

namespace {

bool IsAlertKind(int kind) {
    return kind >= static_cast<int>(TSoundAlertKind::EntrustOk) &&
           kind <= static_cast<int>(TSoundAlertKind::OperatorError);
}

}  // namespace

void BeepSoundAlerts::PlaySoundAlert(int kind) {
    if (IsAlertKind(kind) && beep_) beep_();
}

void RecordingSoundAlerts::PlaySoundAlert(int kind) {
    if (IsAlertKind(kind)) played_.push_back(kind);
}
