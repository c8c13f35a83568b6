/*
 * Makes no sound and stores each accepted request in call order for the test to compare.
 */
#include "recording_sound_alerts.h"

void RecordingSoundAlerts::PlaySoundAlert(int kind) {
    if (IsSoundAlertKind(kind)) played_.push_back(kind);
}

void RecordingSoundAlerts::Configure(const SoundSettings& s) {
    settings = s;
    ++configured;
}

bool RecordingSoundAlerts::PlayFile(const std::string& path, std::string& error) {
    // The path is kept even when the call is set to fail; an empty fileError means success and
    // also empties the caller's error.
    filesPlayed.push_back(path);
    error = fileError;
    return fileError.empty();
}

bool RecordingSoundAlerts::StopFile(const std::string& path, std::string& error) {
    filesStopped.push_back(path);
    error = fileError;
    return fileError.empty();
}
