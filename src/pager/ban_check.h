// The caller ban check at the start of every normal page: a fixed list of names that take the
// caller's security level away, raise an alert in the board's log and drop the line.
#pragma once

namespace nimb {
class Door;
}

namespace zombrel {

// Returns in every case. On a hit the record's SecurityLevel is 0, the door log has the alert,
// the sysop has read it on the local screen, and a remote caller's line is dropped (the next
// key check ends the door); a local caller stays.
void CallerBanCheck(nimb::Door& door);

}  // namespace zombrel
