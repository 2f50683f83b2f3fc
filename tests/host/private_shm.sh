# Sourced by a check that starts a JACK server. JACK keeps a registry of its servers in
# /dev/shm with room for eight, and a server that dies without its shutdown (killed at a
# timeout, a crash) leaves its entry there: only a server of the same name reclaims it.
# A machine that has run the checks often enough then refuses every new server ("Too
# many servers already active"). So each check runs in a mount namespace of its own with
# an empty /dev/shm: it neither fills the machine's registry nor is refused by it. Where
# no namespace can be made (a minimal system), the check runs as it is.
#
#   kiv_private_shm "$0" "$@"    first thing in the script: runs it again in there
kiv_private_shm() {
  [ -n "${KIV_PRIVATE_SHM:-}" ] && return 0
  command -v unshare >/dev/null 2>&1 || return 0
  local ns=(unshare --mount)
  [ "$(id -u)" -eq 0 ] || ns+=(--map-root-user)
  local inside='mount -t tmpfs -o mode=1777 kivshm /dev/shm && exec "$@"'
  "${ns[@]}" sh -c "$inside" sh true 2>/dev/null || return 0
  KIV_PRIVATE_SHM=1 exec "${ns[@]}" sh -c "$inside" sh "$@"
}
