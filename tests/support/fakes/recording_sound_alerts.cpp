#include "recording_sound_alerts.h"

void RecordingSoundAlerts::PlaySoundAlert(int kind) {
    if (IsSoundAlertKind(kind)) played_.push_back(kind);
}
