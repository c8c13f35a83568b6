#pragma once
// Every message box of the programs goes through one MessageService: the real one shows a
// QMessageBox; tests install one that records what would have been shown and answers as told
// without opening a window.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFontMetrics;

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
    bool centered = false;  // MsgBoxCentered: placed over the main window
};

class MessageService {
public:
    virtual ~MessageService() = default;

    // Shows the box and returns the button pressed.
    virtual MessageButton exec(const MessageRequest& request) = 0;

    MessageButton show(QWidget* parent, MessageKind kind, const QString& text,
                       MessageButtons buttons = MessageButtons::Ok, const QString& title = {});
    // MsgBoxCentered: the box over the main window; before the main window exists, over the
    // active window or the middle of the screen.
    MessageButton showCentered(MessageKind kind, const QString& text,
                               MessageButtons buttons = MessageButtons::Ok);

    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    QWidget* mainWindow() const { return mainWindow_; }

private:
    QPointer<QWidget> mainWindow_;
};

// Where MsgBoxCentered puts its box: the text's lines (split at LF) give the box's height and
// widest line; the box goes to the middle of `main`, 8 pixels left and 40 pixels up.
QPoint MsgBoxCenteredPosition(const QRect& main, const QFontMetrics& metrics, const QString& text);

inline MessageButton MsgBoxCentered(MessageService& service, const QString& text, MessageKind kind,
                                    MessageButtons buttons = MessageButtons::Ok) {
    return service.showCentered(kind, text, buttons);
}

// Modal QMessageBox over `parent`. Closing a Yes/No box without an answer counts as No.
class QtMessageService : public MessageService {
public:
    MessageButton exec(const MessageRequest& request) override;
};
