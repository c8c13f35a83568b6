#pragma once
// The looks of the main window's lists in the look store: one key per list, LookRoot() followed
// by "_frmMain_" and the list's objectName. Under it the subkey "Columns\<column name>" of each
// column holds "Visible" ("0"/"1"), "Width" and "Position" (place from the left, from 0); the
// key itself holds "ShowHeader", "ShowIndicator", "LookAndFeel" (1 flat, 2 standard, 3
// ultra-flat), the list's and the header's colour and font values ("dxTreeListColor",
// "dxTreeListFontName", ..., "HeaderFontPitch"). Colours are stored as 0x00BBGGRR numbers, font
// pitch as 1 default, 2 fixed, 3 variable.
#include <string>
#include <string_view>

class LookStore;
class TNewList;

// The key of a list named `listName`.
std::string ListLookKey(std::string_view listName);
// The key of one column of that list.
std::string ColumnLookKey(std::string_view listName, std::string_view columnName);

// Applies what the store holds for `list` (by its objectName); values that are absent, and
// values that are not numbers where a number is expected, leave the list as it is. Nothing
// happens when the list's key is absent.
void ReadListLooks(const LookStore& store, TNewList& list);
// Stores the list's columns and looks under its key.
bool WriteListLooks(LookStore& store, const TNewList& list, std::string* error = nullptr);
