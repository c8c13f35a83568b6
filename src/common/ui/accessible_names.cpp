#include "common/ui/accessible_names.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace {

QString CaptionName(const QLabel* label) {
    QString text = label->text().trimmed();
    while (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

// A label with text: the caption of what follows it.
const QLabel* AsCaption(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    return label && !label->text().trimmed().isEmpty() ? label : nullptr;
}

void Name(QLabel* caption, QWidget* target) {
    // A label keeps its text as what the bus reads of it: a value shown beside its caption is
    // read, not named; a button is named by its own text.
    if (!caption || !target || qobject_cast<QLabel*>(target) ||
        qobject_cast<QAbstractButton*>(target) ||
        !target->accessibleName().isEmpty())
        return;
    const QString name = CaptionName(caption);
    if (name.isEmpty()) return;
    target->setAccessibleName(name);
    caption->setBuddy(target);
}

QWidget* WidgetOf(QLayoutItem* item) {
    return item ? item->widget() : nullptr;
}

void NameInLayout(QLayout* layout) {
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            for (int c = 0; c + 1 < grid->columnCount(); ++c) {
                auto* caption = const_cast<QLabel*>(AsCaption(WidgetOf(grid->itemAtPosition(r, c))));
                if (caption) Name(caption, WidgetOf(grid->itemAtPosition(r, c + 1)));
            }
        }
        return;
    }
    for (int i = 0; i + 1 < layout->count(); ++i) {
        auto* caption = const_cast<QLabel*>(AsCaption(WidgetOf(layout->itemAt(i))));
        if (caption) Name(caption, WidgetOf(layout->itemAt(i + 1)));
    }
}

}  // namespace

void NameInputsByCaptions(QWidget* root) {
    if (!root) return;
    if (root->layout()) NameInLayout(root->layout());
    for (QLayout* layout : root->findChildren<QLayout*>()) NameInLayout(layout);
}
