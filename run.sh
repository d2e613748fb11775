#!/usr/bin/env bash
# Installs what is missing, builds the main program (not the tests, which ./test.sh
# builds) and starts it. Arguments are passed on (a photograph or a .qor document to open).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/ensure-packages.sh"
TW_TARGET=tw_program "$root/scripts/build.sh" "$root/build"
# The colour-library service is started by the session bus when the program asks for it.
"$root/build/bin/qoruclsrvr" -regserver
exec "$root/build/bin/qorhuevant" "$@"
