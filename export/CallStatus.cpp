/*
 * callOutcomeText tests for a missed incoming call before the length, so that call shows "Missed"
 * even when its length is unknownDuration.
 */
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

std::string callDirectionText(const CallRecord& call, const CallWords& words)
{
    return shownAsOutgoing(call) ? words.outgoing : words.incoming;
}

std::string callOutcomeText(const CallRecord& call, const CallWords& words)
{
    if (call.direction == CallDirection::Incoming && call.answered == 0) {
        return words.missed;
    }
    if (call.duration == unknownDuration) {
        return {};
    }
    if (call.duration != 0) {
        return durationText(call.duration, words.units);
    }
    switch (call.direction) {
    case CallDirection::Outgoing:
        return words.canceled;
    case CallDirection::Incoming:
        // Incoming calls that were not answered returned earlier, so this answered call of zero
        // length shows its length for 0, not a word.
        return durationText(0, words.units);
    case CallDirection::Unknown:
        break;
    }
    return call.answered != 0 ? words.missed : words.canceled;
}

} // namespace lumidex
