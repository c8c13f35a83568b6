/*
 * Sorts quote-server datagrams into queues holding one record per code, and reads fields and the
 * change percent out of a record. QuoteIntake::feed checks the sender, joins the kept leftover and
 * pushes each frame's record, plus a shortened cache line for some. QuoteRecordQueue pairs a list,
 * which keeps the order, with a hash index whose keys view bytes inside the list's strings, so
 * both must change together and in a fixed order. QuoteFields splits one record once so that
 * ChangePercentText can read fields by number.
 */
#include "quote_frames.h"

#include <cmath>

#include "gbk.h"
#include "new_function.h"
#include "udp_frames.h"

std::string CombinationRecordOfBody(std::string_view body) {
    // Joins the two parts again: for "SP a0705&a0709,2,...&..." the record is "SP
    // a0705&a0709,2,...", with the code whole in field 0.
    return GetField(body, 0, '&') + "&" + GetField(body, 1, '&');
}

std::string_view RecordCode(std::string_view record) {
    return GetFieldView(record, 0, ',');
}

// ---- QuoteRecordQueue ---------------------------------------------------------------------------

QuoteRecordQueue::QuoteRecordQueue(const QuoteRecordQueue& other) {
    // Pushes the records one by one because a copied index would still hold views and iterators
    // into the other queue's list.
    for (const std::string& r : other.records_) push(r);
}

QuoteRecordQueue& QuoteRecordQueue::operator=(const QuoteRecordQueue& other) {
    if (this != &other) {
        clear();
        for (const std::string& r : other.records_) push(r);
    }
    return *this;
}

void QuoteRecordQueue::push(std::string record) {
    // The old record has to go first: emplace does not replace an existing key, so the index would
    // keep pointing at the old record.
    remove(RecordCode(record));
    records_.push_back(std::move(record));
    const auto it = std::prev(records_.end());
    // The key is taken from the string in the list, not from the parameter, because a short
    // string's bytes lie inside the object and change address on the move.
    index_.emplace(RecordCode(*it), it);
}

std::optional<std::string> QuoteRecordQueue::takeFront() {
    if (records_.empty()) return std::nullopt;
    // Must precede the move, which may empty the string whose bytes the key views.
    index_.erase(RecordCode(records_.front()));
    std::string record = std::move(records_.front());
    records_.pop_front();
    return record;
}

bool QuoteRecordQueue::remove(std::string_view code) {
    const auto found = index_.find(code);
    if (found == index_.end()) return false;
    const auto it = found->second;
    index_.erase(found);  // before the record whose bytes the key views goes
    records_.erase(it);
    return true;
}

const std::string* QuoteRecordQueue::find(std::string_view code) const {
    const auto found = index_.find(code);
    // The pointer is good until that record is taken, removed or replaced by a newer push for its
    // code.
    return found == index_.end() ? nullptr : &*found->second;
}

void QuoteRecordQueue::clear() {
    index_.clear();
    records_.clear();
}

// ---- QuoteIntake --------------------------------------------------------------------------------

namespace {

// The code and the fields given, each followed by ','.
std::string CacheLine(std::string_view record, std::initializer_list<int> fields) {
    std::string line(RecordCode(record));
    line += ',';
    for (int i : fields) {
        line += GetFieldView(record, i, ',');
        line += ',';
    }
    return line;
}

}  // namespace

QuoteIntake::Result QuoteIntake::feed(std::string_view datagram, const Ipv4Endpoint& from,
                                      bool arbitrageTabActive, QuoteQueues& queues) {
    Result result;
    if (from != server_) {
        ++foreign_;
        result.foreign = true;
        return result;
    }
    const std::string_view received = DatagramText(datagram);
    // Judged on this datagram alone; leftover text from an earlier one does not count.
    result.text = !received.empty();
    const std::string text = leftover_ + std::string(received);
    leftover_.clear();

    const UdpFrameSplit split = SplitUdpFrames(text, "09", [&](const UdpFrameView& frame) {
        if (frame.type == '0') {
            std::string record(RecordOfBody(frame.body));
            if (arbitrageTabActive && GetFieldView(record, 46, ',') == "F2") {
                // These pushes use `record` and so must stay ahead of the one below that moves it
                // away.
                queues.LegQuoteCache.push(CacheLine(record, {4, 5, 7, 8}));
                queues.ArbiQuoteQueue.push(record);
            }
            queues.QuoteQueue.push(std::move(record));
            ++result.quotes;
        } else if (frame.type == '9') {
            std::string record = CombinationRecordOfBody(frame.body);
            if (GetFieldView(record, 1, ',') == "2")
                queues.CombineQuoteCache.push(CacheLine(record, {5, 6, 8, 9}));
            queues.ArbiQuoteQueue.push(std::move(record));
            ++result.combinations;
        }
        return true;
    });
    if (split.end == UdpFrameSplit::End::Incomplete) {
        leftover_ = std::string(split.rest);
    } else if (split.end == UdpFrameSplit::End::Malformed) {
        ++malformed_;
        result.malformed = true;
    }
    return result;
}

// ---- Quote fields -------------------------------------------------------------------------------

QuoteFields::QuoteFields(std::string_view record) : record_(record) {
    // Stores offsets instead of views, so a copied or moved QuoteFields still reads its own
    // record. "a,,b" gives (0,1), (2,0), (3,1), and an empty record gives one empty field.
    size_t start = 0;
    for (size_t i = 0;;) {
        if (i >= record_.size()) {
            // The length comes from the record's size, not from i, which can be one past it when
            // the last byte is a lone lead byte.
            fields_.emplace_back(start, record_.size() - start);
            return;
        }
        if (record_[i] == ',') {
            fields_.emplace_back(start, i - start);
            start = ++i;
            continue;
        }
        i += IsGbkLeadByte(static_cast<unsigned char>(record_[i])) ? 2 : 1;
    }
}

std::string ChangePercentText(const QuoteFields& q) {
    const std::string_view change = q.f(3) == "0" ? std::string_view("0") : q.f(13);
    if (change == "-") return "-";
    const bool financial = q.f(19) == "4";
    // A "0" here is compared as text, so "0.00" passes; a numerically zero f1 is caught by the
    // check below, before the division.
    if ((financial ? q.f(1) : q.f(12)) == "0") return "-";
    double c = 0;
    double settle = 0;
    if (!TryParseDecimal(change, c) || !TryParseDecimal(q.f(1), settle) || settle == 0) return "-";
    const double percent = c / settle * 100.0;
    if (!std::isfinite(percent) || std::fabs(percent) > 9e14) return "-";
    // Money arithmetic: four decimals first, then two for the text, half away from zero.
    const long long t = std::llround(percent * 10000.0);
    const long long hundredths = ((t < 0 ? -t : t) + 50) / 100;
    std::string text = (t < 0 && hundredths != 0) ? "-" : "";
    text += std::to_string(hundredths / 100);
    text += '.';
    const long long frac = hundredths % 100;
    if (frac < 10) text += '0';
    text += std::to_string(frac);
    return text + "%";
}
