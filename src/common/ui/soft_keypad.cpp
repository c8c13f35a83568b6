#include "common/ui/soft_keypad.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

int SystemKeyOrder::Below(int n) {
    return n <= 1 ? 0 : static_cast<int>(QRandomGenerator::system()->bounded(n));
}

namespace {
constexpr int kColumns = 9;
constexpr int kRowTops[] = {13, 46, 80, 113};
constexpr int kBottomTop = 148;

QString KeyText(int i) {
    return i < 10 ? QString(QChar(u'0' + i)) : QString(QChar(u'a' + (i - 10)));
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, QRect at) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    // The keys never take the focus: the typed text goes to the served edit, and Enter or a
    // blank on the keypad presses nothing.
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(at);
    return b;
}
}  // namespace

QPoint Tfrmmousekey::TablePosition(int entry) {
    return {8 + 47 * (entry % kColumns), kRowTops[entry / kColumns]};
}

Tfrmmousekey::Tfrmmousekey(KeyOrderSource& order, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("软键盘"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);

    // The shuffle: key i takes a position drawn from the entries still free, below the last of
    // them, and the last free entry fills the gap; every key ends on its own position.
    std::array<QPoint, kKeyCount> free{};
    for (int e = 0; e < kKeyCount; ++e) free[static_cast<size_t>(e)] = TablePosition(e);
    for (int i = 0; i < kKeyCount; ++i) {
        const int last = kKeyCount - 1 - i;
        const int k = last > 0 ? order.Below(last) : 0;
        const QString text = KeyText(i);
        keys_[static_cast<size_t>(i)] = MakeButton(this, QStringLiteral("btn") + text, text,
                                                   QRect(free[static_cast<size_t>(k)], kKeySize));
        free[static_cast<size_t>(k)] = free[static_cast<size_t>(last)];
        connect(keys_[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { typeKey(i); });
    }

    Button11 = MakeButton(this, QStringLiteral("Button11"), QString::fromUtf8("退格"),
                          QRect(QPoint(9, kBottomTop), QSize(67, 25)));
    btnQuit = MakeButton(this, QStringLiteral("btnQuit"), QString::fromUtf8("确定"),
                         QRect(QPoint(83, kBottomTop), QSize(67, 25)));
    Button12 = MakeButton(this, QStringLiteral("Button12"), QString::fromUtf8("清除"),
                          QRect(QPoint(158, kBottomTop), QSize(67, 25)));
    btnShift = MakeButton(this, QStringLiteral("btnShift"), QStringLiteral("Shift"),
                          QRect(QPoint(235, kBottomTop), QSize(67, 25)));
    connect(Button11, &QPushButton::clicked, this, &Tfrmmousekey::backspace);
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button12, &QPushButton::clicked, this, &Tfrmmousekey::clearTarget);
    connect(btnShift, &QPushButton::clicked, this, &Tfrmmousekey::toggleShift);
}

void Tfrmmousekey::SetTarget(QLineEdit* target, int maxChars) {
    target_ = target;
    maxChars_ = maxChars;
}

void Tfrmmousekey::typeKey(int i) {
    if (!target_) return;
    const QString current = target_->text();
    if (maxChars_ > 0 && current.size() >= maxChars_) return;
    // Digits type themselves; letters type their caption, which Shift turns upper or lower case.
    const QString text = i < 10 ? KeyText(i) : key(i)->text();
    target_->setText(current + text);
}

void Tfrmmousekey::backspace() {
    if (!target_) return;
    QString current = target_->text();
    current.chop(1);
    target_->setText(current);
}

void Tfrmmousekey::clearTarget() {
    if (target_) target_->clear();
}

void Tfrmmousekey::toggleShift() {
    for (int i = 10; i < kKeyCount; ++i) {
        QPushButton* b = key(i);
        const QString lower = KeyText(i);
        b->setText(b->text() == lower ? lower.toUpper() : lower);
    }
}

SoftKeypadHost::SoftKeypadHost(KeyOrderSource& order, QWidget* owner)
    : QObject(owner), order_(order), owner_(owner) {}

SoftKeypadHost::~SoftKeypadHost() {
    if (keypad_) {
        keypad_->disconnect(this);
        delete keypad_.data();
    }
}

void SoftKeypadHost::Show(QLineEdit* target, int maxChars, QPoint topLeft) {
    if (!keypad_) {
        keypad_ = new Tfrmmousekey(order_, owner_);
        // 确定 and the close box both end in finished(); the keypad is freed once its close has
        // completed, and the next Show makes a new one with a new order.
        connect(keypad_, &QDialog::finished, this, [this] {
            Tfrmmousekey* k = keypad_;
            if (!k) return;
            keypad_ = nullptr;
            QLineEdit* last = k->target();
            k->deleteLater();
            emit closed(last);
        });
    }
    keypad_->SetTarget(target, maxChars);
    keypad_->move(topLeft);
    keypad_->setWindowTitle(QString::fromUtf8("软键盘"));
    keypad_->show();
    keypad_->raise();
}

void SoftKeypadHost::SetTarget(QLineEdit* target, int maxChars) {
    if (keypad_) keypad_->SetTarget(target, maxChars);
}
