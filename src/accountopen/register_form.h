#pragma once
// TRegister, Mossgrove's one window: the applicant's data, request 98102 to the account-opening
// server of Config.ini, the new account and password shown, the registration recorded in the
// day's statistics file and the account written to Kestrion.ini [Param] LastId.
#include <QTimer>
#include <QDialog>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "accountopen/open_request.h"
#include "common/packet_reader.h"

class QLineEdit;
class QPushButton;
class MessageService;
class SteadyClock;
class TradeConnection;

// What the window works with, owned by the program block (or a test).
struct MossgroveEnvironment {
    ProgramContext& ctx;  // ExeDir and Protocol set before the window is made
    TradeConnection& socket;
    MessageService& messages;
    const SteadyClock& clock;  // the answer time-out
    std::function<std::string()> macAddress;  // the MAC address text (empty: none)
    std::function<std::time_t()> wallClock;   // time stamps and the statistics file's date
};

class TRegister : public QDialog {
    Q_OBJECT

public:
    // An answer not received this long after the request is said to be late; it is still read
    // and, when it comes, shown and recorded.
    static constexpr int64_t kAnswerTimeoutMs = 8000;
    // Most bytes of an answer (four short fields), joined over its packets.
    static constexpr size_t kAnswerLimit = size_t{1} << 20;

    explicit TRegister(MossgroveEnvironment& env, QWidget* parent = nullptr);
    ~TRegister() override;

    void btnConfirmClick();
    void disconnectClick();
    void MyClientSocketConnect(int error);
    void MyClientSocketRead();
    void MyClientSocketDisconnect(int error);
    bool SendReq();
    // The time-out check, run by TmrTimeOut; tests call it after moving their clock.
    void TmrTimeOutTimer();

    QLineEdit* EdName = nullptr;
    QLineEdit* Edpersonalid = nullptr;
    QLineEdit* Edemail = nullptr;
    QLineEdit* Edphone = nullptr;
    QLineEdit* Edcellphone = nullptr;
    QLineEdit* Edaddress = nullptr;
    QLineEdit* Edzip = nullptr;
    QLineEdit* Edduty = nullptr;
    QPushButton* btnConfirm = nullptr;
    QPushButton* disconnect = nullptr;
    QTimer* TmrTimeOut = nullptr;

private:
    // Where the registration under way stands. From the press of 注册 until its outcome is
    // known, 注册 is disabled: a second request would drop the first, whose account the server
    // still opens.
    enum class Stage {
        Idle,
        Connecting,
        Awaiting,  // the request is sent
        Late,      // the time-out is said; the answer is still read
    };

    void buildLayout();
    void beginExchange();
    void endExchange();
    bool awaiting() const { return stage_ == Stage::Awaiting || stage_ == Stage::Late; }
    // The answer cannot be had (closed, reset or unreadable): said once, and the exchange ends.
    void answerLost(const std::string& why);
    bool checkInputs();
    void handleAnswer(const ReaderEvent& event);
    void record(const std::string& text);
    void warning(const std::string& gbk);
    void error(const std::string& gbk);
    void information(const std::string& gbk);

    MossgroveEnvironment& env_;
    PacketReader reader_;
    Stage stage_ = Stage::Idle;
    unsigned exchange_ = 0;  // counts the presses of 注册 that started an exchange
    Applicant applicant_;  // as sent with the request under way
    std::vector<std::pair<QLineEdit*, QString>> typed_;  // every input with its field's name
};
