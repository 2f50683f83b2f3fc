# The per-user settings a new instance starts from, where Linux keeps a user's settings
# ($XDG_CONFIG_HOME, else ~/.config), as a user who chose them before would have them.
# Sourced by the host checks.
#
#   write_user_settings <send port> <listen port> [<clock source> <clock offset>]
write_user_settings() {
  local folder="${XDG_CONFIG_HOME:-$HOME/.config}/KIV Remote"
  mkdir -p "$folder"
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
  } >"$folder/KIV Remote.settings"
}
