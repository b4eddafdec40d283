#!/usr/bin/env bash
# Every include points down: the program's own windows (src/app) are on top,
# no subsystem includes them, the common helpers include no subsystem, and
# the core (everything outside gui/ folders and the programs) includes no
# window header.
set -u
src=${1:?the source folder}
cd "$src" || exit 2
status=0
report() { echo "$1:"; echo "$2"; status=1; }

hits=$(grep -rnE '#include "app/' --include='*.cpp' --include='*.h' . | grep -v '^\./app/')
[ -z "$hits" ] || report "subsystems including the program's window" "$hits"

hits=$(grep -rnE '#include "[a-z]+/' common | grep -vE '#include "common/')
[ -z "$hits" ] || report "common including a subsystem" "$hits"

# The picture library sits below the core beside common.
hits=$(grep -rnE '#include "[a-z]+/' imaging | grep -vE '#include "(common|imaging)/')
[ -z "$hits" ] || report "imaging including a subsystem" "$hits"

core_dirs="common startup storage productlist accounts collect backoffice editor batch pricing pictures imaging"
hits=$(for d in $core_dirs; do grep -rnE '#include (<Q(Widget|Dialog|MainWindow|WebEngine|Application|Label|PushButton|MessageBox)|"[a-z]+/gui/)' \
         --include='*.cpp' --include='*.h' "$d" | grep -v "^$d/gui/"; done)
[ -z "$hits" ] || report "core files including window headers" "$hits"

exit $status
