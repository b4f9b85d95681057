#!/bin/sh
# Starts the demo from the folder that holds its data/, which it reads from
# its working folder. The program and the data lie beside this launcher:
# ../lib/games/invite/invite and ../share/games/invite/data.
here=$(dirname "$(readlink -f "$0")")
cd "$here/../share/games/invite" || exit 1
exec "$here/../lib/games/invite/invite" "$@"
