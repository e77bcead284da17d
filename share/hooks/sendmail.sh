#!/bin/sh
# A mail for each page: set NIMB_PAGE_HOOK to this file's path and the address to mail, e.g.
#   NIMB_PAGE_HOOK="/usr/share/zombrel/hooks/sendmail.sh sysop@example.org"
# The door adds the event and the caller's data after "--":
#   ADDRESS start -- NODE NAME HANDLE REASON KIND
#   ADDRESS end   -- NODE NAME HANDLE REASON KIND OUTCOME
# Values are quoted where they are used and a line break in one is taken out, so a caller's
# text cannot add a mail header.
to=$1 event=$2
[ "$3" = "--" ] || exit 2
shift 3
one_line() { printf '%s' "$1" | tr '\r\n' '  '; }
node=$(one_line "$1") name=$(one_line "$2") handle=$(one_line "$3")
reason=$(one_line "$4") kind=$(one_line "$5") outcome=$(one_line "${6-}")
to=$(one_line "$to")

if [ "$event" = start ]; then
  subject="Page on node $node ($kind) from $name"
else
  subject="Page on node $node ended: $outcome"
fi
{
  printf 'To: %s\n' "$to"
  printf 'Subject: %s\n' "$subject"
  printf 'Content-Type: text/plain; charset=UTF-8\n\n'
  printf 'Caller: %s (%s)\nReason: %s\nNode: %s\nPage: %s\n' "$name" "$handle" "$reason" "$node" "$kind"
  [ -n "$outcome" ] && printf 'Outcome: %s\n' "$outcome"
} | exec sendmail -t
