#pragma once
// Datagrams of the push and quote servers: frames of a record type, five digits of body length
// and the body; and the notices that clients send to register ("\x02" client "|" word ...).
#include <string>
#include <string_view>
#include <vector>

// One frame: `type`, the length of `body` as five digits, `body`.
std::string UdpFrame(char type, std::string_view body);

struct ClientNotice {
    int clientNo = 0;
    std::string word;                // "LoginIn", "KeepConnect", "Login", "LogOut"
    std::vector<std::string> codes;  // the watched codes of a quote "Login" or "LogOut"
    std::string rest;                // the text after the word's '|' (empty when none)
};

// Reads a notice: 02h, the client number, '|', the word, and for the quote server '|' and the
// codes each followed by ','. False for anything else.
bool ParseClientNotice(std::string_view datagram, ClientNotice& out);
