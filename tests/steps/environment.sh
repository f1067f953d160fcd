# shellcheck shell=bash
# Sourced by tests/steps/run-step: what every step of the test suite runs with,
# however CTest was started (make test, or ctest by hand).
# Without a session bus, libdbus would have dbus-launch start one for every
# program that asks for it, which outlives the test; saver_linux.sh checks
# that the saver starts none without this.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
export VENNARK_LINUX_BIN=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
# The steps run the Python that scripts/bootstrap installs (they need nothing
# beyond its standard library): a version manager's shim earlier on the PATH
# took more than a second for every start on a loaded machine, and the
# end-to-end scripts start Python while they poll.
if [ -x /usr/bin/python3 ]; then
  mkdir -p "$root/build/test-path"
  ln -sf /usr/bin/python3 "$root/build/test-path/python3"
  case :$PATH: in
    *":$root/build/test-path:"*) ;;
    *) export PATH=$root/build/test-path:$PATH ;;
  esac
fi
# What the compilers make from the same sources does not change between clones
# either: every build compiles through ccache, whose cache lives beside the
# Debian roots. Paths under the clone are taken relative to it, so that
# another clone's objects match.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_DIR=${VENNARK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vennark}/ccache
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}
fi
