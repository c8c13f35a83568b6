#pragma once
// The look dialog of a list ("外观自定义"): columns shown, grid lines, header, row indicator,
// drawing style, colours and fonts. Every change applies to the list at once; there is no cancel.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

#include "common/ui/new_list.h"

class QButtonGroup;
class QFrame;
class QListWidget;
class QListWidgetItem;

// The colour and font choosers; tests put their own in place of the modal dialogs.
using ColorPicker = std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)>;
using FontPicker =
    std::function<std::optional<TListFont>(QWidget* parent, const TListFont& initial)>;

// QColorDialog; and a font dialog with a colour button (a list's font has a colour).
ColorPicker DefaultColorPicker();
FontPicker DefaultFontPicker();

class TfrmTreeListSetUp : public QDialog {
    Q_OBJECT

public:
    // Filled from `list`, which it edits while it is shown.
    explicit TfrmTreeListSetUp(TNewList* list, QWidget* parent = nullptr);
    ~TfrmTreeListSetUp() override;

    void SetColorPicker(ColorPicker picker) { colorPicker_ = std::move(picker); }
    void SetFontPicker(FontPicker picker) { fontPicker_ = std::move(picker); }

    // Top-left corner over the middle of the main window, 4 up and to the left; halves cut to
    // whole numbers.
    static QPoint PlaceOver(const QRect& mainWindow, const QSize& dialog);

    // Handlers.
    void CheckListBoxColumnClickCheck();
    void CheckListBoxOtherClickCheck();
    void RadioGroupLookAndFeelClick();
    void pnlColorClick();
    void pnlFontClick();
    void PnlHeaderColorClick();
    void PnlHeaderFontClick();

private:
    void showColor(QFrame* panel, const QColor& color);
    void showFont(QFrame* panel, const TListFont& font);

    QPointer<TNewList> list_;
    ColorPicker colorPicker_;
    FontPicker fontPicker_;
    QListWidget* CheckListBoxColumn = nullptr;
    QListWidget* CheckListBoxOther = nullptr;
    QButtonGroup* lookAndFeelButtons_ = nullptr;  // the radios of RadioGroupLookAndFeel
    QFrame* pnlColor = nullptr;
    QFrame* pnlFont = nullptr;
    QFrame* PnlHeaderColor = nullptr;
    QFrame* PnlHeaderFont = nullptr;
};

struct TreeListSetUpOptions {
    QWidget* mainWindow = nullptr;  // null: the list's own window
    bool stayOnTop = false;         // the main window's "总在最前"
    ColorPicker colorPicker;        // empty: the default
    FontPicker fontPicker;
};

// A new dialog for `list`, placed over the main window and shown modally.
void ShowTreeListSetUp(TNewList& list, const TreeListSetUpOptions& options = {});
