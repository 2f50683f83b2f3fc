# The per-user settings a new instance starts from, under $HOME, as a user who chose them
# before would have them. Sourced by the host checks.
#
#   write_user_settings <send port> <listen port> [<clock source> <clock offset>]
write_user_settings() {
  mkdir -p "$HOME/KIV Remote"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<PROPERTIES>'
    echo "  <VALUE name=\"outPort\" val=\"$1\"/>"
    echo "  <VALUE name=\"inPort\" val=\"$2\"/>"
    if [ $# -ge 4 ]; then
      echo "  <VALUE name=\"clockSource\" val=\"$3\"/>"
      echo "  <VALUE name=\"clockOffset\" val=\"$4\"/>"
    fi
    echo '</PROPERTIES>'
  } >"$HOME/KIV Remote/KIV Remote.settings"
}
