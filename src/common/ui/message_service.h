#pragma once
// Every message box of the programs goes through one MessageService: the real one shows a
// QMessageBox, tests install FakeMessageService, which records what would have been shown and
// answers as told without opening a window.
#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QWidget;

enum class MessageKind { Warning, Information, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageButton { Ok, Yes, No };

// One box to show. Further placement fields (a box centred over the main window) belong here.
struct MessageRequest {
    QWidget* parent = nullptr;
    MessageKind kind = MessageKind::Information;
    QString text;
    QString title;  // empty: the application's name
    MessageButtons buttons = MessageButtons::Ok;
};

class MessageService {
public:
    virtual ~MessageService() = default;

    // Shows the box and returns the button pressed.
    virtual MessageButton exec(const MessageRequest& request) = 0;

    MessageButton show(QWidget* parent, MessageKind kind, const QString& text,
                       MessageButtons buttons = MessageButtons::Ok, const QString& title = {});
};

// Modal QMessageBox over `parent`. Closing a Yes/No box without an answer counts as No.
class QtMessageService : public MessageService {
public:
    MessageButton exec(const MessageRequest& request) override;
};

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
    };

    MessageButton exec(const MessageRequest& request) override;

    std::vector<Record> shown;
    std::deque<MessageButton> answers;
    MessageButton defaultAnswer = MessageButton::Yes;
    std::function<void(const MessageRequest&)> onShow;
};
