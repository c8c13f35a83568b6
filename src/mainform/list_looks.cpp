/*
 * Carries a list's columns, colours and fonts between a TNewList and the look store. Reading
 * starts from a snapshot of the list's present looks, replaces the parts for which the store holds
 * a usable value and hands the snapshot back once; writing takes the same kind of snapshot and
 * puts it out value by value. Both directions build their keys with ListLookKey() and
 * ColumnLookKey(), so a list is found again by its objectName and a column by its name. Numbers go
 * through range checks on the way in, and a failed write ends the writing at once.
 */
#include "list_looks.h"

#include <QColor>
#include <QFont>
#include <optional>

#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "platform/look_store.h"

namespace {

// An absent value and text that is no number both give nullopt, so a caller's "if" leaves the
// present look alone. Spaces around the number are trimmed before it is parsed.
std::optional<long long> ReadNumber(const LookStore& store, const std::string& key,
                                    std::string_view name) {
    const std::optional<std::string> text = store.ReadValue(key, name);
    long long value = 0;
    if (!text || !TryParseInt(TrimView(*text), value)) return std::nullopt;
    return value;
}

// A colour value 0x00BBGGRR; system colours (negative numbers) are not ours to show.
std::optional<QColor> ReadColor(const LookStore& store, const std::string& key,
                                std::string_view name) {
    const std::optional<long long> v = ReadNumber(store, key, name);
    if (!v || *v < 0 || *v > 0xFFFFFF) return std::nullopt;
    // Red sits in the low byte: 33023 is 0x0080FF, which gives red 255, green 128 and blue 0.
    return QColor(static_cast<int>(*v & 0xFF), static_cast<int>((*v >> 8) & 0xFF),
                  static_cast<int>((*v >> 16) & 0xFF));
}

// Writes a colour as 0x00BBGGRR; a colour never set is not written.
bool WriteColor(LookStore& store, const std::string& key, const std::string& name, const QColor& c,
                std::string* error) {
    if (!c.isValid()) return true;
    // The reverse of ReadColor(): red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
    const long long value = c.red() | (c.green() << 8) | (static_cast<long long>(c.blue()) << 16);
    return store.WriteValue(key, name, std::to_string(value), error);
}

// Changes the parts of `font` that have a usable value under `prefix` and leaves the others as the
// caller passed them.
void ReadFont(const LookStore& store, const std::string& key, const std::string& prefix,
              TListFont& font) {
    if (const auto name = store.ReadValue(key, prefix + "FontName"); name && !name->empty())
        font.font.setFamily(QStringFromGbk(*name));
    if (const auto color = ReadColor(store, key, prefix + "FontColor")) font.color = *color;
    // A size from 1 to 199 wins; "FontHeigth" is looked at when the size is missing or outside
    // that range.
    const auto size = ReadNumber(store, key, prefix + "FontSize");
    if (size && *size > 0 && *size < 200) {
        font.font.setPointSize(static_cast<int>(*size));
    } else if (const auto height = ReadNumber(store, key, prefix + "FontHeigth");
               height && *height != 0 && *height > -300 && *height < 300) {
        // A height without a size: its amount is the character height in pixels.
        font.font.setPixelSize(static_cast<int>(*height < 0 ? -*height : *height));
    }
    // Pitch 2 sets the fixed flag, 1 and 3 both clear it, and other numbers leave the font as it
    // was.
    if (const auto pitch = ReadNumber(store, key, prefix + "FontPitch");
        pitch && *pitch >= 1 && *pitch <= 3)
        font.font.setFixedPitch(*pitch == 2);
}

bool WriteFont(LookStore& store, const std::string& key, const std::string& prefix,
               const TListFont& font, std::string* error) {
    const QFont& f = font.font;
    const int size = f.pointSize() > 0 ? f.pointSize() : 9;
    // The height is negative, and adding 36, half of 72, rounds it to the nearest pixel: size 9
    // gives -(864 + 36) / 72 = -12, size 10 gives -(960 + 36) / 72 = -13.
    const int height = f.pixelSize() > 0 ? -f.pixelSize() : -(size * 96 + 36) / 72;
    return store.WriteValue(key, prefix + "FontCharset", "1", error) &&
           store.WriteValue(key, prefix + "FontName", QStringToGbk(f.family()), error) &&
           WriteColor(store, key, prefix + "FontColor", font.color, error) &&
           store.WriteValue(key, prefix + "FontSize", std::to_string(size), error) &&
           store.WriteValue(key, prefix + "FontHeigth", std::to_string(height), error) &&
           store.WriteValue(key, prefix + "FontPitch", f.fixedPitch() ? "2" : "1", error);
}

}  // namespace

std::string ListLookKey(std::string_view listName) {
    return LookRoot() + "_frmMain_" + std::string(listName);
}

// TfrmMain::SetColumnShown() builds its key here too, so a visibility it stores is the one
// ReadListLooks() finds.
std::string ColumnLookKey(std::string_view listName, std::string_view columnName) {
    return ListLookKey(listName) + "\\Columns\\" + std::string(columnName);
}

void ReadListLooks(const LookStore& store, TNewList& list) {
    const std::string name = QStringToGbk(list.objectName());
    const std::string key = ListLookKey(name);
    // Without an objectName the key would be the bare "_frmMain_" prefix, shared by all nameless
    // lists.
    if (name.empty() || !store.KeyExists(key)) return;

    TNewListLooks looks = list.SaveLooks();
    for (TNewListColumnLook& column : looks.columns) {
        const std::string ck = ColumnLookKey(name, QStringToGbk(column.name));
        if (const auto visible = ReadNumber(store, ck, "Visible")) column.visible = *visible != 0;
        // A width of 0 is refused, since a column is hidden through "Visible"; a position of 0 is
        // valid and means the leftmost place.
        if (const auto width = ReadNumber(store, ck, "Width");
            width && *width > 0 && *width < 100000)
            column.width = static_cast<int>(*width);
        if (const auto position = ReadNumber(store, ck, "Position");
            position && *position >= 0 && *position < 100000)
            column.position = static_cast<int>(*position);
    }
    if (const auto v = ReadNumber(store, key, "ShowHeader")) looks.showHeader = *v != 0;
    if (const auto v = ReadNumber(store, key, "ShowIndicator")) looks.showIndicator = *v != 0;
    // Numbers other than 1, 2 and 3 keep the style the list already has.
    if (const auto v = ReadNumber(store, key, "LookAndFeel")) {
        if (*v == 1) looks.lookStyle = TListLookStyle::Flat;
        if (*v == 2) looks.lookStyle = TListLookStyle::Standard;
        if (*v == 3) looks.lookStyle = TListLookStyle::UltraFlat;
    }
    if (const auto c = ReadColor(store, key, "dxTreeListColor")) looks.color = *c;
    ReadFont(store, key, "dxTreeList", looks.font);
    if (const auto c = ReadColor(store, key, "HeaderColor")) looks.headerColor = *c;
    ReadFont(store, key, "Header", looks.headerFont);
    list.RestoreLooks(looks);
}

bool WriteListLooks(LookStore& store, const TNewList& list, std::string* error) {
    const std::string name = QStringToGbk(list.objectName());
    // A nameless list counts as written, so that a caller saving several lists goes on to the
    // next.
    if (name.empty()) return true;
    const std::string key = ListLookKey(name);
    const TNewListLooks looks = list.SaveLooks();
    for (const TNewListColumnLook& column : looks.columns) {
        const std::string ck = ColumnLookKey(name, QStringToGbk(column.name));
        if (!store.WriteValue(ck, "Visible", column.visible ? "1" : "0", error) ||
            !store.WriteValue(ck, "Width", std::to_string(column.width), error) ||
            !store.WriteValue(ck, "Position", std::to_string(column.position), error))
            return false;
    }
    // A style that is neither flat nor ultra-flat is stored as 2, standard.
    const char* style = looks.lookStyle == TListLookStyle::Flat        ? "1"
                        : looks.lookStyle == TListLookStyle::UltraFlat ? "3"
                                                                       : "2";
    return store.WriteValue(key, "ShowHeader", looks.showHeader ? "1" : "0", error) &&
           store.WriteValue(key, "ShowIndicator", looks.showIndicator ? "1" : "0", error) &&
           store.WriteValue(key, "LookAndFeel", style, error) &&
           WriteColor(store, key, "dxTreeListColor", looks.color, error) &&
           WriteFont(store, key, "dxTreeList", looks.font, error) &&
           WriteColor(store, key, "HeaderColor", looks.headerColor, error) &&
           WriteFont(store, key, "Header", looks.headerFont, error);
}
