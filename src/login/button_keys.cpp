/*
 * Lets Enter click a focused push button, through an event filter that WatchButtonKeys installs
 * and that calls PressButtonOnEnter.
 */
#include "login/button_keys.h"

#include <QKeyEvent>
#include <QPushButton>

void WatchButtonKeys(QWidget* dialog, QObject* filter) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->focusPolicy() != Qt::NoFocus) b->installEventFilter(filter);
    }
}

bool PressButtonOnEnter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    event->accept();
    // Enter on a disabled button does nothing but still counts as taken.
    if (button->isEnabled()) button->click();
    return true;
}
