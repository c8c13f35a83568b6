#pragma once
// The normal order page and the order list in the real main window, logged in against
// brokerage-sim: the sim's order requests are recorded in clear as it reads them, the packets
// the window writes are seen on their way (and can be refused), and the order log of the day is
// read back decoded.
#include <QString>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mainform/main_form_harness.h"
#include "platform/sound.h"
#include "support/fakes/recording_sound_alerts.h"

class NormalEntrustPage;
class OrderListPage;
class TNewList;

struct SentRequest {
    std::string function;
    std::string body;  // GBK, deciphered
};

// The harness makes the program's own main window (every page), with `sounds` for the alerts.
void UseProgramAssembly(MainHarness& h, SoundAlerts& sounds);

class OrderPageFixture {
public:
    // `setUp` runs before the login.
    explicit OrderPageFixture(const char* account = "80001", const char* password = "111111",
                              const std::function<void(MainHarness&)>& setUp = {});
    // The window goes first: its last focus changes still reach the recorders below.
    ~OrderPageFixture();

    bool ok = false;
    RecordingSoundAlerts sounds;  // the alerts played
    MainHarness h;
    TfrmMain* form = nullptr;
    NormalEntrustPage* page = nullptr;
    OrderListPage* list = nullptr;
    std::vector<SentRequest> requests;  // as the sim read them
    std::vector<std::string> written;   // function numbers of the packets the window wrote
    // Bodies the sim answers with in place of its own, per function, in turn.
    std::map<std::string, std::deque<std::string>> canned;
    // When it returns true for a function number, the packet is not written (a refused send).
    std::function<bool(const std::string& function)> refuseWrite;
    std::tm logTime{};  // today, 09:30:05: the time of every order-log line
    // The date the contract codes of 5308 are counted from: 16 May 2007, the day of
    // brokerage-sim's contracts, so that the quote lists hold them.
    std::tm contractDate{};

    // Requests of one function the sim read.
    std::vector<std::string> bodies(const std::string& function) const;
    // Waits until the sim has read `count` requests of `function` in all.
    bool waitFor(const std::string& function, size_t count, int timeoutMs = 5000);
    // Types into a widget that has the focus (QTest key clicks).
    void type(QWidget* w, const QString& text);
    // Gives the focus to `w` and lets the event loop run once.
    void focus(QWidget* w);
    // Types the code and moves on to the amount: the contract check goes out and is answered.
    bool enterCode(const QString& code);
    QString hint() const;
    char hintKind() const;
    // Decoded lines of today's order log; empty when there is none.
    std::vector<std::string> logLines() const;
    // Lists a holding under the entry as the holdings page lists a 5303 answer (the order page
    // shows).
    void addHoldingRow(const std::string& code, bool shortSide, int todayEnable, int totalEnable,
                       const std::string& exchType);
    // The status text of row `row` of the order list.
    std::string listStatus(int row) const;
    TNewList& orderList() const;
};

// The record without its leading time field.
std::string WithoutTime(const std::string& record);
