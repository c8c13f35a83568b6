/*
 * Runs the login dialog from reading Kestrion.ini to a filled operator record. DoLogin checks the
 * input, copies site and proxy settings into the record and starts the connection; signals carry
 * it on: TradeSessionConnected sends the 5100 request, TradeDataAvailable feeds the reader, and
 * readAnswer has the answer accepted or refused. A timer bounds the wait. Alongside, probe sockets
 * look for free local ports, a hidden speed test can pick the site, and a soft keypad types into
 * the edits. Each attempt reads the ini file afresh, because the settings can change while the
 * dialog is open.
 */
#include "login_form.h"
#include "common/ui/qt_gbk.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <climits>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/scrambler.h"
#include "common/steady_clock.h"
#include "common/ui/accessible_names.h"
#include "common/ui/message_service.h"
#include "common/ui/typed_fields.h"
#include "login/button_keys.h"
#include "login/configue_form.h"
#include "login/login_answer.h"
#include "login/test_connect_form.h"
#include "platform/clock_setter.h"

namespace {


const char* kAddress = "Address";
const char* kPriceAddress = "PriceAddress";
const char* kParam = "Param";

// Why the file gave no site, naming it.
std::string NoSitesText(const IniFile& ini) {
    const std::string file = G("交易站点无法读取：配置文件『") + Utf8ToGbk(ini.path()) + G("』");
    // The order matters for the wording: a file that failed to load is reported as unreadable
    // before its existence is looked at, and the last text is left for a file that is there but
    // lists no site.
    if (!ini.loaded()) return file + G("无法读取。");
    if (!QFile::exists(QString::fromStdString(ini.path()))) return file + G("不存在。");
    return file + G("中没有交易站点（[Address] IP1 ...）。");
}

}  // namespace

// The widgets have to exist before the settings are read into them, and the probe timers before
// bindProbe, which may start one. The trade connection's signals are hooked up last, when the form
// is complete.
TfrmLogin::TfrmLogin(LoginEnvironment& env, QWidget* parent)
    : QDialog(parent), env_(env), reader_(env.ctx.Protocol, ReaderPolicy::Login()) {
    setObjectName(QStringLiteral("TfrmLogin"));
    buildUi();
    NameInputsByCaptions(this);

    // Form creation.
    env_.ctx.Operator.PasswordKind = 1;
    autoChoose_ = false;
    bindProbe(false);
    bindProbe(true);

    answers_ = 0;
    IniFile ini(env_.iniPath());
    banner_->setText(QStringFromGbk(ini.ReadString(kParam, "Company", G("Tarnvik电子股份有限公司"))));
    LoadSites();
    // An empty site list is said once the window is up, with the file it was read from.
    if (!sitesProblem_.empty())
        QTimer::singleShot(0, this, [this] { error(sitesProblem_); });
    SaveName->setChecked(ini.ReadBool(kParam, "SaveName", false));
    // The account is restored only while the box is ticked; acceptAnswer writes both values back.
    if (SaveName->isChecked()) EdtClientId->setText(QStringFromGbk(ini.ReadString(kParam, "LastId")));
    const bool buttons = ini.ReadBool(kParam, G("登陆使用确认按钮"), false);
    btnLogin->setVisible(buttons);
    btnQuit->setVisible(buttons);
    bottomPicture->setVisible(buttons);
    autoChoose_ = ini.ReadBool(kAddress, "ChooseBestTradeServer", false);
    // Starts the hidden speed test now, so that its rows can be ready by the time the user has
    // typed the password.
    if (autoChoose_) SetChooseBest(true);
    expectedClient_ = 0;

    TradeConnection* sock = &env_.tradeSocket;
    connect(sock, &TradeConnection::sessionConnected, this, &TfrmLogin::TradeSessionConnected);
    connect(sock, &TradeConnection::sessionClosed, this, &TfrmLogin::TradeSessionClosed);
    connect(sock, &TradeConnection::dataAvailable, this, &TfrmLogin::TradeDataAvailable);
}

TfrmLogin::~TfrmLogin() {
    // The trade connection outlives the form: its events go to the next owner.
    disconnect(&env_.tradeSocket, nullptr, this, nullptr);
    // The hidden test dialog is created without a parent, so Qt does not free it with this form.
    delete hiddenTest_;
}

void TfrmLogin::buildUi() {
    setWindowTitle(U("登录..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    banner_ = new QPushButton(this);
    banner_->setObjectName(QStringLiteral("banner"));
    banner_->setFlat(true);
    banner_->setFocusPolicy(Qt::NoFocus);
    QFont bf = banner_->font();
    bf.setPointSize(bf.pointSize() + 4);
    bf.setBold(true);
    banner_->setFont(bf);

    CboServerIp = new QComboBox(this);
    CboServerIp->setObjectName(QStringLiteral("CboServerIp"));
    EdtClientId = new QLineEdit(this);
    EdtClientId->setObjectName(QStringLiteral("EdtClientId"));
    // Length alone does not make an account valid: 15 digits can exceed an int, which DoLogin
    // refuses.
    EdtClientId->setMaxLength(15);
    EdtClientPass = new QLineEdit(this);
    EdtClientPass->setObjectName(QStringLiteral("EdtClientPass"));
    EdtClientPass->setMaxLength(8);
    EdtClientPass->setEchoMode(QLineEdit::Password);
    SaveName = new QCheckBox(U("记住"), this);
    SaveName->setObjectName(QStringLiteral("SaveName"));
    SpeedButton = new QPushButton(U("通讯设置"), this);
    SpeedButton->setObjectName(QStringLiteral("SpeedButton"));
    SpeedButtonTest = new QPushButton(U("最快站点"), this);
    SpeedButtonTest->setObjectName(QStringLiteral("SpeedButtonTest"));
    SpeedButton1 = new QPushButton(U("键盘"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(U("键盘"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    btnLogin = new QPushButton(U("登录"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnQuit = new QPushButton(U("退出"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    for (QPushButton* b :
         {SpeedButton, SpeedButtonTest, SpeedButton1, SpeedButton2, btnLogin, btnQuit}) {
        // No button is a default button: Enter in an edit moves on or logs in, and on a focused
        // button it presses that button.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The keypad buttons take no focus: the edit entered last stays the keypad's target.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton2->setFocusPolicy(Qt::NoFocus);

    lblPassword = new QLabel(U("交易密码："), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblHint = new QLabel(U("F11键切换交易密码或者资金密码"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    bottomPicture = new QWidget(this);
    bottomPicture->setObjectName(QStringLiteral("bottomPicture"));
    bottomPicture->setMinimumHeight(8);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(U("交易站点："), this), 0, 0);
    grid->addWidget(CboServerIp, 0, 1);
    grid->addWidget(SpeedButtonTest, 0, 2);
    grid->addWidget(new QLabel(U("资产帐号："), this), 1, 0);
    grid->addWidget(EdtClientId, 1, 1);
    grid->addWidget(SpeedButton1, 1, 2);
    grid->addWidget(lblPassword, 2, 0);
    grid->addWidget(EdtClientPass, 2, 1);
    grid->addWidget(SpeedButton2, 2, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(SaveName);
    row->addStretch();
    row->addWidget(SpeedButton);
    grid->addLayout(row, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnQuit);
    auto* top = new QVBoxLayout(this);
    top->addWidget(banner_);
    top->addLayout(grid);
    top->addWidget(lblHint);
    top->addLayout(buttons);
    top->addWidget(bottomPicture);
    // The dialog follows its layout's size hint, so it shrinks when the constructor hides the
    // buttons and the bottom strip.
    top->setSizeConstraint(QLayout::SetFixedSize);
    // The event filter moves between the inputs with focusNextPrevChild, which follows this order:
    // site, account, password.
    setTabOrder(CboServerIp, EdtClientId);
    setTabOrder(EdtClientId, EdtClientPass);

    popup_ = new QMenu(this);
    mnuSwitch = popup_->addAction(U("交易密码/客户密码"));
    mnuSwitch->setObjectName(QStringLiteral("mnuSwitch"));
    mnuSwitch->setShortcut(QKeySequence(Qt::Key_F11));
    MnuExit = popup_->addAction(QStringLiteral("Exit"));
    MnuExit->setObjectName(QStringLiteral("MnuExit"));
    MnuExit->setShortcut(QKeySequence(Qt::Key_Escape));
    MnuExit->setVisible(false);
    // Added to the dialog as well as to the popup, so that F11 works while the menu is closed.
    addAction(mnuSwitch);
    addAction(MnuExit);
    connect(mnuSwitch, &QAction::triggered, this, &TfrmLogin::mnuSwitchClick);
    connect(MnuExit, &QAction::triggered, this, &QDialog::reject);

    TimrLocalUdpPort = new QTimer(this);
    TimrLocalPricePort = new QTimer(this);
    TmrTimeOut = new QTimer(this);
    tmrChooseBestServer = new QTimer(this);
    TimrLocalUdpPort->setObjectName(QStringLiteral("TimrLocalUdpPort"));
    TimrLocalPricePort->setObjectName(QStringLiteral("TimrLocalPricePort"));
    TmrTimeOut->setObjectName(QStringLiteral("TmrTimeOut"));
    tmrChooseBestServer->setObjectName(QStringLiteral("tmrChooseBestServer"));
    // One shot per failed bind: bindProbe starts the timer again itself if the next port is taken
    // too.
    TimrLocalUdpPort->setSingleShot(true);
    TimrLocalPricePort->setSingleShot(true);
    TimrLocalUdpPort->setInterval(50);
    TimrLocalPricePort->setInterval(50);
    // The answer time-out is elapsed time on the steady clock, looked at ten times a second.
    TmrTimeOut->setInterval(100);
    tmrChooseBestServer->setInterval(500);
    connect(TimrLocalUdpPort, &QTimer::timeout, this, [this] { bindProbe(false); });
    connect(TimrLocalPricePort, &QTimer::timeout, this, [this] { bindProbe(true); });
    connect(TmrTimeOut, &QTimer::timeout, this, &TfrmLogin::TmrTimeOutTimer);
    connect(tmrChooseBestServer, &QTimer::timeout, this, &TfrmLogin::tmrChooseBestServerTimer);

    // activated comes only from the user's choice, not from setCurrentIndex. LoadSites can
    // therefore fill the list without writing Index back to the file, and SelectSiteByName has to
    // call the handler itself.
    connect(CboServerIp, qOverload<int>(&QComboBox::activated), this,
            &TfrmLogin::CboServerIpChange);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::DoLogin);
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton, &QPushButton::clicked, this, &TfrmLogin::SpeedButtonClick);
    connect(SpeedButtonTest, &QPushButton::clicked, this, &TfrmLogin::SpeedButtonTestClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmLogin::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TfrmLogin::SpeedButton2Click);
    // The keypad host works with a key order owned elsewhere: the one from the environment if
    // given, else this form's member.
    keypad_ = new SoftKeypadHost(env_.keyOrder ? *env_.keyOrder : systemKeyOrder_, this);
    connect(keypad_, &SoftKeypadHost::closed, this, &TfrmLogin::softKeypadClosed);
    EdtClientId->installEventFilter(this);
    EdtClientPass->installEventFilter(this);
    CboServerIp->installEventFilter(this);
    WatchButtonKeys(this, this);
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    EdtClientId->setFocus();  // FormActivate
    // The event filter skips focus that arrives with window activation, so the keypad's target is
    // set here directly.
    keypadOnAccount_ = true;  // the account edit is entered
}

// Probe sockets: bound to the local ports the main window will use; a port that is taken
// moves the probe one port up after 50 ms.
void TfrmLogin::bindProbe(bool quotes) {
    // Both names are references, so the code below changes the members for the chosen kind. The
    // port lives in the operator record, which makes the number reached here the one others read
    // later. With port 0 the push probe starts at 2910; if that is taken, 2911 is stored and tried
    // after 50 ms.
    QUdpSocket*& probe = quotes ? priceProbe_ : udpProbe_;
    int& port = quotes ? env_.ctx.Operator.LocalQuotePort : env_.ctx.Operator.LocalPushPort;
    // The old socket goes first, so a port it still holds is free again before the new bind.
    delete probe;
    probe = new QUdpSocket(this);
    if (port <= 0) port = quotes ? 2930 : 2910;
    // On success the socket stays bound and keeps the port reserved until done() frees it.
    if (probe->bind(QHostAddress::Any, static_cast<quint16>(port))) return;
    // There is no higher port to try, so the search ends with the number left at 65535.
    if (port >= 65535) return;
    ++port;
    (quotes ? TimrLocalPricePort : TimrLocalUdpPort)->start();
}

// QDialog's accept and reject both end here, so this is the one place that releases what the login
// holds. The retry timers stop before the sockets are deleted, or a late tick would create a probe
// again. Deleting the probes frees the local ports for the main window. keypad_ is set to null
// because later calls test it.
void TfrmLogin::done(int result) {
    // The login's end frees its keypad.
    delete keypad_;
    keypad_ = nullptr;
    TimrLocalUdpPort->stop();
    TimrLocalPricePort->stop();
    delete udpProbe_;
    udpProbe_ = nullptr;
    delete priceProbe_;
    priceProbe_ = nullptr;
    QDialog::done(result);
}

int TfrmLogin::localPushPort() const {
    return env_.ctx.Operator.LocalPushPort;
}
int TfrmLogin::localQuotePort() const {
    return env_.ctx.Operator.LocalQuotePort;
}
bool TfrmLogin::timeOutRunning() const {
    return TmrTimeOut->isActive();
}

void TfrmLogin::LoadSites() {
    IniFile ini(env_.iniPath());
    CboServerIp->clear();
    siteNames_.clear();
    // Gaps in the numbering are allowed, so a row and its site number can differ. With only IP1
    // and IP3 in the file, rows 0 and 1 carry the numbers 1 and 3. siteNames_ grows in step with
    // the rows and is indexed by row.
    for (int n = 1; n <= 64; ++n) {
        const std::string ip = "IP" + std::to_string(n);
        if (!ini.ValueExists(kAddress, ip)) continue;
        const std::string name = ini.ReadString(kAddress, "Name" + std::to_string(n));
        siteNames_.push_back(name);
        CboServerIp->addItem(QStringFromGbk(name), n);  // the item keeps its site number
    }
    // Index is the row counted from 1, not the site number: with IP1 and IP3 present, Index 2
    // selects row 1, which is IP3. A value outside the list selects nothing, and DoLogin then asks
    // for a site.
    const int index = ini.ReadInteger(kAddress, "Index", 1) - 1;
    CboServerIp->setCurrentIndex(index >= 0 && index < CboServerIp->count() ? index : -1);
    sitesProblem_ = CboServerIp->count() > 0 ? std::string() : NoSitesText(ini);
}


bool TfrmLogin::SelectSiteByName(const std::string& name) {
    // Names are compared without outer blanks and without regard to ASCII case. If two sites share
    // a name, the first one is taken.
    const std::string wanted = UpperCaseAscii(TrimStr(name));
    for (size_t i = 0; i < siteNames_.size(); ++i) {
        if (UpperCaseAscii(TrimStr(siteNames_[i])) == wanted) {
            CboServerIp->setCurrentIndex(static_cast<int>(i));
            // A choice made for the user is a change of the choice like one made in the list.
            CboServerIpChange(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void TfrmLogin::CboServerIpChange(int index) {
    // A negative index means no selection, and the stored Index stays as it is.
    if (index < 0) return;
    IniFile ini(env_.iniPath());
    ini.WriteInteger(kAddress, "Index", index + 1);
}

void TfrmLogin::mnuSwitchClick() {
    int& kind = env_.ctx.Operator.PasswordKind;
    // Switches between 1 and 3; the value goes into the request as the password kind, so a switch
    // takes effect with the next request built.
    kind = kind == 1 ? 3 : 1;
    lblPassword->setText(kind == 1 ? U("交易密码：") : U("资金密码："));
}

void TfrmLogin::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // no default button: Enter is handled by the inputs
        return;
    }
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        mnuSwitchClick();  // also when the menu's shortcut is not active
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmLogin::contextMenuEvent(QContextMenuEvent* event) {
    popup_->popup(event->globalPos());
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
    // Focus changes are only observed here; the event goes on to the widget as usual.
    if (event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        (watched == CboServerIp || watched == EdtClientId || watched == EdtClientPass)) {
        // The soft keypad types into the account edit when it was entered last, else into the
        // password edit. The dialog becoming active again (back from the keypad) enters
        // nothing.
        keypadOnAccount_ = watched == EdtClientId;
        if (keypad_) keypad_->SetTarget(keypadTarget(), keypadLimit());
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    // Buttons come before the rules for the inputs, so that Enter on a focused button presses it.
    if (PressButtonOnEnter(watched, event)) return true;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Only Shift and Alt count. Ctrl with Enter in the password edit still logs in.
    const bool modifiers = key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier);
    // Enter in the password edit has to be caught before the general rule below, which would move
    // the focus on instead of logging in.
    if (watched == EdtClientPass && enter && !modifiers) {
        if (CboServerIp->count() == 0) {
            warning(G("交易地址未设置!"));
            CboServerIp->setFocus();
            return true;
        }
        DoLogin();
        return true;
    }
    if (modifiers) return QDialog::eventFilter(watched, event);
    // Enter and Down move to the next input, Up to the previous one.
    if (watched == CboServerIp &&
        (enter || key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        // While the list is closed, the arrows move between the inputs instead of changing the
        // site. While it is open, the key is left to the combo box.
        if (!CboServerIp->view()->isVisible()) {
            focusNextPrevChild(key->key() != Qt::Key_Up);
            return true;
        }
        return false;
    }
    if (watched == EdtClientId || watched == EdtClientPass) {
        if (enter || key->key() == Qt::Key_Down) {
            focusNextPrevChild(true);
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            focusNextPrevChild(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::warning(const std::string& gbk) {
    env_.messages.show(this, MessageKind::Warning, QStringFromGbk(gbk));
}
void TfrmLogin::information(const std::string& gbk) {
    env_.messages.show(this, MessageKind::Information, QStringFromGbk(gbk));
}
void TfrmLogin::error(const std::string& gbk) {
    env_.messages.show(this, MessageKind::Error, QStringFromGbk(gbk));
}

// Only starts the login: a return from here says nothing about success, which is decided when the
// answer arrives. The checks on account, password and pending request come before the operator
// record is touched, and each shows its message and leaves the dialog open.
void TfrmLogin::DoLogin() {
    TROperator& op = env_.ctx.Operator;
    const std::string account = QStringToGbk(EdtClientId->text());
    long long number = 0;
    if (account.empty()) {
        warning(G("资产帐号不能为空!"));
        EdtClientId->setFocus();
        return;
    }
    // The client number is kept as an int, so a number that parses but does not fit is refused as
    // well, for example 3000000000.
    if (!TryParseInt(account, number) || number > INT_MAX || number < INT_MIN) {
        warning(G("不是有效的资产帐号!"));
        EdtClientId->setFocus();
        return;
    }
    const std::string password = QStringToGbk(EdtClientPass->text());
    if (password.empty()) {
        warning(G("登录密码不能为空!"));
        EdtClientPass->setFocus();
        return;
    }
    // The request body separates its fields with '|' and has no escaping, so the password must not
    // contain one.
    if (RefuseBodySeparator(env_.messages, EdtClientPass, QString::fromUtf8("登录密码"))) return;
    // MaySend is false from the moment a request has been sent until data arrives or the time-out
    // fires.
    if (!op.MaySend) {
        warning(G("上次请求未应答，请稍候!"));
        return;
    }
    if (!QFile::exists(QString::fromStdString(env_.iniPath()))) {
        error(G("配置文件『Kestrion.ini』不存在！"));
        return;
    }

    IniFile ini(env_.iniPath());
    // The file decides, not the member, because the setting may have been changed since the dialog
    // opened. An outdated server ends this attempt and switches the choice off, so the next one
    // uses the selected site.
    autoChoose_ = ini.ReadBool(kAddress, "ChooseBestTradeServer", false);
    if (autoChoose_ && !chooseFastestSite()) return;

    const int selected = CboServerIp->currentIndex();
    if (selected < 0) {
        warning(G("交易地址未设置!"));
        CboServerIp->setFocus();
        return;
    }
    ini.WriteInteger(kAddress, "Index", selected + 1);
    // The item keeps the number of its site's keys.
    const std::string n = std::to_string(CboServerIp->itemData(selected).toInt());
    // Site addresses are stored scrambled; the marker is what comes back for text that cannot be
    // unscrambled. It is treated like a missing address, or it would be used as a host name.
    const std::string host =
        UnscramblePassword(ini.ReadString(kAddress, "IP" + n), env_.ctx.Protocol);
    if (host.empty() || host == env_.ctx.Protocol.scrambleFailMarker) {
        warning(G("交易地址未设置!"));
        CboServerIp->setFocus();
        return;
    }
    op.TradePort = ini.ReadInteger(kAddress, "ServerPort" + n, 0);
    op.TradeHost = host;
    op.PushPort = ini.ReadInteger(kAddress, "UdpPort" + n, 0);

    // With ExchangeAndPrice set, the quote site has the same number as the trade site: trade site
    // 3 goes with the quote keys ending in 3. Otherwise the quote section's own Index supplies the
    // number.
    const std::string m = ini.ReadBool(kAddress, "ExchangeAndPrice", false)
                              ? n
                              : ini.ReadString(kPriceAddress, "Index", "1");
    op.QuotePort = ini.ReadInteger(kPriceAddress, "ServerPort" + m, 0);
    op.QuoteHost = UnscramblePassword(ini.ReadString(kPriceAddress, "IP" + m), env_.ctx.Protocol);
    // A quote address that cannot be read is left empty and does not stop the login, unlike the
    // trade address above.
    if (op.QuoteHost == env_.ctx.Protocol.scrambleFailMarker) op.QuoteHost.clear();
    op.SkipMaxAmountCheck = false;

    // Only "1" turns the proxy on; a missing key reads as "2" and means a direct connection.
    if (ini.ReadString(kAddress, "UseProxy", "2") == "1") {
        op.UseProxy = true;
        // ProxyType "1", also the default, selects SOCKS level 5, and any other value selects 4.
        op.SocksLevel = ini.ReadString(kAddress, "ProxyType", "1") == "1" ? "5" : "4";
        op.ProxyHost = ini.ReadString(kAddress, "ProxyIp");
        op.ProxyPort = ini.ReadString(kAddress, "ProxyPort");
        if (ini.ReadString(kAddress, "UserCheck", "2") == "1") {
            op.ProxyUser = ini.ReadString(kAddress, "UserName");
            const std::string stored = ini.ReadString(kAddress, "UserPassword");
            const std::string clear = UnscramblePassword(stored, env_.ctx.Protocol);
            // A password that does not unscramble was stored in clear by hand.
            op.ProxyPassword = clear == env_.ctx.Protocol.scrambleFailMarker ? stored : clear;
            op.ProxyAuth = true;
        } else {
            op.ProxyAuth = false;
            op.ProxyUser.clear();
            op.ProxyPassword.clear();
        }
    } else {
        op.UseProxy = false;
        op.ProxyUser.clear();
        op.ProxyPassword.clear();
    }
    op.TradeSiteName = siteNames_[static_cast<size_t>(selected)];

    TradeConnection& sock = env_.tradeSocket;
    // A connection left from an earlier attempt is dropped before the proxy is set and the new
    // connect begins.
    if (sock.state() != TradeConnection::State::Closed) sock.abort();
    if (op.UseProxy) {
        long long proxyPort = 0;
        // The port is kept as text in the record, so it is checked here before the cast: empty
        // text, 0 and 70000 are all refused.
        if (!TryParseInt(op.ProxyPort, proxyPort) || proxyPort <= 0 || proxyPort > 65535) {
            error(G("通讯连接出错: 代理服务器端口不正确"));
            return;
        }
        sock.setProxy(op.SocksLevel, op.ProxyHost, static_cast<int>(proxyPort), op.ProxyAuth,
                      op.ProxyUser, op.ProxyPassword);
    } else {
        sock.clearProxy();
    }
    // Bytes left from an earlier connection must not be taken for the start of the new answer.
    reader_.clear();
    connectFailedShown_ = false;
    if (!sock.connectTo(op.TradeHost, op.TradePort)) {
        error(sock.lastErrorText());
        return;
    }
    // Measured from the connect call, so kAnswerTimeoutMs covers connecting and waiting for the
    // answer together.
    timeOutStartMs_ = env_.clock.nowMs();
    TmrTimeOut->start();
}

// Returns false only when a site reports no connection limit, and the login then stops. In every
// other case it returns true, with the selection moved if a best site was found and unchanged if
// not. The rows stay empty until the hidden test has been collected.
bool TfrmLogin::chooseFastestSite() {
    const FastestSiteChoice choice = ChooseFastestSite(fastestRows_);
    if (choice.outcome == FastestSiteChoice::Outcome::OldServer) {
        information(
            G("由于您连接的客户端服务器版本太低，暂时不能使用\"登陆时自动选择最快的交易站点\"功能！"
              ",请点最快站点手动选择"));
        autoChooseOff();
        return false;
    }
    if (autoChoose_ && choice.outcome == FastestSiteChoice::Outcome::Choose)
        SelectSiteByName(choice.name);
    return true;
}

void TfrmLogin::autoChooseOff() {
    autoChoose_ = false;
    tmrChooseBestServer->stop();
    // Writing the file is needed as well as clearing the member: DoLogin reads the setting again
    // and would otherwise turn the choice back on.
    IniFile ini(env_.iniPath());
    ini.WriteBool(kAddress, "ChooseBestTradeServer", false);
}

void TfrmLogin::SetChooseBest(bool on) {
    autoChoose_ = on;
    if (on) {
        // Counting starts over, so switching the choice on again runs a new test. Nothing is
        // written to the file here.
        chooseTicks_ = 0;
        tmrChooseBestServer->start();
    } else {
        tmrChooseBestServer->stop();
    }
}

void TfrmLogin::tmrChooseBestServerTimer() {
    // Ticks come every 500 ms: the first starts the test, the second and third only wait, and the
    // fourth collects the rows. The test thus gets about 1.5 seconds, and the whole run takes
    // about 2.
    ++chooseTicks_;
    if (chooseTicks_ == 1) {
        // Frees a test left behind when the choice was switched off before its fourth tick.
        delete hiddenTest_;
        hiddenTest_ = new TfrmTestConnect(env_, nullptr);  // tests every site, never shown
    } else if (chooseTicks_ >= 4) {
        if (hiddenTest_) {
            fastestRows_ = hiddenTest_->fastestRows();
            // The rows carry the display text of the time column; the choice needs the bare
            // number, so "=20(ms)" becomes "20".
            for (FastestSiteRow& r : fastestRows_) r.time = SpeedTimeText(r.time);
            hiddenTest_->deleteLater();
            hiddenTest_ = nullptr;
        }
        tmrChooseBestServer->stop();
    }
}

void TfrmLogin::connectFailed(int errorNo) {
    // Set so that the close event following a failed connect is not reported a second time.
    connectFailedShown_ = true;
    error(G("通讯连接出错：") + SocketErrorText(errorNo) +
          G("，请点最快站点，手动选择交易最快的站点"));
    autoChooseOff();
}

void TfrmLogin::TradeSessionConnected(int errorNo) {
    if (errorNo != 0) {
        TmrTimeOut->stop();
        connectFailed(errorNo);
        return;
    }
    TROperator& op = env_.ctx.Operator;
    const std::string account = QStringToGbk(EdtClientId->text());
    op.RequestFunction = "5100";
    // The edits are read again here, so the request carries what they hold now.
    op.RequestBody = LoginRequestBody(account, QStringToGbk(EdtClientPass->text()), env_.programVersion,
                                      op.PasswordKind);
    std::string& buf = env_.ctx.SendBuffer;
    std::string packError;
    int len = 0;
    // A request that cannot be packed leaves the connection open; the next DoLogin drops it before
    // connecting again.
    if (!PackRequest(env_.ctx, buf, len, packError)) {
        TmrTimeOut->stop();
        error(G("登录错误：") + packError);
        return;
    }
    // A partly sent request is useless to the server, so anything less than the full length ends
    // the connection.
    if (env_.tradeSocket.send(buf.data(), len) < len) {
        TmrTimeOut->stop();
        env_.tradeSocket.abort();
        error(G("登录错误：") + G("发送失败，请检查通讯线路！"));
        return;
    }
    // Set only after the whole request is out; otherwise a failed send would block the next
    // attempt as still unanswered.
    op.MaySend = false;
    long long number = 0;
    TryParseInt(account, number);
    // Taken from the same text as the request, so the answer is compared with the account that was
    // really sent.
    expectedClient_ = number;
}

void TfrmLogin::TradeSessionClosed(int errorNo) {
    if (errorNo == 0) return;
    if (connectFailedShown_) {
        // The failed connect was reported just before; its close adds nothing.
        connectFailedShown_ = false;
        return;
    }
    connectFailed(errorNo);
    // connectFailed has just set the flag, but this was the close itself. Left set, it would
    // swallow the report of the next lost connection.
    connectFailedShown_ = false;
}

void TfrmLogin::TradeDataAvailable() {
    const std::string data = env_.tradeSocket.readAll();
    // A client number is present once a login has succeeded; data arriving after that is read but
    // not interpreted as a login answer.
    if (env_.ctx.Operator.ClientNo != 0) return;
    env_.ctx.Operator.MaySend = true;
    // One chunk can hold part of an answer or several events, so the handler may run not at all,
    // once or repeatedly for one call.
    reader_.feed(data, [this](ReaderEvent& event) {
        if (event.kind == ReaderEvent::Kind::UnsupportedCipher) {
            env_.tradeSocket.abort();
            error(event.message);
            return;
        }
        if (event.kind == ReaderEvent::Kind::InflateFailed) {
            reader_.stop();
            env_.tradeSocket.abort();
            error(G("登录错误：") + event.message);
            return;
        }
        if (event.kind == ReaderEvent::Kind::Answer) readAnswer(event);
    });
}

void TfrmLogin::readAnswer(const ReaderEvent& event) {
    TmrTimeOut->stop();
    // Counted over the whole life of the dialog; a new connection does not reset it.
    ++answers_;
    if (event.header.ReturnCode() == '0')
        acceptAnswer(event);
    else
        refuseAnswer(event);
}

void TfrmLogin::acceptAnswer(const ReaderEvent& event) {
    TROperator& op = env_.ctx.Operator;
    IniFile ini(env_.iniPath());
    const int localConfig = ini.ReadInteger("INIVersion", "LastDate", 20070516);
    // The answer is read into a copy, and the shared record changes only after the client number
    // has matched.
    TROperator filled = op;
    const LoginAnswerResult r =
        ReadLoginAnswer(event.text, expectedClient_, env_.programVersion, localConfig, filled);
    if (!r.clientMatches) {
        reader_.stop();
        env_.tradeSocket.abort();
        warning(G("应答超时,请点最快站点，手动选择其他交易站点"));
        return;
    }
    if (!r.versionMessage.empty()) information(r.versionMessage);
    if (r.configOutdated)
        information(G("服务端配置文件已有更新，请在非交易时间到『系统设置->在线升级』下载！"));

    op = std::move(filled);
    // Password and client number have to be set after the move, which would overwrite them with
    // the copy's old values.
    op.Password = QStringToGbk(EdtClientPass->text());
    op.ClientNo = static_cast<int>(expectedClient_);
    env_.ctx.CALoginRequired = op.CALogin;

    // The computer's date follows the server's; the time of day stays.
    if (r.serverDate) {
        // The date is one number, YYYYMMDD: 20240315 splits into 20240315 / 10000 = 2024, 202403 %
        // 100 = 3 and 20240315 % 100 = 15.
        const int d = *r.serverDate;
        const QDate serverDate(d / 10000, d / 100 % 100, d % 100);
        if (serverDate.isValid() && serverDate != QDate::currentDate()) {
            // Setting the clock is an extra: its error text is not shown, and the login goes on if
            // it fails.
            QString clockError;
            env_.clockSetter.setLocalTime(QDateTime(serverDate, QTime::currentTime()), &clockError);
        }
    }

    ini.WriteBool(kParam, "SaveName", SaveName->isChecked());
    // With the box not ticked an empty text is written, which erases an account remembered
    // earlier.
    ini.WriteString(kParam, "LastId",
                    SaveName->isChecked() ? QStringToGbk(EdtClientId->text()) : std::string());
    accept();
}

void TfrmLogin::refuseAnswer(const ReaderEvent& event) {
    const std::string text = event.header.ErrorText();
    if (text == G("客户不存在或密码错误")) {
        warning(G("客户不存在或密码错误,请重试"));
    } else {
        warning(text);
        // A full site must not be chosen automatically again at the next attempt, so the choice
        // goes back to the user.
        if (text == G("该交易站点已达到最大客户连接数")) autoChooseOff();
    }
    env_.tradeSocket.close();
    EdtClientPass->setFocus();
    // Every answer counts, also one that named another client: a refusal that comes as the third
    // answer or later ends the program.
    if (answers_ >= 3) {
        warning(G("三次密码输入错误，系统将自动退出！"));
        reject();
    }
}

void TfrmLogin::TmrTimeOutTimer() {
    if (env_.clock.nowMs() - timeOutStartMs_ < kAnswerTimeoutMs) return;
    TmrTimeOut->stop();
    // No answer will arrive to set this any more; without it DoLogin would refuse each further
    // attempt.
    env_.ctx.Operator.MaySend = true;
    env_.tradeSocket.abort();
    information(G("服务器应答超时！请点最快站点手动选择其他交易站点重新尝试！"));
    autoChooseOff();
}

void TfrmLogin::SpeedButtonClick() {
    if (!QFile::exists(QString::fromStdString(env_.iniPath()))) {
        error(G("配置文件『Kestrion.ini』不存在！"));
        return;
    }
    auto* dialog = new TfrmConfigueNew(env_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The hook acts as soon as the box in the settings is ticked, without waiting for OK. The
    // dialog is a child of this form, so the captured pointer stays valid for the dialog's
    // lifetime.
    dialog->setChooseBestHook([this](bool on) { SetChooseBest(on); });
    connect(dialog, &QDialog::finished, this, [this](int result) {
        // The site list is rebuilt only after OK; after a cancel the rows and the selection stay
        // as they are.
        if (result == QDialog::Accepted) LoadSites();
    });
    dialog->open();
}

void TfrmLogin::SpeedButtonTestClick() {
    auto* dialog = new TfrmTestConnect(env_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setSiteSelector([this](const std::string& name) { SelectSiteByName(name); });
    dialog->open();
}

void TfrmLogin::SpeedButton1Click() {
    // Clicking the button moves no focus, so the target is named here and not by the event filter.
    keypadOnAccount_ = true;
    ShowSoftKeyboard();
}

void TfrmLogin::SpeedButton2Click() {
    keypadOnAccount_ = false;
    ShowSoftKeyboard();
}

QLineEdit* TfrmLogin::keypadTarget() const {
    return keypadOnAccount_ ? EdtClientId : EdtClientPass;
}

// The login password takes 8 characters from the keypad; the account any number.
int TfrmLogin::keypadLimit() const {
    // The 8 has to stay equal to the maximum length given to EdtClientPass in buildUi.
    return keypadOnAccount_ ? 0 : 8;
}

void TfrmLogin::ShowSoftKeyboard() {
    // done() has already freed the keypad when the dialog is closing.
    if (!keypad_) return;
    // Frames included: the keypad's left edge at the dialog's right edge, its bottom level with
    // the dialog's bottom.
    const QRect frame = frameGeometry();
    // The height of title bar and borders, taken to be the same for the keypad's window. With a
    // frame of 330 and a client area of 300 it is 30; a keypad of 200 then needs 230, and its top
    // goes 100 below the dialog's top.
    const int decoration = frame.height() - geometry().height();
    const int keypadHeight = Tfrmmousekey::kClientSize.height() + decoration;
    keypad_->Show(keypadTarget(), keypadLimit(),
                  QPoint(frame.x() + frame.width(), frame.y() + frame.height() - keypadHeight));
}

Tfrmmousekey* TfrmLogin::SoftKeypad() const {
    return keypad_ ? keypad_->keypad() : nullptr;
}

// The keypad closed: the caret goes to the end of the edit it served; the account edit gets the
// focus when it was served, or when it holds text.
void TfrmLogin::softKeypadClosed(QLineEdit* target) {
    if (target == EdtClientId) {
        // end(false) moves the caret without selecting, so the next character typed is appended
        // and replaces nothing.
        EdtClientId->end(false);
        EdtClientId->setFocus();
    } else if (target == EdtClientPass) {
        EdtClientPass->end(false);
        if (!EdtClientId->text().isEmpty()) EdtClientId->setFocus();
    }
}

void TfrmLogin::focusLater(QWidget* w) {
    QTimer::singleShot(0, w, [w] { w->setFocus(); });
}
