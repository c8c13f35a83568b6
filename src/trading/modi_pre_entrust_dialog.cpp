#include "trading/modi_pre_entrust_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/new_function.h"
#include "common/ui/input_registry.h"
#include "common/ui/qt_gbk.h"
#include "common/ui/typed_fields.h"
#include "trading/core/default_amounts.h"
#include "trading/core/price_rules.h"

namespace {

QToolButton* Arrow(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(U(caption));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}

QLabel* Value(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

std::string Text(const QLineEdit* e) {
    return QStringToGbk(e->text());
}

// The price is a market order (no tick or limit applies): empty or 0.
bool MarketPrice(std::string_view price) {
    const std::string_view p = TrimView(price);
    return p.empty() || p == "0";
}

}  // namespace

TfrmModiPreEntrust::TfrmModiPreEntrust(MessageService& messages, InputRegistry& inputs,
                                       std::function<bool(const std::string&)> checkContract,
                                       std::function<void(int)> playAlert, QWidget* parent)
    : QDialog(parent),
      messages_(messages),
      inputs_(inputs),
      checkContract_(std::move(checkContract)),
      playAlert_(std::move(playAlert)) {
    setObjectName(QString::fromLatin1(kChain));
    setWindowTitle(U("修改预埋单参数"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    buildUi();
    for (QWidget* w : std::initializer_list<QWidget*>{edtPrecode, EntrustBsPre, EntrustHdPre,
                                                      edtAmount, edtPrice})
        inputs_.WatchKeys(w);
    edtPrice->installEventFilter(this);
    edtAmount->installEventFilter(this);
}

TfrmModiPreEntrust::~TfrmModiPreEntrust() {
    inputs_.UnregisterGroup(QString::fromLatin1(kChain));
}

void TfrmModiPreEntrust::buildUi() {
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    edtPrecode = new QLineEdit(this);
    edtPrecode->setObjectName(QStringLiteral("edtPrecode"));
    edtPrecode->setEnabled(false);
    EntrustBsPre = new QComboBox(this);
    EntrustBsPre->setObjectName(QStringLiteral("EntrustBsPre"));
    EntrustBsPre->addItems({U("1 买入"), U("2 卖出")});
    EntrustHdPre = new QComboBox(this);
    EntrustHdPre->setObjectName(QStringLiteral("EntrustHdPre"));
    EntrustHdPre->addItems({U("1 开仓"), U("2 平仓"), U("4 平今仓")});
    edtAmount = new QLineEdit(this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    edtPrice = new QLineEdit(this);
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    chkEntrustHedgePre = new QCheckBox(U("套保"), this);
    chkEntrustHedgePre->setObjectName(QStringLiteral("chkEntrustHedgePre"));
    sbtnUpAmount = Arrow(this, "sbtnUpAmount", "↑");
    sbtnDownAmount = Arrow(this, "sbtnDownAmount", "↓");
    sbtnUpPrice = Arrow(this, "sbtnUpPrice", "↑");
    sbtnDownPrice = Arrow(this, "sbtnDownPrice", "↓");
    PriceTickText = Value(this, "PriceTickText");
    UpLimitText = Value(this, "UpLimitText");
    DownLimitText = Value(this, "DownLimitText");

    const std::pair<const char*, QWidget*> rows[] = {{"合约", edtPrecode},
                                                     {"买卖", EntrustBsPre},
                                                     {"开平", EntrustHdPre},
                                                     {"手数", edtAmount},
                                                     {"价格", edtPrice}};
    int row = 0;
    for (const auto& [caption, input] : rows) {
        auto* label = new QLabel(U(caption), this);
        label->setBuddy(input);
        grid->addWidget(label, row, 0);
        grid->addWidget(input, row, 1);
        ++row;
    }
    const auto arrows = [](QToolButton* up, QToolButton* down) {
        auto* box = new QHBoxLayout;
        box->setSpacing(0);
        box->addWidget(up);
        box->addWidget(down);
        return box;
    };
    grid->addLayout(arrows(sbtnUpAmount, sbtnDownAmount), 3, 2);
    grid->addLayout(arrows(sbtnUpPrice, sbtnDownPrice), 4, 2);
    grid->addWidget(chkEntrustHedgePre, 5, 1);
    const std::pair<const char*, QLabel*> info[] = {
        {"最小价差", PriceTickText}, {"涨停价", UpLimitText}, {"跌停价", DownLimitText}};
    for (const auto& [caption, value] : info) {
        grid->addWidget(new QLabel(U(caption), this), row + 1, 0);
        grid->addWidget(value, row + 1, 1);
        ++row;
    }

    auto* buttons = new QHBoxLayout;
    BtnModPreEntrust = new QPushButton(U("确认"), this);
    BtnModPreEntrust->setObjectName(QStringLiteral("BtnModPreEntrust"));
    btnCancel = new QPushButton(U("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(BtnModPreEntrust);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    setTabOrder(EntrustBsPre, EntrustHdPre);
    setTabOrder(EntrustHdPre, edtAmount);
    setTabOrder(edtAmount, edtPrice);
    setTabOrder(edtPrice, chkEntrustHedgePre);
    setTabOrder(chkEntrustHedgePre, BtnModPreEntrust);
    setTabOrder(BtnModPreEntrust, btnCancel);

    connect(sbtnUpAmount, &QToolButton::clicked, this, [this] { sbtnUpAmountClick(); });
    connect(sbtnDownAmount, &QToolButton::clicked, this, [this] { sbtnDownAmountClick(); });
    connect(sbtnUpPrice, &QToolButton::clicked, this, [this] { sbtnUpPriceClick(); });
    connect(sbtnDownPrice, &QToolButton::clicked, this, [this] { sbtnDownPriceClick(); });
    connect(BtnModPreEntrust, &QPushButton::clicked, this,
            &TfrmModiPreEntrust::BtnModPreEntrustClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmModiPreEntrust::eventFilter(QObject* watched, QEvent* event) {
    const auto reason = [event] { return static_cast<QFocusEvent*>(event)->reason(); };
    if (watched == edtPrice && event->type() == QEvent::FocusOut &&
        reason() != Qt::ActiveWindowFocusReason && reason() != Qt::PopupFocusReason) {
        sendContractCheck();
    } else if (watched == edtAmount && event->type() == QEvent::FocusIn &&
               reason() != Qt::ActiveWindowFocusReason) {
        long long hands = 0;
        const std::string amount = Text(edtAmount);
        if (!TrimView(amount).empty() && !TryParseInt(amount, hands))
            MsgBoxCentered(messages_, U("手数输入非法！"), MessageKind::Information);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmModiPreEntrust::refuse(QWidget* input, const QString& text, MessageKind kind, bool alert) {
    if (alert && playAlert_) playAlert_(6);
    MsgBoxCentered(messages_, text, kind);
    input->setFocus();
}

bool TfrmModiPreEntrust::sendContractCheck() {
    const std::string code = Text(edtPrecode);
    if (TrimView(code).empty()) {
        if (playAlert_) playAlert_(6);
        MsgBoxCentered(messages_, U("输入非法不能为空！"), MessageKind::Warning);
        return false;
    }
    const bool sent = checkContract_ && checkContract_(code);
    if (!sent && playAlert_) playAlert_(6);
    return sent;
}

void TfrmModiPreEntrust::ContractAnswered(bool ok, const ContractRecord& contract) {
    if (!ok) {
        if (edtPrecode->isEnabled()) edtPrecode->setFocus();
        return;
    }
    PriceTickText->setText(QStringFromGbk(contract.trimmed(ContractField::PriceTick)));
    UpLimitText->setText(QStringFromGbk(contract.text(ContractField::UpperLimit)));
    DownLimitText->setText(QStringFromGbk(contract.text(ContractField::LowerLimit)));
}

void TfrmModiPreEntrust::stepAmount(int direction) {
    const std::string text = Text(edtAmount);
    if (direction > 0 && TrimView(text).empty()) return;
    long long hands = 0;
    if (!TryParseInt(text, hands) || (direction < 0 && hands <= 0)) {
        refuse(edtAmount, U("委托手数非法！"), MessageKind::Warning, true);
        return;
    }
    edtAmount->setText(QString::number(hands + direction));
}

void TfrmModiPreEntrust::sbtnUpAmountClick() {
    stepAmount(1);
}

void TfrmModiPreEntrust::sbtnDownAmountClick() {
    stepAmount(-1);
}

void TfrmModiPreEntrust::stepPrice(int direction) {
    if (PriceTickText->text().isEmpty()) sendContractCheck();
    const std::optional<PriceUnits> price = PriceTextToUnits(Text(edtPrice));
    if (!price) {
        refuse(edtPrice, U("委托价输入非法！"), MessageKind::Warning, true);
        return;
    }
    const PriceUnits tick = PriceTextToUnits(QStringToGbk(PriceTickText->text())).value_or(0);
    const PriceUnits next = *price + direction * tick;
    edtPrice->setText(QStringFromGbk(FormatPrice(static_cast<double>(next) / kUnitsPerPrice)));
}

void TfrmModiPreEntrust::sbtnUpPriceClick() {
    stepPrice(1);
}

void TfrmModiPreEntrust::sbtnDownPriceClick() {
    stepPrice(-1);
}

void TfrmModiPreEntrust::BtnModPreEntrustClick() {
    const std::string code = TrimStr(Text(edtPrecode));
    if (code.empty()) {
        refuse(edtPrecode, U("代码不能位空！"), MessageKind::Information, false);
        return;
    }
    long long hands = 0;
    if (!TryParseInt(Text(edtAmount), hands) || hands < 0) {
        refuse(edtAmount, U("手数输入非法！"), MessageKind::Information, false);
        return;
    }
    if (hands == 0) {
        refuse(edtAmount, U("手数不能为零！"), MessageKind::Information, false);
        return;
    }
    // The store's line is '|'-separated.
    if (RefuseBodySeparator(messages_, edtPrice, U("委托价格"))) return;
    // An unknown tick (none answered yet, or 0 from the server) tests in ten-thousandths.
    std::string tick = TrimStr(QStringToGbk(PriceTickText->text()));
    const std::optional<PriceUnits> tickUnits = PriceTextToUnits(tick);
    if (tick.empty() || (tickUnits && *tickUnits <= 0)) tick = "0.0001";
    const std::string price = Text(edtPrice);
    if (MarketPrice(price)) {
        accept();
        return;
    }
    switch (CheckTickMultiple(price, tick)) {
        case TickCheck::Ok:
            break;
        case TickCheck::BelowTick:
            refuse(edtPrice,
                   U("委托价格小于该合约最小价差！\r\n合约") + QStringFromGbk(code) +
                       U("最小价差：") + QStringFromGbk(tick),
                   MessageKind::Warning, false);
            return;
        case TickCheck::NotMultiple:
            refuse(edtPrice,
                   U("委托价格应为该合约最小价差:") + QStringFromGbk(tick) + U("的整倍数！"),
                   MessageKind::Warning, false);
            return;
        case TickCheck::NotANumber:
            refuse(edtPrice, U("价格输入非法！"), MessageKind::Warning, false);
            return;
    }
    const PriceUnits p = *PriceTextToUnits(price);
    const std::optional<PriceUnits> up = PriceTextToUnits(QStringToGbk(UpLimitText->text()));
    const std::optional<PriceUnits> down = PriceTextToUnits(QStringToGbk(DownLimitText->text()));
    if (up && *up > 0 && p > *up) {
        refuse(edtPrice, U("价格超过涨停价:") + UpLimitText->text(), MessageKind::Warning, false);
        return;
    }
    if (down && *down > 0 && p < *down) {
        refuse(edtPrice, U("价格低于跌停价:") + DownLimitText->text(), MessageKind::Warning, false);
        return;
    }
    accept();
}
