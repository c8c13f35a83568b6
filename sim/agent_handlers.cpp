#include "agent_handlers.h"

#include "handler_support.h"

namespace {

// A client with the agent right but nobody associated with it: no agent line, no client, group
// or member lines. The client keeps its own line alone, and without an agent line it does not
// show the agent order page.
SimReply AgentData(const SimRequest& request, SimSession& session, BackOffice& office) {
    SimReply refusal;
    if (!Caller(office, request, session, refusal)) return refusal;
    return SimReply::Ok({});
}

}  // namespace

void RegisterAgentHandlers(HandlerTable& table, BackOffice& office) {
    table.add("5420",
              [&office](const SimRequest& r, SimSession& s) { return AgentData(r, s, office); });
}
