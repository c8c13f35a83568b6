#pragma once
// A message service that opens no window: it records every box and answers as told.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "common/ui/message_service.h"

// Records every box. OK boxes answer Ok; Yes/No boxes take `answers` in turn, then
// `defaultAnswer`. `onShow` runs while the "box is open", before the answer is returned.
class FakeMessageService : public MessageService {
public:
    struct Record {
        QWidget* parent = nullptr;
        MessageKind kind = MessageKind::Information;
        QString text;
        QString title;
        MessageButtons buttons = MessageButtons::Ok;
        bool centered = false;
    };

    MessageButton exec(const MessageRequest& request) override;

    QStringList texts() const;
    void clear() { shown.clear(); }

    std::vector<Record> shown;
    std::deque<MessageButton> answers;
    MessageButton defaultAnswer = MessageButton::Yes;
    std::function<void(const MessageRequest&)> onShow;
};
