#pragma once
// Starting another program (the trader's own program again, after a switch of the trade server):
// the program runs on by itself, with this program's environment; its path is one argument and
// never passes through a shell.
#include <QString>

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // False when the program could not be started.
    virtual bool Start(const QString& program) = 0;
};

class SystemProcessStarter : public ProcessStarter {
public:
    bool Start(const QString& program) override;
};
