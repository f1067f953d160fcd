# shellcheck shell=bash
# shellcheck disable=SC2034 # the names it sets are the scripts' to use
# Sourced by every end-to-end test and benchmark: the whole library, which
# only defines functions (and check.sh's name and failure count).
# shellcheck source=check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
# shellcheck source=wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
# shellcheck source=escape.sh
source "$(dirname "${BASH_SOURCE[0]}")/escape.sh"
# shellcheck source=xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
# shellcheck source=screen.sh
source "$(dirname "${BASH_SOURCE[0]}")/screen.sh"
# shellcheck source=sway.sh
source "$(dirname "${BASH_SOURCE[0]}")/sway.sh"

# The helper programs, by the names the scripts use.
e2e_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tools="python3 $e2e_folder/x11_tools.py"
pixels="python3 $e2e_folder/x11_pixels.py"
compare="python3 $e2e_folder/compare_pictures.py"
edges="python3 $e2e_folder/black_edges.py"
