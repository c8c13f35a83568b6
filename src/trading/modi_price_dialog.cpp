/*
 * Runs a modal dialog in which the hands and price of an order are edited, by typing or with the
 * arrow buttons, and accepts only once both pass the checks. Steps and limits come in through
 * SetSteps and SetContract, which may be called in either order: a step given by SetSteps wins
 * over one from a contract answer. Prices are turned from text into whole ten-thousandths before
 * they are stepped or compared. The values that passed are kept just before the dialog accepts,
 * and AcceptedPrice turns the price back into text.
 */
#include "trading/modi_price_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/new_function.h"
#include "common/ui/input_registry.h"
#include "common/ui/qt_gbk.h"
#include "trading/core/order_ticket.h"

namespace {

QLineEdit* Edit(QWidget* parent, const char* name, bool enabled) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEnabled(enabled);
    return e;
}

// Takes no focus, so pressing an arrow leaves the cursor in the edit the user was typing in.
QToolButton* Arrow(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(U(caption));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}

std::string Text(const QLineEdit* e) {
    return QStringToGbk(e->text());
}

// A limit of the contract answer in ten-thousandths, read from its text (no double product that
// would cut 4181.2 to 4181.1999); kNoLimit when the position is no number.
int64_t LimitUnits(const ContractRecord& c, ContractField f) {
    // 4181.2 becomes 41812000. The fallback is below 0, which the limit checks in
    // BtnStopEntrustClick read as no limit.
    return PriceTextToUnits(c.text(f)).value_or(TfrmModiPrice::kNoLimit);
}

}  // namespace

TfrmModiPrice::TfrmModiPrice(MessageService& messages, InputRegistry& inputs,
                             std::function<void(int)> playAlert, QWidget* parent)
    : QDialog(parent), messages_(messages), inputs_(inputs), playAlert_(std::move(playAlert)) {
    setObjectName(QString::fromLatin1(kChain));
    setWindowTitle(U("撤单改价"));
    // setWindowFlags replaces the whole set of flags, so Qt::Dialog has to be named again beside
    // the title and the close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    buildUi();
    const QString group = QString::fromLatin1(kChain);
    // The edits are null until buildUi has run, so the registration has to follow it. textChanged
    // also fires for setText, so a value written by an arrow button is marked changed just like a
    // typed one.
    for (QLineEdit* e : {edtAmount, edtPrice}) {
        inputs_.RegisterInput(group, e, {});
        inputs_.WatchFocus(group, e);
        inputs_.WatchKeys(e);
        connect(e, &QLineEdit::textChanged, this,
                [this, e] { inputs_.MarkInputChanged(QString::fromLatin1(kChain), e); });
    }
}

// Runs before QWidget deletes the child edits, so the group is taken out of the registry while its
// inputs still exist.
TfrmModiPrice::~TfrmModiPrice() {
    inputs_.UnregisterGroup(QString::fromLatin1(kChain));
}

void TfrmModiPrice::buildUi() {
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    edtCode = Edit(this, "edtCode", false);
    edtBs = Edit(this, "edtBs", false);
    edtHd = Edit(this, "edtHd", false);
    edtAmount = Edit(this, "edtAmount", true);
    edtPrice = Edit(this, "edtPrice", true);
    sbtnUpAmount = Arrow(this, "sbtnUpAmount", "↑");
    sbtnDownAmount = Arrow(this, "sbtnDownAmount", "↓");
    sbtnUpPrice = Arrow(this, "sbtnUpPrice", "↑");
    sbtnDownPrice = Arrow(this, "sbtnDownPrice", "↓");
    // The position in this table is the grid row: 手数 is row 3 and 价格 row 4, and the arrow pairs
    // below are placed by those numbers. A row inserted above them has to move the arrows too.
    const std::pair<const char*, QLineEdit*> rows[] = {{"合约", edtCode},
                                                       {"买卖", edtBs},
                                                       {"开平", edtHd},
                                                       {"手数", edtAmount},
                                                       {"价格", edtPrice}};
    int row = 0;
    for (const auto& [caption, edit] : rows) {
        auto* label = new QLabel(U(caption), this);
        label->setBuddy(edit);
        edit->setAccessibleName(U(caption));
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    const auto arrows = [this](QToolButton* up, QToolButton* down) {
        auto* box = new QHBoxLayout;
        box->setSpacing(0);
        box->addWidget(up);
        box->addWidget(down);
        return box;
    };
    grid->addLayout(arrows(sbtnUpAmount, sbtnDownAmount), 3, 2);
    grid->addLayout(arrows(sbtnUpPrice, sbtnDownPrice), 4, 2);

    auto* buttons = new QHBoxLayout;
    BtnStopEntrust = new QPushButton(U("确认"), this);
    BtnStopEntrust->setObjectName(QStringLiteral("BtnStopEntrust"));
    btnCancel = new QPushButton(U("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter in the inputs moves between them (the registry's key watch); on a button it presses
    // that button.
    buttons->addStretch(1);
    buttons->addWidget(BtnStopEntrust);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    setTabOrder(edtAmount, edtPrice);
    setTabOrder(edtPrice, BtnStopEntrust);
    setTabOrder(BtnStopEntrust, btnCancel);

    connect(sbtnUpAmount, &QToolButton::clicked, this, [this] { sbtnUpAmountClick(); });
    connect(sbtnDownAmount, &QToolButton::clicked, this, [this] { sbtnDownAmountClick(); });
    connect(sbtnUpPrice, &QToolButton::clicked, this, [this] { sbtnUpPriceClick(); });
    connect(sbtnDownPrice, &QToolButton::clicked, this, [this] { sbtnDownPriceClick(); });
    connect(BtnStopEntrust, &QPushButton::clicked, this, [this] { BtnStopEntrustClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmModiPrice::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (edtAmount->isEnabled()) edtAmount->setFocus();
}

// The limits are replaced by each answer, so a limit text that is no number switches that check
// off again. A step that is missing, or not above 0, leaves the current one in place.
void TfrmModiPrice::SetContract(const ContractRecord& contract) {
    UpLimit = LimitUnits(contract, ContractField::UpperLimit);
    DownLimit = LimitUnits(contract, ContractField::LowerLimit);
    if (const auto tick = contract.number(ContractField::PriceTick); tick && !listed_.tick) {
        const std::optional<PriceUnits> units = PriceToUnits(*tick);
        if (units && *units > 0) PriceStep = *units;
    }
    long long hands = 0;
    if (!listed_.hands && TryParseInt(contract.text(ContractField::MinOpenHands), hands) &&
        hands > 0)
        AmountStep = hands;
}

// Keeping the whole record lets a later SetContract see which steps were given. An absent step
// leaves the current one, which may be the default or come from an earlier contract answer.
void TfrmModiPrice::SetSteps(const ContractSteps& steps) {
    listed_ = steps;
    if (steps.tick) PriceStep = *steps.tick;
    if (steps.hands) AmountStep = *steps.hands;
}

// The focus moves last, after the box has been answered, so the user lands in the refused input.
// playAlert_ is tested because calling an empty std::function throws.
void TfrmModiPrice::refuse(QLineEdit* input, const QString& text, MessageKind kind, bool alert) {
    if (alert && playAlert_) playAlert_(6);
    MsgBoxCentered(messages_, text, kind);
    if (alert) inputs_.MarkInputChanged(QString::fromLatin1(kChain), input);
    input->setFocus();
}

void TfrmModiPrice::sbtnUpAmountClick() {
    const std::string text = Text(edtAmount);
    if (text.empty()) return;
    long long hands = 0;
    if (!TryParseInt(text, hands)) {
        refuse(edtAmount, U("委托手数非法！"), MessageKind::Warning, true);
        return;
    }
    // With 5 hands and a step of 2 the edit shows 7. The upper bounds are not tested here but by
    // 确认.
    edtAmount->setText(QString::number(hands + AmountStep));
}

void TfrmModiPrice::sbtnDownAmountClick() {
    const std::string text = Text(edtAmount);
    if (text.empty()) return;
    long long hands = 0;
    // The hands are tested before the step, not after it: 1 hand less a step of 1 shows 0, which
    // 确认 then refuses.
    if (!TryParseInt(text, hands) || hands <= 0) {
        refuse(edtAmount, U("委托手数非法！"), MessageKind::Warning, true);
        return;
    }
    edtAmount->setText(QString::number(hands - AmountStep));
}

void TfrmModiPrice::stepPrice(int direction) {
    const std::string text = Text(edtPrice);
    if (text.empty()) return;
    const std::optional<PriceUnits> price = PriceTextToUnits(text);
    if (!price) {
        refuse(edtPrice, U("委托价输入非法！"), MessageKind::Warning, true);
        return;
    }
    // Whole units keep repeated steps exact: 4181.2 is 41812000, and one step up at a tick of 0.2
    // (2000) gives 41814000, that is 4181.4. The division below serves only the text.
    const PriceUnits next = *price + direction * PriceStep;
    edtPrice->setText(QStringFromGbk(FormatPrice(static_cast<double>(next) / kUnitsPerPrice)));
}

void TfrmModiPrice::sbtnUpPriceClick() {
    stepPrice(1);
}

void TfrmModiPrice::sbtnDownPriceClick() {
    stepPrice(-1);
}

// The checks stop at the first failure, so the user sees one box at a time. The hands come first,
// then the price, its limits and its tick.
void TfrmModiPrice::BtnStopEntrustClick() {
    long long hands = 0;
    if (!TryParseInt(Text(edtAmount), hands) || hands <= 0 || hands > kMostOrderHands) {
        refuse(edtAmount, U("手数输入非法！"), MessageKind::Information, false);
        return;
    }
    // Applies only when SetSteps brought a maximum; exactly that many hands pass.
    if (listed_.maxHands && hands > *listed_.maxHands) {
        refuse(edtAmount, U("委托手数超过最大下单手数：") + QString::number(*listed_.maxHands),
               MessageKind::Information, false);
        return;
    }
    const std::optional<PriceUnits> price = PriceTextToUnits(Text(edtPrice));
    // A price of 0 would be taken as an order at the market price.
    if (!price || *price <= 0) {
        refuse(edtPrice, U("价格输入非法！"), MessageKind::Information, false);
        return;
    }
    // A price equal to a limit passes, here and in the lower check. The test against 0 skips a
    // limit that is off.
    if (UpLimit > 0 && UpLimit < *price) {
        refuse(edtPrice, U("价格大于涨停板！"), MessageKind::Information, false);
        return;
    }
    if (DownLimit > 0 && DownLimit > *price) {
        refuse(edtPrice, U("价格小于跌停板！"), MessageKind::Information, false);
        return;
    }
    // The typed text must convert exactly, since digits that were cut would not show in the units,
    // and the units must be whole steps. With a step of 2000, 41812000 is 20906 steps and passes,
    // while 41811000 falls between two steps and is refused.
    if (!ExactPriceTextToUnits(Text(edtPrice)) || !IsTickMultiple(*price, PriceStep)) {
        refuse(edtPrice, U("该合约的最小价差为：") + QStringFromGbk(PriceUnitsText(PriceStep)),
               MessageKind::Warning, false);
        return;
    }
    // Set before accept(), so code that runs on the dialog's OK already reads the new values.
    acceptedPrice_ = *price;
    acceptedHands_ = hands;
    accept();
}

std::string TfrmModiPrice::AcceptedPrice() const {
    return PriceUnitsText(acceptedPrice_);
}
