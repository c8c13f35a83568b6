#pragma once
// A 5301 answer of order rows as brokerage-sim sends it (double DES, deflated, 8 KiB packets),
// for the benches that feed one to the window.
#include <cstddef>
#include <string>
#include <vector>

#include "answer_bench_support.h"
#include "answer_packet.h"

namespace answer_bench {

struct OrderAnswerWire {
    std::string rows;   // the answer's text
    std::string bytes;  // its packets, one after the other
    size_t packets = 0;
};

inline OrderAnswerWire MakeOrderAnswerWire(int rows) {
    OrderAnswerWire wire;
    wire.rows = OrderRows(rows);
    AnswerContent content;
    content.function = "5301";
    content.body = wire.rows;
    AnswerOptions options;
    options.cipherKind = '2';
    options.compress = true;
    options.packetBody = 8192;
    const std::vector<std::string> packets = BuildAnswerPackets(content, options, Settings());
    wire.packets = packets.size();
    for (const std::string& p : packets) wire.bytes += p;
    return wire;
}

}  // namespace answer_bench
