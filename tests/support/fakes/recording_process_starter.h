#pragma once
// A program starter that records what it was asked to start and starts nothing.
#include <QString>
#include <vector>

#include "platform/process_start.h"

class RecordingStarter : public ProcessStarter {
public:
    bool Start(const QString& program) override {
        started.push_back(program);
        return true;
    }
    std::vector<QString> started;
};
