/*
 * Builds and runs the modal dialog in which a user changes the looks of a live list. The
 * constructor lays out the controls, copies the list's current state into them and only then
 * connects the change signals. From there each handler writes straight through to the list, so a
 * change shows at once and closing the dialog neither commits nor undoes anything. Colours and
 * fonts come from replaceable picker functions, where an empty result means the choice was
 * cancelled. The handlers all tolerate a null list; otherwise the list must outlive the dialog,
 * which keeps only a pointer to it.
 */
#include "common/ui/tree_list_setup.h"
#include "common/ui/qt_gbk.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A panel that reports a click (a press and a release inside it).
class ClickPanel : public QFrame {
public:
    explicit ClickPanel(std::function<void()> onClick, QWidget* parent = nullptr)
        : QFrame(parent), onClick_(std::move(onClick)) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Needed for the panel to paint its palette's Window colour, which is how showColor
        // displays a choice.
        setAutoFillBackground(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(90, 26);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that got the press even when the pointer has since
        // left it, so the rectangle test lets the user cancel by dragging out before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

// Wraps Qt's font dialog together with a colour button, since a TListFont carries both. Nothing
// outside is touched: the result is returned only on OK, and Cancel or closing the window gives
// nullopt.
std::optional<TListFont> pickFont(QWidget* parent, const TListFont& initial) {
    QDialog dialog(parent);
    dialog.setWindowTitle(U("字体"));
    auto* fonts = new QFontDialog(initial.font, &dialog);
    // The font dialog serves here as a plain child widget. Its own buttons are dropped in favour
    // of the outer OK and Cancel, and the native dialog is refused because it could not be
    // embedded in this layout.
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);

    QColor color = initial.color;
    auto* swatch = new QFrame(&dialog);
    swatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    swatch->setAutoFillBackground(true);
    swatch->setFixedSize(40, 20);
    // Holds color by reference, so each call paints the value current at that moment. That is
    // sound because color, the dialog and its connections all live until this function returns.
    const auto paintSwatch = [swatch, &color] {
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, color);
        swatch->setPalette(p);
    };
    paintSwatch();
    auto* colorButton = new QPushButton(U("颜色(&C)..."), &dialog);
    QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&] {
        const QColor chosen = QColorDialog::getColor(color, &dialog);
        // A cancelled colour dialog returns an invalid QColor; the earlier colour then stays.
        if (chosen.isValid()) {
            color = chosen;
            paintSwatch();
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorButton);
    colorRow->addWidget(swatch);
    colorRow->addStretch();
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The font is read from the embedded widget only now, after the event loop has ended; the
    // widget still exists because its parent dialog is a local of this function.
    return TListFont{fonts->currentFont(), color};
}

}  // namespace

// Translates Qt's convention for a cancelled dialog, an invalid colour, into the nullopt that the
// click handlers test for.
ColorPicker DefaultColorPicker() {
    return [](QWidget* parent, const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, parent);
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    };
}

FontPicker DefaultFontPicker() {
    return pickFont;
}

// Accepts a null list: the controls are still built, but the check lists stay empty and nothing is
// selected or coloured.
TfrmTreeListSetUp::TfrmTreeListSetUp(TNewList* list, QWidget* parent)
    : QDialog(parent),
      list_(list),
      colorPicker_(DefaultColorPicker()),
      fontPicker_(DefaultFontPicker()) {
    setObjectName(QStringLiteral("frmTreeListSetUp"));
    setWindowTitle(U("外观自定义"));

    // Top panel: picture place, title and explanation.
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFrameStyle(QFrame::Panel | QFrame::Raised);
    top->setAutoFillBackground(true);
    QPalette topPalette = top->palette();
    topPalette.setColor(QPalette::Window, Qt::white);
    top->setPalette(topPalette);
    auto* picture = new QFrame(top);
    picture->setObjectName(QStringLiteral("imgTitle"));
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setFixedSize(48, 48);
    auto* title = new QLabel(U("外观自定义"), top);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* explanation = new QLabel(
        U("界面显示风格由用户自己定义，定义后格式自动保存形成自己的显示风格。列宽、列显示排列顺序等"
          "用户可以在界面上直接拖动，并且也会自动保存。"),
        top);
    explanation->setObjectName(QStringLiteral("lblExplain"));
    explanation->setWordWrap(true);
    auto* topText = new QVBoxLayout;
    topText->addWidget(title);
    topText->addWidget(explanation, 1);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(picture, 0, Qt::AlignTop);
    topLayout->addLayout(topText, 1);

    // Columns shown.
    auto* columnsBox = new QGroupBox(U("显示列表选择"), this);
    columnsBox->setObjectName(QStringLiteral("GroupBoxColumn"));
    CheckListBoxColumn = new QListWidget(columnsBox);
    CheckListBoxColumn->setObjectName(QStringLiteral("CheckListBoxColumn"));
    auto* columnsLayout = new QVBoxLayout(columnsBox);
    columnsLayout->addWidget(CheckListBoxColumn);

    // Grid lines, header, indicator.
    CheckListBoxOther = new QListWidget(this);
    CheckListBoxOther->setObjectName(QStringLiteral("CheckListBoxOther"));
    CheckListBoxOther->setMaximumHeight(70);

    // Drawing style.
    auto* lookBox = new QGroupBox(U("显示风格"), this);
    lookBox->setObjectName(QStringLiteral("RadioGroupLookAndFeel"));
    lookAndFeelButtons_ = new QButtonGroup(this);
    auto* lookLayout = new QVBoxLayout(lookBox);
    const char* looks[] = {"标准", "扁平", "特殊扁平"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(U(looks[i]), lookBox);
        radio->setObjectName(QStringLiteral("RadioLookAndFeel%1").arg(i));
        // The button id equals the ordinal of TListLookStyle (0 Standard, 1 Flat, 2 UltraFlat).
        // The initial selection below and RadioGroupLookAndFeelClick both rely on this, so
        // captions, ids and enum must keep one order.
        lookAndFeelButtons_->addButton(radio, i);
        lookLayout->addWidget(radio);
    }

    // Fonts and colours.
    auto* fontBox = new QGroupBox(U("字体、颜色"), this);
    fontBox->setObjectName(QStringLiteral("GroupBoxFont"));
    auto* grid = new QGridLayout(fontBox);
    grid->addWidget(new QLabel(U("类别"), fontBox), 0, 0);
    grid->addWidget(new QLabel(U("底色"), fontBox), 0, 1);
    grid->addWidget(new QLabel(U("字体"), fontBox), 0, 2);
    grid->addWidget(new QLabel(U("表格正文"), fontBox), 1, 0);
    grid->addWidget(new QLabel(U("抬头"), fontBox), 2, 0);
    auto makePanel = [&](const char* name, void (TfrmTreeListSetUp::*handler)(), int row,
                         int column) {
        // The handler is captured by value because the panel calls it long after makePanel and its
        // parameters are gone.
        auto* panel = new ClickPanel([this, handler] { (this->*handler)(); }, fontBox);
        panel->setObjectName(QString::fromLatin1(name));
        grid->addWidget(panel, row, column);
        return panel;
    };
    pnlColor = makePanel("pnlColor", &TfrmTreeListSetUp::pnlColorClick, 1, 1);
    pnlFont = makePanel("pnlFont", &TfrmTreeListSetUp::pnlFontClick, 1, 2);
    PnlHeaderColor = makePanel("PnlHeaderColor", &TfrmTreeListSetUp::PnlHeaderColorClick, 2, 1);
    PnlHeaderFont = makePanel("PnlHeaderFont", &TfrmTreeListSetUp::PnlHeaderFontClick, 2, 2);
    // The two font panels show their choice through a child label, which showFont looks up later.
    // The label does not handle the mouse itself, so clicks on it pass on to the panel.
    for (QFrame* panel : {pnlFont, PnlHeaderFont}) {
        auto* caption = new QLabel(U("字体"), panel);
        caption->setObjectName(panel->objectName() + QStringLiteral("Caption"));
        caption->setAlignment(Qt::AlignCenter);
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(caption);
    }

    auto* exit = new QPushButton(U("离开(&E)"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    // Push buttons in a QDialog are auto-default, so without this the Enter key could close the
    // dialog.
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);

    auto* right = new QVBoxLayout;
    right->addWidget(CheckListBoxOther);
    right->addWidget(lookBox);
    right->addWidget(fontBox);
    right->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(columnsBox, 1);
    middle->addLayout(right);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    // Takes the larger value in each direction: a minimum hint of 540 x 400 would give 540 x 440.
    // It must follow the layout, from which the hint is computed.
    resize(QSize(500, 440).expandedTo(minimumSizeHint()));

    // Filling from the list.
    if (list_) {
        const std::vector<int> order = list_->ColumnsInViewOrder();
        for (size_t i = 0; i < order.size(); ++i) {
            // The number is the place in view order, from 1, so the third column shown reads "3"
            // and its caption. The caption is substituted last, so a percent sequence inside it is
            // left alone.
            auto* item = new QListWidgetItem(
                QStringLiteral("%1 %2").arg(i + 1).arg(list_->ColumnCaption(order[i])),
                CheckListBoxColumn);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // Keeps the logical column index, which differs from the item's row once columns have
            // been moved. With view order 2, 0, 1 the first item stands for column 2.
            item->setData(Qt::UserRole, order[i]);
            item->setCheckState(list_->ColumnVisible(order[i]) ? Qt::Checked : Qt::Unchecked);
        }
        const char* others[] = {"1显示表格", "2显示抬头", "3显示指示"};
        const bool states[] = {list_->ShowGrid(), list_->ShowHeader(), list_->ShowIndicator()};
        for (int i = 0; i < 3; ++i) {
            auto* item = new QListWidgetItem(U(others[i]), CheckListBoxOther);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(states[i] ? Qt::Checked : Qt::Unchecked);
        }
        lookAndFeelButtons_->button(static_cast<int>(list_->LookStyle()))->setChecked(true);
        showColor(pnlColor, list_->ListColor());
        showFont(pnlFont, list_->ListFont());
        showColor(PnlHeaderColor, list_->HeaderColor());
        showFont(PnlHeaderFont, list_->HeaderFont());
    }

    // Connected after the filling because itemChanged also fires for changes made in code.
    // Connected earlier, CheckListBoxOtherClickCheck would run before all three of its items exist
    // and dereference a null item.
    connect(CheckListBoxColumn, &QListWidget::itemChanged, this,
            &TfrmTreeListSetUp::CheckListBoxColumnClickCheck);
    connect(CheckListBoxOther, &QListWidget::itemChanged, this,
            &TfrmTreeListSetUp::CheckListBoxOtherClickCheck);
    connect(lookAndFeelButtons_, &QButtonGroup::idClicked, this,
            &TfrmTreeListSetUp::RadioGroupLookAndFeelClick);
}

TfrmTreeListSetUp::~TfrmTreeListSetUp() = default;

// Centres the dialog over the main window, less 4 pixels each way. A window at (100, 50) of 1000 x
// 700 and a dialog of 500 x 440 give (100 + 250 - 4, 50 + 130 - 4) = (346, 176). A dialog larger
// than the window makes the halves negative, so it starts further left or higher.
QPoint TfrmTreeListSetUp::PlaceOver(const QRect& mainWindow, const QSize& dialog) {
    // Integer division drops the fraction towards zero, as Trunc does.
    return {mainWindow.left() + (mainWindow.width() - dialog.width()) / 2 - 4,
            mainWindow.top() + (mainWindow.height() - dialog.height()) / 2 - 4};
}

// Reapplies the check state of every item rather than just the changed one, so the signal's item
// argument is not needed.
void TfrmTreeListSetUp::CheckListBoxColumnClickCheck() {
    if (!list_) return;
    for (int i = 0; i < CheckListBoxColumn->count(); ++i) {
        const QListWidgetItem* item = CheckListBoxColumn->item(i);
        const int column = item->data(Qt::UserRole).toInt();
        if (column >= 0 && column < list_->ColumnCount())
            list_->SetColumnVisible(column, item->checkState() == Qt::Checked);
    }
}

// Items are read by position: 0 grid, 1 header, 2 indicator, the order in which the constructor
// adds them.
void TfrmTreeListSetUp::CheckListBoxOtherClickCheck() {
    if (!list_) return;
    list_->SetShowGrid(CheckListBoxOther->item(0)->checkState() == Qt::Checked);
    list_->SetShowHeader(CheckListBoxOther->item(1)->checkState() == Qt::Checked);
    list_->SetShowIndicator(CheckListBoxOther->item(2)->checkState() == Qt::Checked);
}

void TfrmTreeListSetUp::RadioGroupLookAndFeelClick() {
    if (!list_) return;
    switch (lookAndFeelButtons_->checkedId()) {
        case 0:
            list_->SetLookStyle(TListLookStyle::Standard);
            break;
        case 1:
            list_->SetLookStyle(TListLookStyle::Flat);
            break;
        case 2:
            list_->SetLookStyle(TListLookStyle::UltraFlat);
            break;
        default:
            break;
    }
}

// The picker starts from the list's present colour, and nullopt leaves both panel and list as they
// were. The three handlers after this one follow the same pattern for their own property.
void TfrmTreeListSetUp::pnlColorClick() {
    if (!list_ || !colorPicker_) return;
    if (const std::optional<QColor> c = colorPicker_(this, list_->ListColor())) {
        showColor(pnlColor, *c);
        list_->SetListColor(*c);
    }
}

void TfrmTreeListSetUp::pnlFontClick() {
    if (!list_ || !fontPicker_) return;
    if (const std::optional<TListFont> f = fontPicker_(this, list_->ListFont())) {
        showFont(pnlFont, *f);
        list_->SetListFont(*f);
    }
}

void TfrmTreeListSetUp::PnlHeaderColorClick() {
    if (!list_ || !colorPicker_) return;
    if (const std::optional<QColor> c = colorPicker_(this, list_->HeaderColor())) {
        showColor(PnlHeaderColor, *c);
        list_->SetHeaderColor(*c);
    }
}

void TfrmTreeListSetUp::PnlHeaderFontClick() {
    if (!list_ || !fontPicker_) return;
    if (const std::optional<TListFont> f = fontPicker_(this, list_->HeaderFont())) {
        showFont(PnlHeaderFont, *f);
        list_->SetHeaderFont(*f);
    }
}

// Changes only the Window role on a copy of the panel's palette, so its other colours are kept.
void TfrmTreeListSetUp::showColor(QFrame* panel, const QColor& color) {
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, color);
    panel->setPalette(p);
}

// Applies the font and its colour to the panel's caption label; a panel without a label is left
// unchanged.
void TfrmTreeListSetUp::showFont(QFrame* panel, const TListFont& font) {
    if (auto* caption = panel->findChild<QLabel*>()) {
        caption->setFont(font.font);
        QPalette p = caption->palette();
        p.setColor(QPalette::WindowText, font.color);
        caption->setPalette(p);
    }
}

// Blocks until the dialog is closed. The dialog is a local, so it is destroyed on return, before
// the parent that would otherwise own it.
void ShowTreeListSetUp(TNewList& list, const TreeListSetUpOptions& options) {
    QWidget* mainWindow = options.mainWindow ? options.mainWindow : list.window();
    TfrmTreeListSetUp dialog(&list, mainWindow);
    // An empty picker in the options keeps the default set by the constructor.
    if (options.colorPicker) dialog.SetColorPicker(options.colorPicker);
    if (options.fontPicker) dialog.SetFontPicker(options.fontPicker);
    // Set before the dialog is shown, because changing window flags hides a widget that is already
    // visible.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, options.stayOnTop);
    // Uses the size the constructor has already fixed with resize, as the dialog has not been
    // shown yet.
    if (mainWindow)
        dialog.move(TfrmTreeListSetUp::PlaceOver(mainWindow->frameGeometry(), dialog.size()));
    dialog.exec();
}
