/*
 * Turns each request into a stored record and an immediate answer, so nothing waits for a user.
 */
#include "fake_message_service.h"

MessageButton FakeMessageService::exec(const MessageRequest& request) {
    shown.push_back({request.parent, request.kind, request.text, request.title, request.buttons,
                     request.centered});
    // The box is already recorded and its answer not yet chosen, so the hook can still queue the
    // reply to this very box.
    if (onShow) onShow(request);
    // An OK box takes nothing from the queue.
    if (request.buttons == MessageButtons::Ok) return MessageButton::Ok;
    if (!answers.empty()) {
        const MessageButton answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return defaultAnswer;
}

QStringList FakeMessageService::texts() const {
    QStringList out;
    for (const Record& r : shown) out << r.text;
    return out;
}
