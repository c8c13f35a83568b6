#pragma once
// Alert sounds that play nothing and keep the kinds asked for.
#include <vector>

#include "platform/sound.h"

// Records the kinds played; numbers that are no alert kind are dropped, as the real layer
// plays nothing for them.
class RecordingSoundAlerts : public SoundAlerts {
public:
    void PlaySoundAlert(int kind) override;
    const std::vector<int>& played() const { return played_; }
    void clear() { played_.clear(); }

private:
    std::vector<int> played_;
};
