# Sourced by the data file tests: each kind of thing that can stand where a
# data file should, made in place of a file, and what the programs say of it.
#   data_file_kinds                  the kinds, one a line
#   make_data_file_kind KIND PATH    puts a thing of that kind at PATH
#   data_file_kind_message KIND FILE the start of the message for it, FILE
#                                    being model or soundtrack (their limits
#                                    differ)
#   holds FILE TEXT                  whether FILE holds TEXT, line breaks and
#                                    all (a CR before a line break ignored)
data_file_kinds() { printf '%s\n' fifo device folder loop empty over-the-limit endless; }

make_data_file_kind() {   # make_data_file_kind KIND PATH
  rm -rf "$2"
  case "$1" in
    fifo) mkfifo "$2" ;;                  # nobody ever writes to it
    device) ln -s /dev/null "$2" ;;
    folder) mkdir "$2" ;;
    loop) ln -s "$(basename "$2")" "$2" ;;   # a link to itself
    empty) : > "$2" ;;
    over-the-limit) truncate -s 2G "$2" ;;   # a hole: costs no disk
    endless) ln -s /dev/zero "$2" ;;
    *) echo "make_data_file_kind: no kind '$1'" >&2; return 1 ;;
  esac
}

data_file_kind_message() {   # data_file_kind_message KIND model|soundtrack
  case "$1" in
    fifo|device|endless) echo "Not a regular file:" ;;
    folder) echo "Folder, not a file:" ;;
    loop) echo "Symbolic link loop:" ;;
    empty) echo "Empty file:" ;;
    over-the-limit) [ "$2" = model ] && echo "File too large (over 16 MiB):" || echo "File too large (over 64 MiB):" ;;
  esac
}

holds() { [ -f "$1" ] && tr -d '\r' < "$1" | tr '\n' '\r' | grep -qF -- "$(printf '%s' "$2" | tr '\n' '\r')"; }
