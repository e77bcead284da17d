#!/bin/sh
# A desktop notification of a page: set NIMB_PAGE_HOOK to this file's path. The door starts it
# when a page starts and when it ends, with the caller's data after "--":
#   start -- NODE NAME HANDLE REASON KIND
#   end   -- NODE NAME HANDLE REASON KIND OUTCOME
# Every value is quoted where it is used: a caller's name or reason is text, never shell syntax.
# Notification daemons read the body as markup, so its "&", "<" and ">" are written as
# entities there and show as typed.
# The notification reaches the desktop of the door's user; a door run by another user needs
# DBUS_SESSION_BUS_ADDRESS set to that desktop's bus.
event=$1
[ "$2" = "--" ] || exit 2
shift 2
node=$1 name=$2 handle=$3 reason=$4 kind=$5 outcome=${6-}

# Sets "text" to $1 with "&", "<" and ">" as markup entities, every other byte as it is.
as_text() {
  rest=$1 text=
  while [ -n "$rest" ]; do
    tail=${rest#?}
    char=${rest%"$tail"}
    rest=$tail
    case $char in
      '&') text="$text&amp;" ;;
      '<') text="$text&lt;" ;;
      '>') text="$text&gt;" ;;
      *) text="$text$char" ;;
    esac
  done
}
as_text "$name ($handle): $reason"

if [ "$event" = start ]; then
  title="Page on node $node ($kind)"
  body=$text
  urgency=normal
  [ "$kind" = emergency ] && urgency=critical
else
  title="Page on node $node ended: $outcome"
  body=$text
  urgency=low
fi
exec notify-send --app-name=zombrel --urgency="$urgency" -- "$title" "$body"
