// The packet reader under its four policies, fed arbitrary arrivals.
//
// Input: one option byte, then the arrivals, each a length byte L and L bytes (L = 255: the rest
// of the input is one arrival).
//   option bits 0-1: policy (dispatcher, login, speed test, Mossgrove)
//   option bit 2:    small inflate and join limits, so that the limits are reached
//   option bit 3:    the sink calls clear() after every event that is not an answer
//   option bit 4:    the sink calls clear() after every answer
// Besides crashes, the target checks the limits, the policy's function filter and the state left
// in the reader, and that the arrivals give the events of the same bytes fed in one piece.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Seen {
    ReaderEvent::Kind kind;
    std::string header;
    std::string text;
    std::string message;
    bool operator==(const Seen&) const = default;
};

struct Run {
    std::vector<Seen> events;
    std::string recvBuffer;
    std::string answerText;
    bool stopped = false;
};

bool IsRefusal(ReaderEvent::Kind kind) {
    return kind == ReaderEvent::Kind::BadStart || kind == ReaderEvent::Kind::Malformed;
}

Run Feed(const ReaderPolicy& policy, const std::vector<std::string_view>& arrivals,
         bool clearAfterError, bool clearAfterAnswer) {
    PacketReader reader(FuzzSettings(), policy);
    Run run;
    for (std::string_view arrival : arrivals) {
        reader.feed(arrival, [&](ReaderEvent& e) {
            run.events.push_back({e.kind, std::string(e.header.bytes()), e.text, e.message});
            if (e.kind == ReaderEvent::Kind::Answer) {
                FUZZ_CHECK(e.header.StartByte() == '\x01');
                FUZZ_CHECK(e.message.empty());
                if (e.header.CompressFlag() == '1')
                    FUZZ_CHECK(e.text.size() <= policy.inflateLimit);
                else
                    FUZZ_CHECK(e.text.size() <= policy.joinLimit);
            } else {
                FUZZ_CHECK(!e.message.empty());
            }
            if (!policy.onlyFunction.empty() && !IsRefusal(e.kind))
                FUZZ_CHECK(e.header.FunctionNo() == policy.onlyFunction);
            FUZZ_CHECK(reader.answerText().size() <= policy.joinLimit);
            if (e.kind == ReaderEvent::Kind::Answer ? clearAfterAnswer : clearAfterError)
                reader.clear();
        });
        FUZZ_CHECK(reader.answerText().size() <= policy.joinLimit);
        if (!policy.joinMoreFollows) FUZZ_CHECK(reader.answerText().empty());
        // A reader that empties its buffer on a bad start never keeps one that begins badly.
        if (policy.badStart == ReaderPolicy::BadStart::ClearBuffer && !reader.stopped())
            FUZZ_CHECK(reader.recvBuffer().empty() || reader.recvBuffer()[0] == '\x01');
    }
    run.recvBuffer = std::string(reader.recvBuffer());
    run.answerText = reader.answerText();
    run.stopped = reader.stopped();
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader in(data, size);
    const uint8_t options = in.byte();
    ReaderPolicy policy;
    switch (options & 3) {
        case 0:
            policy = ReaderPolicy::Dispatcher();
            break;
        case 1:
            policy = ReaderPolicy::Login();
            break;
        case 2:
            policy = ReaderPolicy::SpeedTest();
            break;
        default:
            policy = ReaderPolicy::Mossgrove();
            break;
    }
    if (options & 4) {
        policy.inflateLimit = 1024;
        policy.joinLimit = 512;
    }
    const bool clearAfterError = (options & 8) != 0;
    const bool clearAfterAnswer = (options & 16) != 0;

    std::vector<std::string_view> arrivals;
    while (!in.empty()) {
        const uint8_t n = in.byte();
        arrivals.push_back(n == 255 ? in.take(in.rest().size()) : in.take(n));
    }
    const Run split = Feed(policy, arrivals, clearAfterError, clearAfterAnswer);

    // The same bytes in one arrival. A sink that clears drops what later arrivals would have
    // brought, and a reader that empties its buffer on a refusal drops more in one piece than
    // in parts, so the events are compared only where the split cannot matter.
    if (clearAfterError || clearAfterAnswer) return 0;
    std::string whole;
    for (std::string_view a : arrivals) whole.append(a);
    const Run once = Feed(policy, {whole}, false, false);
    if (policy.badStart == ReaderPolicy::BadStart::ClearBuffer) {
        for (const Seen& e : once.events)
            if (IsRefusal(e.kind)) return 0;
        FUZZ_CHECK(split.events == once.events);
    } else {
        // A reader that keeps a bad buffer reports the refusal again with each arrival.
        auto withoutRefusals = [](const std::vector<Seen>& events) {
            std::vector<Seen> out;
            for (const Seen& e : events)
                if (!IsRefusal(e.kind)) out.push_back(e);
            return out;
        };
        FUZZ_CHECK(withoutRefusals(split.events) == withoutRefusals(once.events));
    }
    FUZZ_CHECK(split.stopped == once.stopped);
    FUZZ_CHECK(split.answerText == once.answerText);
    // A stopped reader takes no more arrivals, so only the one-piece buffer holds their bytes.
    if (!once.stopped) FUZZ_CHECK(split.recvBuffer == once.recvBuffer);
    return 0;
}
