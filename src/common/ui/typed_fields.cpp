/*
 * Refuses typed input that would break a request's field layout, showing the user a warning and
 * moving the focus back to the field.
 */
#include "common/ui/typed_fields.h"

#include <QComboBox>
#include <QLineEdit>

#include "common/ui/message_service.h"

bool HoldsBodySeparator(const QString& text) {
    return text.contains(QLatin1Char('|')) || text.contains(QLatin1Char('\r')) ||
           text.contains(QLatin1Char('\n'));
}

bool RefuseBodySeparator(MessageService& messages, QWidget* input, const QString& caption) {
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(input))
        text = edit->text();
    else if (auto* combo = qobject_cast<QComboBox*>(input))
        text = combo->currentText();
    // An input of another widget type leaves the text empty, so it is not refused.
    if (!HoldsBodySeparator(text)) return false;
    MsgBoxCentered(messages,
                   QString::fromUtf8("%1不能含有“|”或换行符！").arg(caption),
                   MessageKind::Warning);
    // A disabled widget cannot take the focus.
    if (input->isEnabled()) input->setFocus();
    return true;
}
