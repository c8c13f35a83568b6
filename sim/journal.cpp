#include "journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"

namespace {

// The fields that hold a password, by function number. Every other trade request starts with
// the four common fields, whose field 3 is the client's password.
std::vector<int> PasswordFields(std::string_view function) {
    struct Layout {
        std::string_view function;
        std::vector<int> fields;
    };
    static const Layout kLayouts[] = {
        {"5100", {5}},        // login check: account, two empty fields, then the password
        {"5999", {}},         // speed-test echo: the time alone
        {"5101", {4, 5}},     // old and new trading password (field 3 is a fixed "0")
        {"5103", {3, 4, 5}},  // old and new fund password
        {"5102", {3, 4}},     // transfer password
        {"5402", {3, 4, 5}},  // transfer password and bank password
        {"5403", {3, 4}},     // transfer password
        {"5404", {3, 4}},     // the transfer password after a transfer
        {"5503", {3, 4}},     // fund password
        {"5300", {3, 5}},     // the password of the client queried
        {"5301", {3, 12}},    // ...
        {"5302", {3, 11}},    // ...
        {"5303", {3, 11}},    // ...
        {"5306", {3, 9}},     // ... whose bill it is
        {"5307", {3, 7}},     // ... whose bill is confirmed
        {"5426", {3, 14}},    // group order: client=password of every member
    };
    for (const Layout& l : kLayouts)
        if (l.function == function) return l.fields;
    return {3};
}

// `body` with the fields of `fields` that are not empty written as kMasked.
std::string MaskFields(std::string_view body, std::vector<int> fields) {
    // From the last field back, so that the positions of the earlier ones stay valid.
    std::sort(fields.rbegin(), fields.rend());
    std::string out(body);
    for (int index : fields) {
        const std::string_view value = GetFieldView(out, index);
        if (value.empty()) continue;
        out.replace(static_cast<size_t>(value.data() - out.data()), value.size(), kMasked);
    }
    return out;
}

}  // namespace

std::string JournalEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A trail byte is 0x40 or above, never one of the escaped control bytes: a lead byte
        // before anything else is a broken character, and what follows is read on its own.
        if (IsGbkLeadByte(c) && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) >= 0x40) {
            out += text.substr(i, 2);
            ++i;
            continue;
        }
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += static_cast<char>(c);
        }
    }
    return out;
}

std::string JournalLine(std::string_view channel, std::string_view client,
                        std::string_view function, std::string_view fields) {
    return JournalEscape(channel) + '\t' + JournalEscape(client) + '\t' + JournalEscape(function) +
           '\t' + JournalEscape(fields) + '\n';
}

std::string MaskTradePasswords(std::string_view function, std::string_view body) {
    return MaskFields(body, PasswordFields(TrimStr(function)));
}

std::string MaskApplicant(std::string_view body) {
    return MaskFields(body, {2, 6, 7});  // ID number, mobile, home phone
}

Journal::~Journal() {
    if (file_) std::fclose(file_);
}

bool Journal::open(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
        error = "cannot open journal " + path + ": " + std::strerror(errno);
        return false;
    }
    if (file_) std::fclose(file_);
    file_ = f;
    return true;
}

void Journal::write(std::string_view channel, std::string_view client, std::string_view function,
                    std::string_view fields) {
    if (!file_) return;
    const std::string line = JournalLine(channel, client, function, fields);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}
