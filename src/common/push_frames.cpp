/*
 * Turns push-server datagrams into typed records and those records into display texts and
 * closing-order prefills. PushIntake::feed checks the sender, joins what the previous datagram
 * left over, drops a repeated structured return and splits the rest into frames. The Parse
 * functions then take a record's fields by position, and PushedReturnText and
 * StructuredReturnPrefill work on the parsed structure, while TextReturnPrefill searches the
 * message itself. The intake keeps state between calls (leftover text, last structured return), so
 * datagrams must be fed in the order they arrive.
 */
#include "push_frames.h"

#include <cmath>

#include "gbk.h"
#include "new_function.h"
#include "udp_frames.h"

namespace {

// First occurrence of needle in s that starts at a character boundary; npos when none.
size_t FindAligned(std::string_view s, std::string_view needle, size_t from = 0) {
    // The walk starts at 0 even when `from` is larger, because character boundaries are known only
    // by stepping from the start. The second byte of a GBK character can equal an ASCII byte, so a
    // plain find could match in the middle of a character. The sum in the condition avoids the
    // unsigned underflow that a subtraction would give for a needle longer than s.
    for (size_t i = 0; i + needle.size() <= s.size();) {
        if (i >= from && s.compare(i, needle.size(), needle) == 0) return i;
        i += IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    return std::string_view::npos;
}

bool Contains(std::string_view s, std::string_view needle) {
    return FindAligned(s, needle) != std::string_view::npos;
}

// The value in whole ten-thousandths; false when the text is not a number or too large.
bool TenThousandths(std::string_view text, long long& out) {
    double v = 0;
    // The limit keeps the product in range: 9e14 times 10000 is 9e18, just under the largest long
    // long (about 9.22e18).
    if (!TryParseDecimal(text, v) || std::fabs(v) > 9e14) return false;
    out = std::llround(v * 10000.0);
    return true;
}

// The number with `decimals` places (0 to 4), rounded half away from zero; empty when the text
// is not a number.
std::string FixedDecimals(std::string_view text, int decimals) {
    // Works in integers from ten-thousandths on. "3512.345" with 2 places gives t = 35123450 and
    // div = 100, so scaled = 351235, which is printed as "3512.35".
    long long t = 0;
    if (!TenThousandths(text, t)) return {};
    long long div = 1;
    for (int i = decimals; i < 4; ++i) div *= 10;
    const bool negative = t < 0;
    // Rounding the magnitude and adding the sign later makes halves go away from zero on both
    // sides.
    const long long scaled = ((negative ? -t : t) + div / 2) / div;
    long long unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    // A negative value that rounds to zero loses its sign, so "-0.00" is never produced.
    std::string out = (negative && scaled != 0) ? "-" : "";
    out += std::to_string(scaled / unit);
    if (decimals > 0) {
        std::string frac = std::to_string(scaled % unit);
        out += '.';
        // Restores the leading zeros that to_string drops: scaled 12305 with 2 places has the
        // remainder "5", which must be printed as "05" to give "123.05".
        out += std::string(static_cast<size_t>(decimals) - frac.size(), '0') + frac;
    }
    return out;
}

// The text from the byte after `word` and one separator up to the byte before `end`; empty when
// either is missing or they are out of order.
std::string Between(std::string_view message, std::string_view word, std::string_view end) {
    const size_t from = FindAligned(message, word);
    if (from == std::string_view::npos) return {};
    const size_t start = from + word.size() + 1;
    // `end` is searched from the start of the message, so its first occurrence counts, even one
    // before `word`. The check below must come before substr: with `word` at the very end, start
    // is one past the size and substr would throw.
    const size_t to = FindAligned(message, end);
    if (to == std::string_view::npos || to < start) return {};
    return TrimStr(message.substr(start, to - start));
}

bool OneOrMoreAsText(std::string_view hands) {
    // Compares bytes, not numbers: "10" and "2" pass, while "0.5", "-1", an empty text and one
    // with a leading blank fail.
    return hands >= std::string_view("1");
}

}  // namespace

bool IsStructuredReturnServer(std::string_view serverKind) {
    return serverKind == "2006";
}

PushIntake::Result PushIntake::feed(std::string_view datagram, const Ipv4Endpoint& from,
                                    bool structuredServer) {
    Result result;
    // Comes before any use of the kept state, so a foreign datagram changes nothing but its
    // counter.
    if (from != server_) {
        ++foreign_;
        result.foreign = true;
        return result;
    }
    const std::string text = leftover_ + std::string(DatagramText(datagram));
    const std::string_view trimmed = TrimView(text);
    if (trimmed.empty()) return result;
    // The comparison uses the joined text, leftover included. A duplicate returns before leftover_
    // is cleared, so a kept frame start survives it.
    if (!lastStructured_.empty() && trimmed == lastStructured_) {
        ++duplicates_;
        result.duplicate = true;
        return result;
    }
    leftover_.clear();
    // Remembered before the frames are read, so even a text that turns out malformed or ends early
    // counts as the last one. Indexing is valid because trimmed is not empty.
    if (text[0] == '3') lastStructured_ = std::string(trimmed);

    // In the handler, `return true` goes on to the next frame. A `break` only leaves the switch
    // and reaches the lines that set `ended` and stop the split.
    const UdpFrameSplit split = SplitUdpFrames(text, "138", [&](const UdpFrameView& frame) {
        const std::string_view record = RecordOfBody(frame.body);
        switch (frame.type) {
            case '1':
                if (structuredServer) break;
                result.records.push_back({TPushRecordType::TextReturn, std::string(record)});
                return true;
            case '3':
                if (!structuredServer) break;
                result.records.push_back({TPushRecordType::StructuredReturn, std::string(record)});
                return true;
            case '8':
                if (TrimView(record).empty()) break;
                result.records.push_back({TPushRecordType::SystemNotice, std::string(record)});
                return true;
            default:
                return true;  // a type of no meaning here is skipped
        }
        result.ended = true;
        return false;
    });
    // Only an incomplete frame refills leftover_. After any other end it stays empty from the
    // clear above, so the next datagram starts afresh.
    switch (split.end) {
        case UdpFrameSplit::End::Incomplete:
            leftover_ = std::string(split.rest);
            break;
        case UdpFrameSplit::End::Malformed:
            ++malformed_;
            result.malformed = true;
            break;
        case UdpFrameSplit::End::Complete:
        case UdpFrameSplit::End::Stopped:
            break;
    }
    return result;
}

TextReturn ParseTextReturn(std::string_view record) {
    return TextReturn{GetField(record, 0), GetField(record, 2)};
}

std::string SystemNoticeText(std::string_view record) {
    return GetField(record, 0);
}

StructuredReturn ParseStructuredReturn(std::string_view record) {
    auto f = [record](int i) { return GetField(record, i, ','); };
    StructuredReturn r;
    r.orderNo = f(0);
    r.exchangeName = f(2);
    r.fillNo = f(3);
    r.code = f(4);
    r.bsText = f(5);
    r.ocText = f(6);
    r.price = f(7);
    r.hands = f(8);
    r.reference = f(9);
    r.fundAccount = f(10);
    r.exchangeOrderNo = f(11);
    r.withdrawnHands = f(15);
    const std::string_view status = GetFieldView(record, 20, ',');
    // A missing status becomes 0, for which PushedReturnText gives an empty text.
    r.status = status.empty() ? 0 : status[0];
    return r;
}

std::string PushedReturnText(const StructuredReturn& r) {
    const std::string head = G("委托号：[") + r.orderNo + "] ";
    // Several codes share a text: 7 and 8 report a fill, 3 to 6 a withdrawal. A price or withdrawn
    // amount that does not parse as a number is shown as received instead of being left blank.
    switch (r.status) {
        case '2':
            return head + G("下单成功：[主场单号：") + r.exchangeOrderNo + "]";
        case '7':
        case '8': {
            std::string price = FixedDecimals(r.price, 2);
            if (price.empty()) price = r.price;
            return head + G("回报[ 资金帐号：") + r.fundAccount + "," + r.code + "," + r.bsText +
                   "," + r.ocText + "," + G(" 成交价格：") + price + "," + G(" 数量：") + r.hands +
                   "," + G(" 主场单号：") + r.exchangeOrderNo + "," + r.reference + "," +
                   G(" 成交编号：") + r.fillNo + "]";
        }
        case '3':
        case '4':
        case '5':
        case '6': {
            std::string withdrawn = FixedDecimals(r.withdrawnHands, 0);
            if (withdrawn.empty()) withdrawn = r.withdrawnHands;
            return head + G("撤单成功：[撤单数量：") + withdrawn + G("][主场单号:") +
                   r.exchangeOrderNo + "]";
        }
        case 'D':
            return head + G("撤单废单：[主场单号：") + r.exchangeOrderNo + "]";
        case '9':
            return head + G("下单废单：[主场单号：") + r.exchangeOrderNo + "]";
        default:
            return {};
    }
}

std::optional<ClosingPrefill> StructuredReturnPrefill(const StructuredReturn& r) {
    if (!OneOrMoreAsText(r.hands) || r.ocText != G("开仓")) return std::nullopt;
    ClosingPrefill p;
    p.code = r.code;
    // The closing order takes the opposite side of the fill, so any text other than the sell word,
    // an empty one included, yields a sell.
    p.sell = r.bsText != G("卖出");
    p.closeToday = r.exchangeName == G("上海交易所");
    p.amount = r.hands.substr(0, r.hands.find('.'));
    // "3512.0" ends as "3512", and "3512.25" is rounded to "3512.3". A price that is not a number
    // leaves the field empty; unlike in PushedReturnText, the raw text is not used.
    p.price = FixedDecimals(r.price, 1);
    if (p.price.size() >= 2 && p.price.compare(p.price.size() - 2, 2, ".0") == 0)
        p.price.resize(p.price.size() - 2);
    return p;
}

std::optional<ClosingPrefill> TextReturnPrefill(std::string_view message) {
    if (!Contains(message, G("开仓"))) return std::nullopt;
    const std::string hands = Between(message, G("数量"), G("主场单号"));
    if (!OneOrMoreAsText(hands)) return std::nullopt;
    ClosingPrefill p;
    p.code = GetField(message, 1, ',');
    p.sell = !Contains(message, G("卖出"));
    // Taken whole, without the cut at the decimal point that StructuredReturnPrefill makes.
    p.amount = hands;
    p.price = Between(message, G("成价"), G("数量"));
    return p;
}
