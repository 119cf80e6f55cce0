#!/bin/sh
# Started by WebKitWebDriver in the desktop end-to-end test: runs lumora with the driver's arguments and
# records its exit code, which the driver itself does not report. The recording runs in its own process
# because the driver may kill this one when a session ends, while lumora is still closing normally.
( "$LUMORA_BIN" "$@"; echo $? > "$LUMORA_EXIT_FILE" ) &
wait $!
