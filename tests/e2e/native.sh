# The Linux build's side of the end-to-end cases (e2e.sh; drive.sh is sourced
# first): the program runs natively, and its file dialogs take this machine's
# paths as they are.

platform_tools=()
# Seconds until the recommendation notice shows, and for a run of the small
# picture or the end of a stopped run.
notice_limit=60
run_limit=120
# The full canvas, so that a run lasts long enough to be stopped in the middle.
stop_picture_size=528x408

is_program() { [[ -x $1 ]]; }

# Starts the X server and the program $1.
launch() {
  start_display
  start_program "$1"
}

dialog_path() { echo "$1"; }

# Without a window manager nothing closes a Qt window as its user would (Alt+F4
# belongs to the window manager): a case ends with the program still running,
# as it must be, and the X server's end takes it down.
close_program() { alive; }
