#pragma once
// The login dialog: site list, account and password, the connect and the login check 5100.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "common/packet_reader.h"
#include "common/ui/soft_keypad.h"
#include "login/fastest_site.h"
#include "login/login_environment.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTimer;
class QUdpSocket;
class TfrmTestConnect;

class TfrmLogin : public QDialog {
    Q_OBJECT

public:
    static constexpr int kAnswerTimeoutMs = 6000;

    explicit TfrmLogin(LoginEnvironment& env, QWidget* parent = nullptr);
    ~TfrmLogin() override;

    // Handlers, named after their controls and events.
    void DoLogin();
    void TradeSessionConnected(int error);
    void TradeSessionClosed(int error);
    void TradeDataAvailable();
    void TmrTimeOutTimer();  // checks the answer time-out on the steady clock
    void tmrChooseBestServerTimer();
    void CboServerIpChange(int index);
    void mnuSwitchClick();
    void SpeedButtonClick();
    void SpeedButtonTestClick();
    // 键盘 beside the account edit (SpeedButton1) and the password edit (SpeedButton2).
    void SpeedButton1Click();
    void SpeedButton2Click();
    // Opens the soft keypad beside the dialog's right edge, level with its bottom, typing into
    // the edit chosen last.
    void ShowSoftKeyboard();
    // The soft keypad on screen, or nullptr.
    Tfrmmousekey* SoftKeypad() const;

    // Reads the site list from Kestrion.ini again and selects [Address] Index - 1.
    void LoadSites();
    // Selects the site whose name equals `name` (trimmed, upper-cased) and writes it to
    // [Address] Index, as a choice in the list does; false when none does.
    bool SelectSiteByName(const std::string& name);
    // Starts or stops the collection of fastest-site rows (the settings' check box).
    void SetChooseBest(bool on);

    int localPushPort() const;
    int localQuotePort() const;
    // The probe sockets still hold their ports.
    bool probing() const { return udpProbe_ || priceProbe_; }
    bool timeOutRunning() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Releases the probe sockets before `finished` is emitted, so the main window that follows
    // can bind the ports they held.
    void done(int result) override;

private:
    std::string sitesProblem_;  // why LoadSites found no site, naming the file (GBK)
    void buildUi();
    void bindProbe(bool quotes);
    void readAnswer(const ReaderEvent& event);
    void acceptAnswer(const ReaderEvent& event);
    void refuseAnswer(const ReaderEvent& event);
    void connectFailed(int error);
    void autoChooseOff();
    bool chooseFastestSite();  // false: the login ends here
    void warning(const std::string& gbk);
    void information(const std::string& gbk);
    void error(const std::string& gbk);
    void focusLater(QWidget* w);
    void softKeypadClosed(QLineEdit* target);
    QLineEdit* keypadTarget() const;
    int keypadLimit() const;

    LoginEnvironment& env_;
    PacketReader reader_;

    QPushButton* banner_ = nullptr;
    QComboBox* CboServerIp = nullptr;
    QLineEdit* EdtClientId = nullptr;
    QLineEdit* EdtClientPass = nullptr;
    QLabel* lblPassword = nullptr;
    QLabel* lblHint = nullptr;
    QCheckBox* SaveName = nullptr;
    QPushButton* SpeedButton = nullptr;
    QPushButton* SpeedButtonTest = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* btnLogin = nullptr;
    QPushButton* btnQuit = nullptr;
    QWidget* bottomPicture = nullptr;
    QMenu* popup_ = nullptr;
    QAction* mnuSwitch = nullptr;
    QAction* MnuExit = nullptr;
    QTimer* TimrLocalUdpPort = nullptr;
    QTimer* TimrLocalPricePort = nullptr;
    QTimer* TmrTimeOut = nullptr;
    QTimer* tmrChooseBestServer = nullptr;
    QUdpSocket* udpProbe_ = nullptr;
    QUdpSocket* priceProbe_ = nullptr;

    int answers_ = 0;  // answers to 5100 since the form opened, accepted or not
    long long expectedClient_ = 0;
    bool autoChoose_ = false;
    int chooseTicks_ = 0;
    TfrmTestConnect* hiddenTest_ = nullptr;
    std::vector<FastestSiteRow> fastestRows_;
    int64_t timeOutStartMs_ = 0;
    bool connectFailedShown_ = false;  // the close that follows a failed connect says nothing more
    std::vector<std::string> siteNames_;
    SystemKeyOrder systemKeyOrder_;
    SoftKeypadHost* keypad_ = nullptr;
    bool keypadOnAccount_ = false;  // the account edit was the last input entered
};
