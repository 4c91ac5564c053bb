// How a call is shown: its direction and its outcome, the one rule that the call-history page,
// the scan's JSON and the window's call list share.
#pragma once

#include "export/DurationText.h"
#include "records/Records.h"

#include <string>

namespace lumidex {

// The words of a call's direction and outcome. English by default: the recover writers' files
// and the scan's JSON keep them, whatever the window's language; the window gives its own.
struct CallWords
{
    std::string outgoing = "Outgoing";
    std::string incoming = "Incoming";
    std::string missed = "Missed";
    std::string canceled = "Canceled";
    DurationUnits units;
};

// Whether the call shows as one the user placed: the stored direction where the database keeps
// one; otherwise a call that was not answered counts as outgoing.
bool shownAsOutgoing(const CallRecord& call);

// "Outgoing" or "Incoming" (in `words`), as shownAsOutgoing says.
std::string callDirectionText(const CallRecord& call, const CallWords& words = {});

// With a known direction: "Missed" for an incoming call that was not answered, "Canceled" for
// an outgoing call of no length, else the length (durationText). Without one: the length, or
// for no length "Missed" when answered and "Canceled" when not. A stored length that is no real
// length (unknownDuration) shows as nothing, except that a missed call is still "Missed". The words
// are those of `words`.
std::string callOutcomeText(const CallRecord& call, const CallWords& words = {});

} // namespace lumidex
