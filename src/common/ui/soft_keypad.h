#pragma once
// The soft keypad: 36 character keys (0-9, a-z) in a new random order at every creation, so that
// the positions of the mouse clicks do not give away a password, and a bottom row with 退格,
// 确定, 清除 and Shift. The keys type straight into the edit the keypad serves.
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <array>

#include <QLineEdit>
class QPushButton;

// Where the key order comes from: Below(n) draws a whole number from 0 to n-1.
class KeyOrderSource {
public:
    virtual ~KeyOrderSource() = default;
    virtual int Below(int n) = 0;
};

// The program's source: the operating system's random numbers.
class SystemKeyOrder : public KeyOrderSource {
public:
    int Below(int n) override;
};

class Tfrmmousekey : public QDialog {
    Q_OBJECT

public:
    static constexpr int kKeyCount = 36;
    static constexpr QSize kClientSize{432, 179};
    static constexpr QSize kKeySize{41, 25};

    // Draws the key order from `order` once, here.
    explicit Tfrmmousekey(KeyOrderSource& order, QWidget* parent = nullptr);

    // The edit the keys type into; nullptr: the keys do nothing. maxChars 0 takes any length,
    // otherwise a character is appended only while the edit holds fewer than maxChars.
    void SetTarget(QLineEdit* target, int maxChars);
    QLineEdit* target() const { return target_; }

    // Key i: 0-9 the digits, 10-35 the letters a-z.
    QPushButton* key(int i) const { return keys_[static_cast<size_t>(i)]; }
    // The fixed position of table entry e (4 rows of 9).
    static QPoint TablePosition(int entry);

    QPushButton* Button11 = nullptr;  // 退格
    QPushButton* btnQuit = nullptr;   // 确定
    QPushButton* Button12 = nullptr;  // 清除
    QPushButton* btnShift = nullptr;  // Shift

private:
    void typeKey(int i);
    void backspace();
    void clearTarget();
    void toggleShift();

    std::array<QPushButton*, kKeyCount> keys_{};
    QPointer<QLineEdit> target_;
    int maxChars_ = 0;
};

// One keypad at a time for its owner window. The keypad is created, with a new key order, on the
// first Show and on the first Show after it was closed (确定 or its close box); it is freed once
// closed, and with the host.
class SoftKeypadHost : public QObject {
    Q_OBJECT

public:
    SoftKeypadHost(KeyOrderSource& order, QWidget* owner);
    ~SoftKeypadHost() override;

    // Places the keypad's top left corner at topLeft and shows it without modality.
    void Show(QLineEdit* target, int maxChars, QPoint topLeft);
    void SetTarget(QLineEdit* target, int maxChars);
    // The keypad on screen, or nullptr.
    Tfrmmousekey* keypad() const { return keypad_; }

signals:
    // The keypad was closed; lastTarget is the edit it served then (may be nullptr).
    void closed(QLineEdit* lastTarget);

private:
    KeyOrderSource& order_;
    QWidget* owner_;
    QPointer<Tfrmmousekey> keypad_;
};
