/*
 * Turns short calls into a MessageRequest and a request into a modal QMessageBox. show and
 * showCentered just fill in the request and hand it to the virtual exec, so a service with another
 * exec receives both kinds of call in the same form. The Qt version picks icon, title and buttons,
 * places a centred box before it opens, and blocks until the box is closed.
 */
#include "common/ui/message_service.h"

#include <QApplication>
#include <QFontMetrics>
#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

MessageButton MessageService::show(QWidget* parent, MessageKind kind, const QString& text,
                                   MessageButtons buttons, const QString& title) {
    MessageRequest request;
    request.parent = parent;
    request.kind = kind;
    request.text = text;
    request.title = title;
    request.buttons = buttons;
    return exec(request);
}

MessageButton MessageService::showCentered(MessageKind kind, const QString& text,
                                           MessageButtons buttons) {
    MessageRequest request;
    // mainWindow_ is a QPointer and turns null when the window is destroyed, so a late message
    // falls back to the active window. If that is null too, exec centres the box on the primary
    // screen.
    request.parent = mainWindow_ ? mainWindow_.data() : QApplication::activeWindow();
    request.kind = kind;
    request.text = text;
    request.buttons = buttons;
    request.centered = true;
    return exec(request);
}

QPoint MsgBoxCenteredPosition(const QRect& main, const QFontMetrics& metrics, const QString& text) {
    // The added line end leaves an empty last piece, which the loop skips like any blank line.
    // Carriage returns are taken out before measuring, so CRLF and LF texts give the same widths.
    const QStringList lines = (text + QStringLiteral("\r\n")).split(QLatin1Char('\n'));
    const int wholeHeight = metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text).height();
    int height = 0;
    int widest = 0;
    for (const QString& raw : lines) {
        const QString line = QString(raw).remove(QLatin1Char('\r'));
        if (line.isEmpty()) continue;
        height += wholeHeight;
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // Integer division cuts the fraction off, as the placement asks.
    return {main.left() + (main.width() - widest) / 2 - 8,
            main.top() + (main.height() - height - 80) / 2};
}

MessageButton QtMessageService::exec(const MessageRequest& request) {
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (request.kind) {
        case MessageKind::Warning:
            icon = QMessageBox::Warning;
            break;
        case MessageKind::Information:
            icon = QMessageBox::Information;
            break;
        case MessageKind::Error:
            icon = QMessageBox::Critical;
            break;
        case MessageKind::Question:
            icon = QMessageBox::Question;
            break;
    }
    const bool yesNo = request.buttons == MessageButtons::YesNo;
    const QString title =
        request.title.isEmpty() ? QApplication::applicationDisplayName() : request.title;
    QMessageBox box(icon, title, request.text,
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, request.parent);
    // Escape and the close button then answer as No does, and the last line of exec turns anything
    // but Yes into No.
    if (yesNo) box.setEscapeButton(QMessageBox::No);
    // The buttons speak the trader's language, whatever translations the machine has.
    if (yesNo) {
        box.button(QMessageBox::Yes)->setText(QString::fromUtf8("是"));
        box.button(QMessageBox::No)->setText(QString::fromUtf8("否"));
    } else {
        box.button(QMessageBox::Ok)->setText(QString::fromUtf8("确定"));
    }
    if (request.centered) {
        QRect area;
        if (request.parent)
            area = request.parent->frameGeometry();
        else if (QScreen* screen = QApplication::primaryScreen())
            area = screen->availableGeometry();
        // Without a parent or a screen the area stays invalid and Qt places the box itself. A move
        // before exec counts as an explicit position, so the dialog does not centre itself again
        // when it is shown.
        if (area.isValid())
            box.move(MsgBoxCenteredPosition(area, QFontMetrics(box.font()), request.text));
    }
    const int pressed = box.exec();
    // With a single button, closing the box in any way counts as Ok.
    if (!yesNo) return MessageButton::Ok;
    return pressed == QMessageBox::Yes ? MessageButton::Yes : MessageButton::No;
}
