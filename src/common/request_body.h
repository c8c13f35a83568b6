#pragma once
// The body of a main-window request as a value: the four common fields, then one field per call,
// each followed by '|'. A field the user typed is checked as it is added: a '|', CR or LF in it
// would shift every later field, so the body remembers the first such field and the shell sends
// nothing for it (TfrmMain::Send names the field in its warning).
#include <string>
#include <string_view>

#include "common/common_fields.h"

class RequestBody {
public:
    explicit RequestBody(const TROperator& op) : text_(CommonFields(op)) {}
    // A body that begins with the caller's own fields in place of the four common ones.
    static RequestBody WithHead(std::string head) {
        RequestBody body;
        body.text_ = std::move(head);
        return body;
    }

    // A field of the program's own (a number, a code from a table, an answer's key).
    RequestBody& field(std::string_view value) {
        text_.append(value);
        text_ += '|';
        return *this;
    }
    // Empty fields.
    RequestBody& empty(int count = 1) {
        text_.append(static_cast<size_t>(count), '|');
        return *this;
    }
    // A field the user typed (GBK); `caption` (UTF-8) names it in the refusal.
    RequestBody& typed(std::string_view value, std::string_view caption) {
        if (refused_.empty() && value.find_first_of("|\r\n") != std::string_view::npos)
            refused_ = caption;
        return field(value);
    }
    // The last field of a request that ends without its '|'.
    RequestBody& lastField(std::string_view value) {
        text_.append(value);
        return *this;
    }
    // A typed last field of a request that ends without its '|'.
    RequestBody& typedLast(std::string_view value, std::string_view caption) {
        if (refused_.empty() && value.find_first_of("|\r\n") != std::string_view::npos)
            refused_ = caption;
        return lastField(value);
    }
    // The end of a record ("\r\n"), where a request carries records.
    RequestBody& endRecord() {
        text_ += "\r\n";
        return *this;
    }

    const std::string& text() const { return text_; }
    // The caption of the first typed field that holds a separator; empty when none does.
    const std::string& refusedField() const { return refused_; }

private:
    RequestBody() = default;
    std::string text_;
    std::string refused_;
};
