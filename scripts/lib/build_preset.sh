# shellcheck shell=bash
# Sourced by the scripts that build a preset of their own.
# build_preset PRESET [FOLDER]: configures and builds the CMake preset, in FOLDER
# when one is given (else in the preset's own build folder), quietly; its status.
build_preset() {
  if [ -n "${2:-}" ]; then
    cmake --preset "$1" -B "$2" >/dev/null && cmake --build "$2" -j "$(nproc)" >/dev/null
  else
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$(nproc)" >/dev/null
  fi
}
