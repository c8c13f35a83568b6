// The intakes of the return and quote channels, fed arbitrary datagrams, and the readers of the
// records they give.
//
// Input: one option byte, then the datagrams, each a length byte L and L bytes (L = 255: the
// rest of the input is one datagram).
//   option bit 0: the server kind is "2006" (structured returns)
//   option bit 1: the arbitrage tab shows
//   option bit 2: every second datagram comes from another sender
// Besides crashes, the target checks what the intakes keep (the leftover, one record per code)
// and that well-formed quote frames give the same queues however the datagrams cut them.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/push_frames.h"
#include "common/quote_frames.h"
#include "common/udp_frames.h"
#include "fuzz/fuzz_support.h"

namespace {

const Ipv4Endpoint kServer{0x7F000001, 7002};
const Ipv4Endpoint kOther{0x7F000001, 7003};

bool IsDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A kept leftover is the start of a frame of the channel's types: never stray bytes.
void CheckLeftover(const std::string& leftover, std::string_view types) {
    if (leftover.empty()) return;
    FUZZ_CHECK(types.find(leftover[0]) != std::string_view::npos);
    FUZZ_CHECK(IsDigits(std::string_view(leftover).substr(1, 5)));
    FUZZ_CHECK(leftover.size() <= kUdpFrameHeaderSize + 99999);
}

// At most one record per code, each found under its code.
void CheckQueue(const QuoteRecordQueue& q) {
    std::set<std::string> codes;
    for (const std::string& r : q.records()) {
        const std::string code(RecordCode(r));
        FUZZ_CHECK(codes.insert(code).second);
        FUZZ_CHECK(q.find(code) != nullptr && *q.find(code) == r);
    }
    FUZZ_CHECK(codes.size() == q.size());
}

// True when c starts a character of s (double-byte aware) somewhere.
bool HasCharacter(std::string_view s, char c) {
    for (size_t i = 0; i < s.size(); i += IsGbkLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1)
        if (s[i] == c) return true;
    return false;
}

void ReadPushRecord(const PushRecord& p) {
    FUZZ_CHECK(!HasCharacter(p.record, '&'));
    switch (p.type) {
        case TPushRecordType::TextReturn:
            (void)ParseTextReturn(p.record);
            (void)TextReturnPrefill(ParseTextReturn(p.record).message);
            break;
        case TPushRecordType::StructuredReturn: {
            const StructuredReturn r = ParseStructuredReturn(p.record);
            (void)PushedReturnText(r);
            if (const auto prefill = StructuredReturnPrefill(r))
                FUZZ_CHECK(prefill->amount.find('.') == std::string::npos);
            break;
        }
        case TPushRecordType::SystemNotice:
            FUZZ_CHECK(!TrimStr(p.record).empty());
            (void)SystemNoticeText(p.record);
            break;
    }
}

QuoteQueues FeedQuotes(const std::vector<std::string_view>& datagrams, bool arbitrageTab) {
    QuoteIntake intake;
    intake.setServer(kServer);
    QuoteQueues q;
    for (std::string_view d : datagrams) intake.feed(d, kServer, arbitrageTab, q);
    return q;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader in(data, size);
    const uint8_t options = in.byte();
    const bool structured = (options & 1) != 0;
    const bool arbitrageTab = (options & 2) != 0;
    const bool mixSenders = (options & 4) != 0;
    std::vector<std::string_view> datagrams;
    while (!in.empty()) {
        const uint8_t n = in.byte();
        datagrams.push_back(n == 255 ? in.take(in.rest().size()) : in.take(n));
    }

    PushIntake push;
    push.setServer(kServer);
    QuoteIntake quote;
    quote.setServer(kServer);
    QuoteQueues queues;
    for (size_t i = 0; i < datagrams.size(); ++i) {
        const Ipv4Endpoint& from = mixSenders && i % 2 ? kOther : kServer;
        const std::string before = push.leftover();
        const PushIntake::Result r = push.feed(datagrams[i], from, structured);
        if (r.foreign || r.duplicate) FUZZ_CHECK(r.records.empty() && push.leftover() == before);
        for (const PushRecord& p : r.records) {
            FUZZ_CHECK(p.type != (structured ? TPushRecordType::TextReturn
                                             : TPushRecordType::StructuredReturn));
            ReadPushRecord(p);
        }
        CheckLeftover(push.leftover(), "138");

        const QuoteIntake::Result q = quote.feed(datagrams[i], from, arbitrageTab, queues);
        if (q.foreign) FUZZ_CHECK(q.quotes == 0 && q.combinations == 0 && !q.text);
        CheckLeftover(quote.leftover(), "09");
    }
    CheckQueue(queues.QuoteQueue);
    CheckQueue(queues.ArbiQuoteQueue);
    CheckQueue(queues.LegQuoteCache);
    CheckQueue(queues.CombineQuoteCache);
    for (const std::string& r : queues.QuoteQueue.records()) {
        const std::string percent = ChangePercentText(QuoteFields(r));
        FUZZ_CHECK(percent == "-" || (!percent.empty() && percent.back() == '%'));
    }

    // Well-formed quote frames (no zero byte, every frame of a quote type) give the same queues
    // whether they come in these datagrams or in one.
    std::string whole;
    for (std::string_view d : datagrams) whole.append(d);
    if (mixSenders || whole.find('\0') != std::string::npos) return 0;
    bool wellFormed = true;
    const UdpFrameSplit split = SplitUdpFrames(whole, "09", [&](const UdpFrameView& f) {
        wellFormed = wellFormed && (f.type == '0' || f.type == '9');
        return true;
    });
    if (!wellFormed || split.end == UdpFrameSplit::End::Malformed) return 0;
    const QuoteQueues once = FeedQuotes({whole}, arbitrageTab);
    const QuoteQueues cut = FeedQuotes(datagrams, arbitrageTab);
    FUZZ_CHECK(once.QuoteQueue.records() == cut.QuoteQueue.records());
    FUZZ_CHECK(once.ArbiQuoteQueue.records() == cut.ArbiQuoteQueue.records());
    FUZZ_CHECK(once.LegQuoteCache.records() == cut.LegQuoteCache.records());
    FUZZ_CHECK(once.CombineQuoteCache.records() == cut.CombineQuoteCache.records());
    return 0;
}
