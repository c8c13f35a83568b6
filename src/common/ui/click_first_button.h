#pragma once
// A push button that reports a mouse click before it draws itself released. Qt repaints a button
// synchronously on the release, ahead of clicked(); on a button whose click sends an order that
// repaint (the button and what lies under it, flushed) would hold the order back. The repaint
// follows at once after the click's work, or as soon as that work waits in a nested event loop
// (a question box), so the button never stays drawn pressed.
#include <QPushButton>

class ClickFirstButton : public QPushButton {
    Q_OBJECT
public:
    explicit ClickFirstButton(const QString& text, QWidget* parent = nullptr)
        : QPushButton(text, parent) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
