#pragma once
// A typed text that goes into a request body must not hold the body's field separator '|' or a
// line break (the records' end): either would shift every later field of the request.
#include <QString>

class MessageService;
class QWidget;

// True when `text` holds a '|', CR or LF.
bool HoldsBodySeparator(const QString& text);

// When the text of `input` (a line edit or an editable combo box) holds one, warns that the
// field named `caption` cannot hold it, puts the focus on the input and returns true: the
// caller sends nothing.
bool RefuseBodySeparator(MessageService& messages, QWidget* input, const QString& caption);
