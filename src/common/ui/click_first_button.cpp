#include "common/ui/click_first_button.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

void ClickFirstButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isDown() || !updatesEnabled()) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    QPointer<ClickFirstButton> self(this);
    setUpdatesEnabled(false);
    // Fires inside a nested event loop the click may open; afterwards it finds nothing to do.
    QTimer::singleShot(0, this, [this] { setUpdatesEnabled(true); });
    QPushButton::mouseReleaseEvent(event);
    if (self) setUpdatesEnabled(true);  // schedules the repaint the release skipped
}
