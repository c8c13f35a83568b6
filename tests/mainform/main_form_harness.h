#pragma once
// The main window against brokerage-sim in-process: a client logged in through the real login
// dialog (or a run's state filled as a login would leave it, without a connection), an in-memory
// look store, a validation registry, and TfrmMain made from them. UDP channels bind free ports.
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/input_registry.h"
#include "mainform/main_form.h"
#include "platform/look_store.h"
#include "support/fakes/memory_look_store.h"
#include "support/login_fixture.h"

class MainHarness {
public:
    MainHarness();
    ~MainHarness();

    // Logs client `account` in through the login dialog (with the fund password when `fund`);
    // false with the messages shown when the login did not succeed.
    bool login(const char* account, const char* password, bool fund = false);
    // Fills the operator record as a login of `client` would, without connecting.
    void pretendLogin(int client = 80001, const std::string& rights = "156");
    // Makes the main window and runs its start-up; the window is null when start-up stopped.
    // With `assemble` set, the window is the program's own assembly made from env.
    TfrmMain* open();
    std::function<std::unique_ptr<TfrmMain>(MainEnvironment&)> assemble;
    // Shows the window and waits for its first activation and the first tick's answers. The
    // order page is put back in front unless `keepStartPage`.
    bool showAndActivate();
    bool keepStartPage = false;

    // A program-folder file of the client folder.
    std::string clientFile(const std::string& name) const;

    // The messages shown, as one text (for failure output).
    std::string shownTexts() const;

    LoginHarness base;
    MemoryLookStore looks;
    InputRegistry inputs;
    MainEnvironment env;
    std::unique_ptr<TfrmMain> form;
    int beeps = 0;
    int pagesMade = 0;
};

// The folder for pictures the tests write: <build>/test-output, made when missing.
std::string TestOutputFolder();

// True when `image` has at least `minimum` pixels within `tolerance` of `color` per channel.
bool HasPixelsNear(const QImage& image, const QColor& color, int minimum = 3, int tolerance = 60);
