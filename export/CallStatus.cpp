#include "export/CallStatus.h"

#include "export/DurationText.h"

namespace lumidex {

bool shownAsOutgoing(const CallRecord& call)
{
    switch (call.direction) {
    case CallDirection::Outgoing:
        return true;
    case CallDirection::Incoming:
        return false;
    case CallDirection::Unknown:
        break;
    }
    return call.answered == 0;
}

std::string callDirectionText(const CallRecord& call)
{
    return shownAsOutgoing(call) ? "Outgoing" : "Incoming";
}

std::string callOutcomeText(const CallRecord& call)
{
    if (call.direction == CallDirection::Incoming && call.answered == 0) {
        return "Missed";
    }
    if (call.duration == unknownDuration) {
        return {};
    }
    if (call.duration != 0) {
        return durationText(call.duration);
    }
    switch (call.direction) {
    case CallDirection::Outgoing:
        return "Canceled";
    case CallDirection::Incoming:
        return durationText(0);
    case CallDirection::Unknown:
        break;
    }
    return call.answered != 0 ? "Missed" : "Canceled";
}

} // namespace lumidex
