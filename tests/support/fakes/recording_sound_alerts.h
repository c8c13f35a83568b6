#pragma once
// Alert sounds that play nothing and keep what they were asked for.
#include <string>
#include <vector>

#include "platform/sound.h"

// Records the kinds played; numbers that are no alert kind are dropped, as the real layer
// plays nothing for them. Keeps the last settings and the test plays and stops of the settings
// tab; `fileError`, when set, makes those fail with it.
class RecordingSoundAlerts : public SoundAlerts {
public:
    void PlaySoundAlert(int kind) override;
    void Configure(const SoundSettings& settings) override;
    bool PlayFile(const std::string& path, std::string& error) override;
    bool StopFile(const std::string& path, std::string& error) override;

    const std::vector<int>& played() const { return played_; }
    void clear() { played_.clear(); }

    SoundSettings settings;
    int configured = 0;                    // calls of Configure
    std::vector<std::string> filesPlayed;  // PlayFile paths, in turn
    std::vector<std::string> filesStopped;
    std::string fileError;  // GBK

private:
    std::vector<int> played_;
};
