#include "common/ui/move_label.h"

const QString& TMoveLabel::DefaultHint() {
    static const QString hint = QString::fromUtf8("F1帮助 F2行情盘口 F5刷新 Del撤单 =撤单改价 ");
    return hint;
}

TMoveLabel::TMoveLabel(QWidget* parent) : QLabel(parent) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&timer_, &QTimer::timeout, this, &TMoveLabel::Tick);
}

void TMoveLabel::StartMove() {
    timer_.start(Interval);
}

void TMoveLabel::StopMove() {
    timer_.stop();
}

void TMoveLabel::Tick() {
    QString caption = text();
    if (caption.isEmpty()) caption = DefaultHint();
    // One character (a Chinese character is one, as its two GBK bytes move together) goes to
    // the end.
    const int n = caption.at(0).isHighSurrogate() && caption.size() > 1 ? 2 : 1;
    setText(caption.mid(n) + caption.left(n));
}
