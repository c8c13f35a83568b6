#include "common/ui/message_service.h"

#include <QApplication>
#include <QMessageBox>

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
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    request.parent);
    if (yesNo) box.setEscapeButton(QMessageBox::No);
    const int pressed = box.exec();
    if (!yesNo) return MessageButton::Ok;
    return pressed == QMessageBox::Yes ? MessageButton::Yes : MessageButton::No;
}

MessageButton FakeMessageService::exec(const MessageRequest& request) {
    shown.push_back({request.parent, request.kind, request.text, request.title, request.buttons});
    if (onShow) onShow(request);
    if (request.buttons == MessageButtons::Ok) return MessageButton::Ok;
    if (!answers.empty()) {
        const MessageButton answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return defaultAnswer;
}
