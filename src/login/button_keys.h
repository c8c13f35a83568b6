#pragma once
// Enter on a focused push button of the login dialogs presses it, as Space does. The dialogs
// have no default button (Enter in an input moves to the next input), so a focused button takes
// Enter through the dialog's event filter.
class QEvent;
class QObject;
class QPushButton;
class QWidget;

// Installs `filter` on every push button of `dialog` that can take the focus.
void WatchButtonKeys(QWidget* dialog, QObject* filter);

// For the dialog's event filter: Enter pressed on an enabled push button clicks it; true when
// the key was taken.
bool PressButtonOnEnter(QObject* watched, QEvent* event);
