#pragma once
// How a page sends a request: the function number, the checked body and where it comes from.
// The shell is the one sender (TfrmMain::Send); pages and the system timer see it through
// RequestSender.
#include <optional>
#include <string>

#include "common/request_body.h"
#include "mainform/page_host.h"

// Where a request comes from, for its answer's way back. The numbers that several pages send
// and read (contract and price checks, orders, order queries) go back to the page of the last
// request that named a page: the answer carries that page (Answer::origin), and each page's
// route claims the answers of its own requests. A request whose answer one handler reads
// whoever asked leaves that way back as the last routed request set it.
class Origin {
public:
    // The answer returns to `page`.
    static constexpr Origin Page(PageId page) { return Origin(true, page); }
    // The answer returns to no page: only the handlers that take every answer see it.
    static constexpr Origin Nobody() { return Origin(true, std::nullopt); }
    // The way back stays as it was.
    static constexpr Origin Unrouted() { return Origin(false, std::nullopt); }

    bool routes() const { return routes_; }
    std::optional<PageId> page() const { return page_; }

private:
    constexpr Origin(bool routes, std::optional<PageId> page) : routes_(routes), page_(page) {}
    bool routes_;
    std::optional<PageId> page_;
};

struct SendMode {
    // The request slot is freed first (the senders that go back to back); false: the request
    // waits its turn and is refused while an answer is outstanding.
    bool force = true;
    // The packet's record count, where the request gives one.
    std::optional<int> recordCount;
};

class RequestSender {
public:
    // Sends the request; true when it left. The way back is set first, whether or not the
    // request leaves. A body with a typed field that holds '|', CR or LF is refused with a
    // warning naming the field, and nothing is sent.
    virtual bool Send(const std::string& function, const RequestBody& body, Origin from,
                      SendMode mode = {}) = 0;
    // The function number of the last request that left.
    virtual const std::string& LastSentFunction() const = 0;

protected:
    ~RequestSender() = default;
};
