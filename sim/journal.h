#pragma once
// The request journal: one line per request that a server of brokerage-sim receives, appended to
// a file and flushed at once, so that a reader follows it while the sim runs. GBK text:
//
//   channel TAB client TAB function TAB fields LF
//
// channel "trade", "push", "quote" or "open"; client the number the request is for (empty when
// unknown); function the function number, "Test" for the raw keep-alive, or the notice word; fields
// the body as it was read (for a notice, the text after its word). Backslash, TAB, CR and LF are
// escaped in every column, so one request is always one line; passwords, and an applicant's ID
// number and phone numbers, are masked.
#include <cstdio>
#include <string>
#include <string_view>

// `text` with '\\' as "\\\\", TAB as "\\t", CR as "\\r" and LF as "\\n". The trail byte of a
// double-byte character is kept as it is (a 0x5C there is no backslash).
std::string JournalEscape(std::string_view text);

// One journal line, its columns escaped, ending with LF.
std::string JournalLine(std::string_view channel, std::string_view client,
                        std::string_view function, std::string_view fields);

// What a masked field is written as.
inline constexpr std::string_view kMasked = "******";

// The body of a trade request with every field that holds a password written as
// kMasked: the password of the four common fields (field 3), that of a login check 5100
// (field 5, its field 3 is empty), and the further passwords of the bodies that carry them (query
// clients, fund, transfer and bank passwords, group-order credentials). Empty fields stay empty;
// the rest of the body is kept byte for byte.
std::string MaskTradePasswords(std::string_view function, std::string_view body);

// The body of an account-opening request 98102 with the applicant's ID number (field 2), mobile
// (6) and home phone (7) written as kMasked; the rest is kept byte for byte.
std::string MaskApplicant(std::string_view body);

class Journal {
public:
    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Opens `path` for appending (created when missing); false with `error` naming it.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }

    // Appends one line and flushes it; nothing while no file is open.
    void write(std::string_view channel, std::string_view client, std::string_view function,
               std::string_view fields);

private:
    std::FILE* file_ = nullptr;
};
