#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the main program.
# Arguments are passed on (a photograph or a .qor document to open).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/ensure-packages.sh"
"$root/scripts/build.sh" "$root/build"
# The colour-library service is started by the session bus when the program asks for it.
"$root/build/bin/qoruclsrvr" -regserver
exec "$root/build/bin/qorhuevant" "$@"
