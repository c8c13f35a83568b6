#pragma once
// Small widgets the order entry pages lay out alike: a value label beside its caption, the
// up/down arrows of an input and the pair of them stacked beside it.
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace entry_widgets {

// A label that shows a value (a limit, the funds...), empty at first.
inline QLabel* ValueLabel(QWidget* parent, const char* name, int minWidth = 60) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(minWidth);
    return label;
}

// One arrow of an up/down pair; it never takes the focus from the input it steps.
inline QToolButton* ArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(18, 11);
    return button;
}

// The two arrows stacked in one widget of `parent`, for the cell beside their input.
inline QWidget* ArrowPair(QWidget* parent, QToolButton* up, QToolButton* down) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    up->setParent(box);
    down->setParent(box);
    v->addWidget(up);
    v->addWidget(down);
    return box;
}

}  // namespace entry_widgets
