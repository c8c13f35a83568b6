#pragma once
// TNewList, the grid of every page: a tree view over our own model of row texts. Each row is one
// GBK text line whose fields stand joined by MaskChar; a column shows field Tag - 1 of its row's
// line, formatted only when the view paints it. Fields are read back by name through FieldDefs.
#include <QColor>
#include <QFont>
#include <QString>
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class MessageService;
class NewListModel;
class NewListHeader;
class NewListFooter;
class NewListIndicator;

// The list's own failures; what() is the GBK text shown to the user.
class ListError : public std::runtime_error {
public:
    explicit ListError(const std::string& gbkText) : std::runtime_error(gbkText) {}
};

// A field text that is not a number of the kind asked for; what() is GBK.
class FieldConvertError : public std::runtime_error {
public:
    explicit FieldConvertError(const std::string& gbkText) : std::runtime_error(gbkText) {}
};

// Shows an exception's GBK text as an error box.
void ShowListError(MessageService& messages, QWidget* parent, const std::exception& error);

// The field-type ordinal of a type name ("ftInteger" 3, "ftFloat" 6 ...); 1 (string) for any
// name not in the table.
int FieldTypeOrdinal(std::string_view typeName);

// A field value read by name, with the type its list declares for it.
class TQuonField {
public:
    TQuonField(std::string value, std::string typeName);

    std::string Value;
    std::string TypeName;
    int DataType = 1;

    const std::string& AsString() const { return Value; }
    // 0 when the value trimmed of blanks is empty; else the trimmed value as a whole decimal
    // number in the int range, or FieldConvertError.
    int AsInteger() const;
    // 0 when the trimmed value is empty; else the decimal number ('.' as the point whatever the
    // locale), or FieldConvertError.
    double AsFloat() const;
};

enum class TListLookStyle { Standard, Flat, UltraFlat };
enum class TSortMark { None, Ascending, Descending };

struct TListFont {
    QFont font;
    QColor color;
};

// How one cell is drawn; the cell-style handler may change any of it.
struct TNewListCellStyle {
    QColor background;
    QColor textColor;
    QFont font;
    bool selected = false;  // read-only for the handler
};

// The looks of a list that the main window keeps between runs; columns are matched by name.
struct TNewListColumnLook {
    QString name;
    bool visible = true;
    int width = 0;
    int position = 0;  // place from the left, from 0
};
struct TNewListLooks {
    bool showGrid = true;
    bool showHeader = true;
    bool showIndicator = true;
    TListLookStyle lookStyle = TListLookStyle::Standard;
    QColor color;
    TListFont font;
    QColor headerColor;
    TListFont headerFont;
    std::vector<TNewListColumnLook> columns;
};

class TNewList : public QTreeView {
    Q_OBJECT

public:
    // Called for every cell painted, before the alternate row colour is applied.
    using CellStyleHandler = std::function<void(int row, int column, TNewListCellStyle& style)>;
    // The footer text of a column; nullopt when the column has no footer cell.
    using FooterTextHandler = std::function<std::optional<QString>(int column)>;
    using BeforeInsertRowEvent = std::function<void(const std::string& line, bool& addRow)>;
    using CalcFieldsEvent = std::function<void(std::string& line)>;

    explicit TNewList(QWidget* parent = nullptr);
    ~TNewList() override;

    // ---- Columns (logical indexes in the order they were added) ----
    // A new column with Tag 0 and no sort mark; its name defaults to "Column<n>" (n from 1).
    int AddColumn(const QString& caption, int width = 80, const QString& name = {});
    int ColumnCount() const;
    int ColumnTag(int column) const;
    void SetColumnTag(int column, int tag);
    // Tags 1, 2, 3 ... in the order the columns were added.
    void NumberColumns();
    QString ColumnCaption(int column) const;
    void SetColumnCaption(int column, const QString& caption);
    QString ColumnName(int column) const;
    void SetColumnName(int column, const QString& name);
    bool ColumnVisible(int column) const;
    void SetColumnVisible(int column, bool visible);
    // Logical columns from left to right as shown.
    std::vector<int> ColumnsInViewOrder() const;
    TSortMark ColumnSortMark(int column) const;
    void ClearSortMarks();

    // ---- Field definitions and properties ----
    const std::vector<std::string>& FieldDefs() const { return fieldDefs_; }
    void SetFieldDefs(std::vector<std::string> defs);
    const std::vector<std::string>& NoOrderFields() const { return noOrderFields_; }
    void SetNoOrderFields(std::vector<std::string> names) { noOrderFields_ = std::move(names); }
    // Kept for the forms; the list itself never reads them.
    std::vector<std::string> NoVisibalFields;
    std::vector<std::string> SumFileds;
    bool AutoLoadConfig = true;
    bool SaveLastPosition = true;
    int ShowColumnLimited = 0;
    std::string MyTitle;
    BeforeInsertRowEvent OnBeforeInsertRow;  // never fired
    CalcFieldsEvent OnCalcFields;            // never fired

    char MaskChar() const;
    void SetMaskChar(char sep);
    bool ChangeLineDrawColor() const { return changeLineDrawColor_; }
    void SetChangeLineDrawColor(bool on);
    // The list's own number (paging: 0 for a fresh list, 10 while a next page is asked for).
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // ---- Rows (indexes from 0 in display order) ----
    const std::vector<std::string>& DataLines() const;
    int RowCount() const;
    void ClearRows();
    // AddRow, InsertRow, AddRows and UpdateRow check every column's Tag first: one out of
    // 1..ColumnCount() raises "列表中每列的序号(Tag)没有设置正确！" and nothing changes.
    int AddRow(std::string_view line);
    // index >= RowCount() appends; index < 0 inserts in front.
    int InsertRow(int index, std::string_view line);
    void AddRows(const std::vector<std::string>& lines);
    void AddRows(std::vector<std::string>&& lines);
    // Rows with the keys their owner gives them, one per line (the index of the record a row
    // was made from, say): a key stays with its row as the rows are sorted, inserted or deleted
    // around it, and goes with the rows when they are cleared.
    void AddRows(std::vector<std::string>&& lines, std::vector<uint32_t>&& keys);
    // The key of a row; kNoRowKey when it was given none (or the row does not exist).
    static constexpr uint32_t kNoRowKey = 0xFFFFFFFFu;
    uint32_t RowKey(int row) const;
    void DeleteRow(int index);
    void UpdateRow(int index, std::string_view line);
    // The first (topmost) selected row and its line.
    std::string GetSelectedLine() const;
    int SelectedRow() const;
    // Every selected row, top to bottom.
    std::vector<int> SelectedRows() const;
    void SelectRow(int row);
    std::string GetFieldValue(std::string_view line, std::string_view name) const;
    TQuonField FieldByName(int row, std::string_view name) const;

    // Sort cycle of a header click on `column`: none -> ascending -> descending -> no mark
    // (rows kept). Fields named in NoOrderFields do not sort and do not signal headerClicked.
    void HeaderClick(int column);

    // ---- Drawing ----
    void SetCellStyleHandler(CellStyleHandler handler);
    void SetShowFooter(bool show);
    bool ShowFooter() const { return showFooter_; }
    void SetFooterTextHandler(FooterTextHandler handler);

    bool ShowGrid() const { return showGrid_; }
    void SetShowGrid(bool show);
    bool ShowHeader() const;
    void SetShowHeader(bool show);
    bool ShowIndicator() const { return showIndicator_; }
    void SetShowIndicator(bool show);
    TListLookStyle LookStyle() const { return lookStyle_; }
    void SetLookStyle(TListLookStyle style);
    QColor ListColor() const { return listColor_; }
    void SetListColor(const QColor& color);
    TListFont ListFont() const { return listFont_; }
    void SetListFont(const TListFont& font);
    QColor HeaderColor() const { return headerColor_; }
    void SetHeaderColor(const QColor& color);
    TListFont HeaderFont() const { return headerFont_; }
    void SetHeaderFont(const TListFont& font);

    TNewListLooks SaveLooks() const;
    // Columns not named in `looks` keep their state; names the list lacks are skipped.
    void RestoreLooks(const TNewListLooks& looks);

    // Used by the delegate and the footer.
    TNewListCellStyle CellStyle(int row, int column, bool selected) const;
    std::optional<QString> FooterText(int column) const;
    int FooterHeight() const;

signals:
    void headerClicked(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    struct FieldDef {
        std::string name;
        std::string type;
        std::string lookup;  // the lookup name: part 2 when given, else the field name
    };

    void checkColumnTags() const;
    int findField(std::string_view name) const;
    void sortRows(int field, bool descending);
    void placeMargins();
    void fixScrollBars();
    void refreshChrome();

    NewListModel* model_ = nullptr;
    NewListHeader* header_ = nullptr;
    NewListFooter* footer_ = nullptr;
    NewListIndicator* indicator_ = nullptr;
    std::vector<std::string> fieldDefs_;
    std::vector<FieldDef> parsedDefs_;
    std::vector<std::string> noOrderFields_;
    CellStyleHandler cellStyle_;
    FooterTextHandler footerText_;
    bool changeLineDrawColor_ = true;
    bool showFooter_ = false;
    bool showGrid_ = true;
    bool showIndicator_ = true;
    bool layingOut_ = false;
    int tag_ = 0;
    TListLookStyle lookStyle_ = TListLookStyle::Standard;
    QColor listColor_;
    TListFont listFont_;
    QColor headerColor_;
    TListFont headerFont_;
};
