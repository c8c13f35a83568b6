#pragma once
// The quote channel: quote records and combination quotes from the quote server, in the frames
// of udp_frames.h, kept in queues that hold the newest record of every contract until the
// system timer applies them. All texts are GBK.
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ipv4_endpoint.h"

// Record types of the quote channel.
enum class TQuoteRecordType : char {
    Quote = '0',        // body: the quote record up to the first '&'
    Combination = '9',  // body: the first '&'-part, '&' and the second '&'-part (a
                        // combination code such as "SP a0705&a0709" holds an '&' itself)
};

// The combination record of a type '9' body.
std::string CombinationRecordOfBody(std::string_view body);
// Field 0 of a record at ',': the contract (or combination) code.
std::string_view RecordCode(std::string_view record);

// Records in arrival order, at most one per code (field 0 at ','): a record for a code that is
// queued already takes the old one's place at the back. Lookups are by hash.
class QuoteRecordQueue {
public:
    QuoteRecordQueue() = default;
    QuoteRecordQueue(const QuoteRecordQueue& other);
    QuoteRecordQueue& operator=(const QuoteRecordQueue& other);
    QuoteRecordQueue(QuoteRecordQueue&&) noexcept = default;  // list nodes stay where they are
    QuoteRecordQueue& operator=(QuoteRecordQueue&&) noexcept = default;

    void push(std::string record);
    std::optional<std::string> takeFront();
    bool remove(std::string_view code);
    const std::string* find(std::string_view code) const;

    bool empty() const { return records_.empty(); }
    size_t size() const { return records_.size(); }
    void clear();
    // The records, oldest first.
    std::vector<std::string> records() const { return {records_.begin(), records_.end()}; }

private:
    std::list<std::string> records_;
    // Code -> its record; the key views the record's own field 0, which a list node keeps in
    // place.
    std::unordered_map<std::string_view, std::list<std::string>::iterator> index_;
};

// What the quote intake fills.
struct QuoteQueues {
    QuoteRecordQueue QuoteQueue;         // quote records for the quote lists and entry pages
    QuoteRecordQueue ArbiQuoteQueue;     // combination records, and Dalian legs on the
                                         // arbitrage tab, for the arbitrage list
    QuoteRecordQueue LegQuoteCache;      // Dalian legs: code, bid, bid volume, ask, ask volume,
                                         // each followed by ','
    QuoteRecordQueue CombineQuoteCache;  // combinations whose field 1 is "2": code, fields 5, 6,
                                         // 8 and 9, each followed by ','
};

// Takes the datagrams of one quote channel apart into the queues. Accepts only datagrams from
// the quote server and keeps the start of a frame that the next datagram completes.
class QuoteIntake {
public:
    struct Result {
        bool text = false;       // the datagram had text (the no-quote warning reads it)
        int quotes = 0;          // type '0' records queued
        int combinations = 0;    // type '9' records queued
        bool foreign = false;    // not from the quote server: dropped
        bool malformed = false;  // a bad frame header: the rest of the datagram was dropped
    };

    // Until the server is set, every datagram counts as foreign.
    void setServer(const Ipv4Endpoint& server) { server_ = server; }
    const Ipv4Endpoint& server() const { return server_; }

    // One datagram as received from `from`. With `arbitrageTabActive`, Dalian quote records
    // (field 46 "F2") also go to the leg cache and the arbitrage queue.
    Result feed(std::string_view datagram, const Ipv4Endpoint& from, bool arbitrageTabActive,
                QuoteQueues& queues);

    void clearLeftover() { leftover_.clear(); }
    const std::string& leftover() const { return leftover_; }
    int foreignCount() const { return foreign_; }
    int malformedCount() const { return malformed_; }

private:
    Ipv4Endpoint server_;
    std::string leftover_;
    int foreign_ = 0;
    int malformed_ = 0;
};

// The fields of a quote record, by number ("f n"); a field past the end reads as empty. Keeps
// its own copy of the record.
class QuoteFields {
public:
    explicit QuoteFields(std::string_view record);
    std::string_view f(size_t n) const {
        if (n >= fields_.size()) return {};
        return std::string_view(record_).substr(fields_[n].first, fields_[n].second);
    }
    size_t count() const { return fields_.size(); }

private:
    std::string record_;
    std::vector<std::pair<size_t, size_t>> fields_;  // start and length of each field
};

// The change percent of a quote row: f13 / f1 x 100 with two decimals and '%' ("1.25%",
// "-0.40%"), or "-": when f13 is "-", when the average price f12 (the previous settlement f1 on
// the financial exchange, f19 "4") is "0", and when f1 is 0 or a value is not a number. A last
// price f3 of "0" makes the change "0", as the row shows it.
std::string ChangePercentText(const QuoteFields& q);
