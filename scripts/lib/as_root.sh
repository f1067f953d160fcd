# shellcheck shell=bash
# Sourced by the scripts that need root for a step (installing packages,
# writing under /usr).
# as_root COMMAND...: runs COMMAND as root: itself when this already is root,
# else through sudo, else (Debian leaves the first user without sudo when root
# has a password) through su, which asks for root's password. Give it the whole
# step at once, so that it asks once.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "$(basename "$0"): no sudo here: root's password, for su:" >&2
    # A user's PATH on Debian lacks the sbin folders that dpkg needs.
    su root -c "PATH=\$PATH:/usr/local/sbin:/usr/sbin:/sbin; $(printf '%q ' "$@")"
  fi
}

# A root shell that su left with the user's PATH finds no ldconfig for dpkg.
if [ "$(id -u)" -eq 0 ]; then
  case ":$PATH:" in
    *:/usr/sbin:*) ;;
    *) PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin ;;
  esac
fi
