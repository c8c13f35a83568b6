#include "accountopen/register_form.h"

#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/steady_clock.h"
#include "common/ui/accessible_names.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "common/ui/typed_fields.h"

namespace {

// A caption without the required-field mark and the colon: how a message names the field.
QString FieldName(const QString& caption) {
    QString name = caption;
    name.remove(QChar(0xFE61));  // ﹡
    name.remove(QChar(0xFF1A));  // ：
    return name.trimmed();
}

ReaderPolicy AnswerPolicy() {
    ReaderPolicy p = ReaderPolicy::Mossgrove();
    p.joinLimit = TRegister::kAnswerLimit;
    p.inflateLimit = TRegister::kAnswerLimit;
    return p;
}

// What the applicant is told whenever the answer does not come as it should: the server may
// have opened the account all the same.
const char* const kMayBeOpened = "开户申请可能已被受理，请向服务提供商查询开户结果。";

}  // namespace

TRegister::TRegister(MossgroveEnvironment& env, QWidget* parent)
    : QDialog(parent), env_(env), reader_(env.ctx.Protocol, AnswerPolicy()) {
    setObjectName(QStringLiteral("Register"));
    setWindowTitle(QStringLiteral("Register"));
    buildLayout();
    Edduty->setText(U("职务"));

    TmrTimeOut = new QTimer(this);
    TmrTimeOut->setObjectName(QStringLiteral("TmrTimeOut"));
    TmrTimeOut->setInterval(200);
    connect(TmrTimeOut, &QTimer::timeout, this, &TRegister::TmrTimeOutTimer);

    connect(btnConfirm, &QPushButton::clicked, this, &TRegister::btnConfirmClick);
    connect(disconnect, &QPushButton::clicked, this, &TRegister::disconnectClick);
    connect(&env_.socket, &TradeConnection::sessionConnected, this,
            &TRegister::MyClientSocketConnect);
    connect(&env_.socket, &TradeConnection::socketError, this, &TRegister::MyClientSocketConnect);
    connect(&env_.socket, &TradeConnection::dataAvailable, this, &TRegister::MyClientSocketRead);
    connect(&env_.socket, &TradeConnection::sessionClosed, this,
            &TRegister::MyClientSocketDisconnect);
}

TRegister::~TRegister() {
    // The socket belongs to the environment and can outlive the window, so its signals are cut
    // while the members still exist. The qualified name is needed because the button member
    // `disconnect` hides QObject's function.
    QObject::disconnect(&env_.socket, nullptr, this, nullptr);
}

void TRegister::buildLayout() {
    auto* group = new QGroupBox(U("自助开户资料填写"), this);
    auto* grid = new QGridLayout(group);
    struct Row {
        QLineEdit** edit;
        const char* name;
        const char* caption;
    };
    // Each row gives the member to fill, the object name and the caption. The row order is the
    // order on screen and in typed_, hence also the order in which checkInputs goes through the
    // typed texts.
    const Row rows[] = {
        {&EdName, "EdName", "真实姓名﹡："},       {&Edpersonalid, "Edpersonalid", "身份证号﹡："},
        {&Edemail, "Edemail", "电子邮箱："},       {&Edphone, "Edphone", "住宅电话﹡："},
        {&Edcellphone, "Edcellphone", "手机﹡："}, {&Edaddress, "Edaddress", "居住地址﹡："},
        {&Edzip, "Edzip", "邮编："},               {&Edduty, "Edduty", "职务："},
    };
    int r = 0;
    for (const Row& row : rows) {
        auto* label = new QLabel(U(row.caption), group);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(row.name));
        edit->setMinimumWidth(260);
        grid->addWidget(label, r, 0, Qt::AlignRight);
        grid->addWidget(edit, r, 1);
        *row.edit = edit;
        typed_.emplace_back(edit, FieldName(label->text()));
        ++r;
    }
    auto* note = new QLabel(U("带﹡的为必填项，住宅电话需加区号"), group);
    grid->addWidget(note, r, 0, 1, 2);

    btnConfirm = new QPushButton(U("注册"), this);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnConfirm->setDefault(true);
    disconnect = new QPushButton(U("取消"), this);
    disconnect->setObjectName(QStringLiteral("disconnect"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnConfirm);
    buttons->addWidget(disconnect);

    auto* top = new QVBoxLayout(this);
    top->addWidget(group);
    top->addLayout(buttons);
    NameInputsByCaptions(this);
}

void TRegister::warning(const std::string& gbk) {
    env_.messages.show(this, MessageKind::Warning, QStringFromGbk(gbk));
}

void TRegister::error(const std::string& gbk) {
    env_.messages.show(this, MessageKind::Error, QStringFromGbk(gbk));
}

void TRegister::information(const std::string& gbk) {
    env_.messages.show(this, MessageKind::Information, QStringFromGbk(gbk));
}

void TRegister::beginExchange() {
    stage_ = Stage::Connecting;
    ++exchange_;
    btnConfirm->setEnabled(false);
}

void TRegister::endExchange() {
    stage_ = Stage::Idle;
    TmrTimeOut->stop();
    env_.ctx.Operator.AwaitingAnswer = false;
    reader_.clear();
    btnConfirm->setEnabled(true);
}

bool TRegister::checkInputs() {
    struct Required {
        QLineEdit* edit;
        bool empty;
        const char* text;
        QLineEdit* focus;
    };
    auto blank = [](QLineEdit* e) { return e->text().trimmed().isEmpty(); };
    // The first empty entry is reported and gets the focus, so the table order decides which
    // message comes first. The phones share one entry, empty only when both are blank.
    const Required required[] = {
        {EdName, blank(EdName), "姓名不能为空!", EdName},
        {Edpersonalid, blank(Edpersonalid), "身份证号不能为空!", Edpersonalid},
        {Edcellphone, blank(Edcellphone) && blank(Edphone), "手机号码或住宅电话不能为空!",
         Edcellphone},
        {Edaddress, blank(Edaddress), "地址不能为空!", Edaddress},
    };
    for (const Required& r : required) {
        if (!r.empty) continue;
        warning(G(r.text));
        r.focus->setFocus();
        return false;
    }
    // Every typed text goes into the request: it must keep the body's layout and be GBK.
    for (const auto& [edit, name] : typed_) {
        if (RefuseBodySeparator(env_.messages, edit, name)) return false;
        const QString text = edit->text().trimmed();
        // A character GBK cannot hold does not survive the way there and back, so a difference
        // shows that the text would not arrive as typed.
        if (QStringFromGbk(QStringToGbk(text)) != text) {
            env_.messages.show(this, MessageKind::Warning,
                               U("%1含有无法发送的字符，请改用常用汉字、字母或数字！").arg(name));
            edit->setFocus();
            return false;
        }
    }
    return true;
}

void TRegister::btnConfirmClick() {
    if (stage_ != Stage::Idle) return;
    if (!checkInputs()) return;
    auto gbk = [](QLineEdit* e) { return QStringToGbk(e->text().trimmed()); };
    Applicant a;
    a[Applicant::Name] = gbk(EdName);
    a[Applicant::PersonalId] = gbk(Edpersonalid);
    a[Applicant::Email] = gbk(Edemail);
    a[Applicant::Address] = gbk(Edaddress);
    a[Applicant::Zip] = gbk(Edzip);
    a[Applicant::Cellphone] = gbk(Edcellphone);
    a[Applicant::Phone] = gbk(Edphone);
    a[Applicant::Duty] = gbk(Edduty);

    const std::string configPath = env_.ctx.ExeDir + "Config.ini";
    if (!QFile::exists(QString::fromStdString(configPath))) {
        error(G("配置文件『Config.ini』不存在！"));
        return;
    }
    IniFile config(configPath);
    FillPlaceholders(a, config.ReadString("Register", "NoEmail", kDefaultNoEmail));
    applicant_ = std::move(a);
    const std::string host = config.ReadString("Connect", "IP", "127.0.0.1");
    const int port = config.ReadInteger("Connect", "Port", 2841);

    // The connection of the last registration (kept after its success) is done with.
    TradeConnection& sock = env_.socket;
    if (sock.state() != TradeConnection::State::Closed) sock.abort();
    beginExchange();
    sock.connectTo(host, port);  // a connect that cannot start reports through socketError
}

void TRegister::MyClientSocketConnect(int errorNo) {
    if (stage_ != Stage::Connecting) return;
    if (errorNo != 0) {
        endExchange();
        const std::string why = SocketErrorText(errorNo);
        error(G("通讯连接出错：") + why + G("，请检查网络连接或联系服务提供商"));
        record(why);
        return;
    }
    env_.ctx.StatusDisplay = {'2', G("通讯重新连接成功，可以下单！")};
    env_.ctx.Operator.MaySend = true;
    if (SendReq()) {
        stage_ = Stage::Awaiting;
        return;
    }
    endExchange();
    if (env_.socket.state() != TradeConnection::State::Closed) env_.socket.abort();
    warning(G("发送失败，请检查通讯线路！"));
}

bool TRegister::SendReq() {
    ProgramContext& ctx = env_.ctx;
    TROperator& op = ctx.Operator;
    if (!op.MaySend) return false;
    std::string why;
    if (!WriteOpenRequest(op, env_.macAddress ? env_.macAddress() : std::string(), applicant_,
                          why)) {
        warning(why);
        return false;
    }
    int len = 0;
    if (!PackMossgroveRequest(ctx, ctx.SendBuffer, len, why)) {
        warning(why);
        return false;
    }
    if (env_.socket.state() != TradeConnection::State::Connected) return false;
    // The answer to this request starts afresh: nothing of an earlier one is joined to it.
    reader_.clear();
    // A partly accepted packet counts as a failure, and the state below changes only after the
    // whole request has been handed over.
    if (env_.socket.send(ctx.SendBuffer.data(), len) < len) return false;
    op.MaySend = false;
    // Kept in seconds: a clock at 12500 ms is stored as 12.5, and the time-out check multiplies it
    // back.
    op.RequestTime = static_cast<double>(env_.clock.nowMs()) / 1000.0;
    op.AwaitingAnswer = true;
    ctx.StatusDisplay = {'0', G("正在等待『") + FunctionName(std::string_view(kOpenFunction)) +
                                  G("』应答...")};
    TmrTimeOut->start();
    return true;
}

void TRegister::TmrTimeOutTimer() {
    if (stage_ != Stage::Awaiting) {
        TmrTimeOut->stop();
        return;
    }
    const TROperator& op = env_.ctx.Operator;
    const double elapsedMs = static_cast<double>(env_.clock.nowMs()) - op.RequestTime * 1000.0;
    if (elapsedMs < static_cast<double>(kAnswerTimeoutMs)) return;
    // The server may be opening the account still: the connection stays and its answer is read
    // whenever it comes.
    TmrTimeOut->stop();
    stage_ = Stage::Late;
    env_.ctx.StatusDisplay = {'1', G("开户应答超时")};
    // The box opens from the event loop once this tick has returned, and only while the answer
    // is still out.
    const unsigned exchange = exchange_;
    QTimer::singleShot(0, this, [this, exchange] {
        if (stage_ != Stage::Late || exchange_ != exchange) return;
        warning(G("开户服务器应答超时，开户申请可能已被受理。\r\n"
                  "请勿重复注册：应答到达后将显示并记录新的资产账号。"));
    });
}

void TRegister::MyClientSocketRead() {
    const std::string data = env_.socket.readAll();
    if (!awaiting()) return;  // nothing is asked: whatever comes is dropped
    env_.ctx.Operator.MaySend = true;
    reader_.feed(data, [this](ReaderEvent& event) {
        if (event.kind == ReaderEvent::Kind::Answer)
            handleAnswer(event);
        else
            answerLost(event.message + G("，无法读取开户应答。"));
    });
}

void TRegister::answerLost(const std::string& why) {
    endExchange();
    env_.ctx.StatusDisplay = {'1', why};
    if (env_.socket.state() != TradeConnection::State::Closed) env_.socket.abort();
    warning(why + "\r\n" + G(kMayBeOpened));
}

void TRegister::handleAnswer(const ReaderEvent& event) {
    endExchange();
    TROperator& op = env_.ctx.Operator;
    const OpenAnswer answer = ReadOpenAnswer(event.text);
    if (!answer.ok) {
        const std::string text =
            answer.errorText.empty() ? event.header.ErrorText() : answer.errorText;
        env_.ctx.StatusDisplay = {'1', G("出错啦！") + text};
        env_.socket.close();
        warning(G("出错啦！") + text);
        return;
    }
    long long number = 0;
    op.ClientNo = TryParseInt(answer.account, number) && number > 0 && number <= INT32_MAX
                      ? static_cast<int>(number)
                      : 0;
    op.Password = answer.password;
    env_.ctx.StatusDisplay = {'2', G("开户成功")};

    // The records first, so that a window closed on the message keeps them.
    record(RegistrationEntry(answer.account, applicant_));
    const std::string iniPath = env_.ctx.ExeDir + "Kestrion.ini";
    std::string iniError;
    if (!QFile::exists(QString::fromStdString(iniPath))) {
        iniError = G("配置文件『Kestrion.ini』不存在！");
    } else {
        IniFile ini(iniPath);
        if (!ini.WriteString("Param", "LastId", answer.account))
            iniError = G("配置文件『Kestrion.ini』无法写入，新的资产账号未能记入！");
    }
    information(G("资产账号为:") + answer.account + "\r\n" + G("密码为:") + answer.password);
    if (!iniError.empty()) error(iniError);
}

void TRegister::record(const std::string& text) {
    const std::time_t now = env_.wallClock ? env_.wallClock() : std::time(nullptr);
    std::string why;
    if (!AppendStatistics(env_.ctx.ExeDir, LocalTimeOf(now), text, why)) error(why);
}

void TRegister::MyClientSocketDisconnect(int errorNo) {
    if (!awaiting()) return;
    // Bytes that came before the end are read first: they may hold the answer.
    MyClientSocketRead();
    if (!awaiting()) return;
    std::string why = G("开户服务器断开了连接，未收到开户应答");
    if (errorNo != 0) why += G("（") + SocketErrorText(errorNo) + G("）");
    answerLost(why + G("。"));
}

void TRegister::disconnectClick() {
    endExchange();
    if (env_.socket.state() != TradeConnection::State::Closed) env_.socket.close();
    close();
}
