#pragma once
// What a server is told to do with the coming requests, in place of or on top of its handlers:
// a given answer, a failure, the handler's answer late or in single bytes, bytes of one's own
// (a malformed packet), or a dropped connection. Steps are taken in the order queued, each by the
// first request whose function number it names (an empty number takes any request).
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "answer_packet.h"

struct ScriptStep {
    enum class Action {
        Answer,  // answer with `body` (return code '0')
        Fail,    // answer with `returnCode` and `errorText`, empty body
        Handle,  // the handler's own answer, with the modifiers below
        Raw,     // send `raw` as it is, in place of an answer
        Drop,    // close the connection without an answer
        Silent,  // read the request and send nothing
    };
    std::string function;
    Action action = Action::Handle;
    std::string body;
    char returnCode = '0';
    std::string errorText;
    std::string raw;

    // Modifiers of the answer (Answer, Fail, Handle) or of the bytes sent (also Raw).
    int delayMs = 0;                        // the bytes leave this long after the request
    bool singleBytes = false;               // one byte per write, a millisecond apart
    std::optional<char> cipherKind;         // any character; one the client does not know too
    std::optional<bool> compress;           // deflate (or not) whatever the body's size
    std::optional<size_t> packetBody;       // most body bytes per packet
    bool badStart = false;                  // the first byte is not 01h
    std::optional<std::string> bodyLength;  // the BodyLength field of every packet, as given

    ScriptStep& after(int ms) {
        delayMs = ms;
        return *this;
    }
    ScriptStep& inSingleBytes() {
        singleBytes = true;
        return *this;
    }
    ScriptStep& withCipher(char kind) {
        cipherKind = kind;
        return *this;
    }
    ScriptStep& compressed(bool on = true) {
        compress = on;
        return *this;
    }
    ScriptStep& splitAt(size_t bytes) {
        packetBody = bytes;
        return *this;
    }
    ScriptStep& withBadStart() {
        badStart = true;
        return *this;
    }
    ScriptStep& withBodyLength(std::string text) {
        bodyLength = std::move(text);
        return *this;
    }
};

class ServerScript {
public:
    ScriptStep& answer(std::string function, std::string body);
    ScriptStep& fail(std::string function, char returnCode, std::string errorText);
    ScriptStep& handle(std::string function);
    ScriptStep& raw(std::string function, std::string bytes);
    ScriptStep& drop(std::string function);
    ScriptStep& silent(std::string function);

    // The first step for a request of `function`, taken off the queue.
    std::optional<ScriptStep> take(std::string_view function);

    bool empty() const { return steps_.empty(); }
    size_t size() const { return steps_.size(); }
    void clear() { steps_.clear(); }

private:
    ScriptStep& queue(std::string function, ScriptStep::Action action);

    std::deque<ScriptStep> steps_;  // a step's reference stays valid until a step is taken
};
