#!/usr/bin/env bash
# Writes the carver fuzz target's seed corpus: small real databases of its
# table, with live, deleted and overflowing rows, and tables whose b-trees
# meet on one page. Run by hand when the table changes.
set -euo pipefail
cd "$(dirname "$0")/corpus"
TABLE="CREATE TABLE message (id INTEGER PRIMARY KEY, guid TEXT NOT NULL, body TEXT, handle INTEGER, score REAL, data BLOB, kind NUMERIC, flag INTEGER NOT NULL);"
make_db() { # name page-size rows deleted-every long-text
  rm -f "$1"
  {
    echo "PRAGMA page_size=$2; PRAGMA auto_vacuum=NONE; PRAGMA secure_delete=OFF; PRAGMA journal_mode=DELETE;"
    echo "$TABLE"
    for i in $(seq 1 "$3"); do
      body="'message $i 你好'"
      [ "$5" -gt 0 ] && [ "$i" -eq 2 ] && body="printf('%.${5}c', 'x')"
      echo "INSERT INTO message VALUES(NULL, 'guid-$i', $body, $((i * 7)), $i.25, x'0102ff', $i, $((i % 50 + 2)));"
    done
    echo "DELETE FROM message WHERE id % $4 = 0;"
  } | sqlite3 "$1" >/dev/null
}
make_db small-512.db 512 6 3 0
make_db overflow-512.db 512 4 4 1500
make_db rows-1024.db 1024 20 2 0
# Copies of the first whose root leaf lost its cell pointers, and whose
# first live cell's last serial type was raised by a text byte.
be() { od -An -tu"$3" --endian=big -j "$2" -N "$3" "$1" | tr -d ' '; }
cp small-512.db pointers-zeroed-512.db
dd if=/dev/zero of=pointers-zeroed-512.db bs=1 seek=$((512 + 8)) count=$((2 * $(be small-512.db 515 2))) \
  conv=notrunc status=none
cp small-512.db tampered-512.db
cell=$((512 + $(be small-512.db $((512 + 8)) 2)))
last=$((cell + 2 + $(be small-512.db $((cell + 2)) 1) - 1))
printf "\\$(printf '%03o' $(($(be small-512.db "$last" 1) + 2)))" |
  dd of=tampered-512.db bs=1 seek="$last" conv=notrunc status=none
# Two tables of the table's shape whose schema rows name one empty root
# leaf (1 KiB).
rm -f shared-root-512.db
sqlite3 shared-root-512.db "PRAGMA page_size=512; PRAGMA journal_mode=DELETE; $TABLE PRAGMA writable_schema=ON;
  INSERT INTO sqlite_master SELECT type, 'other', 'other', rootpage, replace(sql, 'message', 'other')
  FROM sqlite_master WHERE name='message';" >/dev/null
# Two such tables, each a root over several leaves, whose right child
# pointers both name a third table's empty root leaf.
make_db meet-empty-leaf-512.db 512 40 5 0
sqlite3 meet-empty-leaf-512.db "$(echo "$TABLE" | sed 's/message/other/') INSERT INTO other SELECT * FROM message;
  CREATE TABLE spare (n INTEGER);" >/dev/null
root() { sqlite3 meet-empty-leaf-512.db "SELECT rootpage FROM sqlite_master WHERE name='$1'"; }
spare=$(root spare)
for table in message other; do
  perl -e 'print pack("N", shift)' "$spare" |
    dd of=meet-empty-leaf-512.db bs=1 seek=$((($(root "$table") - 1) * 512 + 8)) conv=notrunc status=none
done
# Two tables of the table's shape whose rowids interleave (odd and even),
# each a root over several leaves: the second's second child pointer names
# the first's second leaf, and its own is reached by nothing.
rm -f interleaved-stray-512.db
{
  echo "PRAGMA page_size=512; PRAGMA journal_mode=DELETE; $TABLE $(echo "$TABLE" | sed 's/message/other/') BEGIN;"
  for i in $(seq 1 30); do
    for table in message other; do
      id=$((2 * i - 1)) && [ "$table" = other ] && id=$((2 * i))
      echo "INSERT INTO $table VALUES($id, 'guid-$i', 'message $i 你好', $((i * 7)), $i.25, x'0102ff', $i, $((i % 50 + 2)));"
    done
  done
  echo "COMMIT;"
} | sqlite3 interleaved-stray-512.db >/dev/null
child() { # database table slot: where the slot's child page number lies
  local base=$((($(sqlite3 "$1" "SELECT rootpage FROM sqlite_master WHERE name='$2'") - 1) * 512))
  echo $((base + $(be "$1" $((base + 12 + 2 * $3)) 2)))
}
dd if=interleaved-stray-512.db of=interleaved-stray-512.db bs=1 skip="$(child interleaved-stray-512.db message 1)" \
  seek="$(child interleaved-stray-512.db other 1)" count=4 conv=notrunc status=none
# Leaves of deleted rows, freed with their cells, that the freelist trunk
# lost: its count of leaves is zeroed.
make_db lost-freed-512.db 512 60 1000 0
sqlite3 lost-freed-512.db "PRAGMA secure_delete=OFF; DELETE FROM message WHERE id BETWEEN 15 AND 45;" >/dev/null
dd if=/dev/zero of=lost-freed-512.db bs=1 seek=$((($(be lost-freed-512.db 32 4) - 1) * 512 + 4)) count=4 \
  conv=notrunc status=none
# Two tables of the table's shape, each a root over several leaves, with
# deleted rows: the first child pointer of the first names page 0, a page
# past the file, or the second's root.
make_db stray-base.db 512 40 6 0
sqlite3 stray-base.db "$(echo "$TABLE" | sed 's/message/other/') INSERT INTO other SELECT * FROM message;" >/dev/null
for target in zero past other; do
  cp stray-base.db "child-$target-512.db"
  case $target in
    zero) page=0 ;;
    past) page=16777200 ;;
    other) page=$(sqlite3 stray-base.db "SELECT rootpage FROM sqlite_master WHERE name='other'") ;;
  esac
  perl -e 'print pack("N", shift)' "$page" |
    dd of="child-$target-512.db" bs=1 seek="$(child stray-base.db message 0)" conv=notrunc status=none
done
rm stray-base.db
# Leaves of the table that no tree reaches, each of two live rows around six
# deleted ones (all but the first freed keep their heads), rowids of three
# bytes. With no cell kept, the root keeps its header alone and each leaf's
# rowid range is widened both ways past every other leaf's rows; with one,
# the root keeps its first child pointer and each other leaf's last rowid is
# raised past them. Either way the root's right child pointer names no page:
# the leaves fall into the rowid range it leaves open, their ranges
# overlapping.
unreached_leaves() { # name root-cells-kept
  rm -f "$1"
  {
    echo "PRAGMA page_size=512; PRAGMA auto_vacuum=NONE; PRAGMA secure_delete=OFF; PRAGMA journal_mode=DELETE;"
    echo "$TABLE BEGIN;"
    for id in $(seq 1020000 1020047); do
      k=$((id % 8)) && body="'d$k'"
      case $k in 0 | 7) body="printf('%.70c', 'm')" ;; esac
      echo "INSERT INTO message VALUES($id, 'guid-$id', $body, $((k * 7)), $k.25, x'0102ff', $k, $((k + 2)));"
    done
    echo "COMMIT;"
    for id in $(seq 1020047 -1 1020000); do
      case $((id % 8)) in 0 | 7) ;; *) echo "DELETE FROM message WHERE id = $id;" ;; esac
    done
  } | sqlite3 "$1" >/dev/null
  perl -e '
    my ($file, $size, $root, $kept) = @ARGV;
    my $widen = 1000000;
    open(my $fh, "+<:raw", $file) or die "$file: $!";
    my $db = do { local $/; <$fh> };
    my $rootAt = ($root - 1) * $size;
    my %reached;
    $reached{unpack("N", substr($db, $rootAt + unpack("n", substr($db, $rootAt + 12 + 2 * $_, 2)), 4))} = 1
      for 0 .. $kept - 1;
    for my $n (1 .. length($db) / $size) {
      my $base = ($n - 1) * $size;
      next if $n == $root || $reached{$n} || ord(substr($db, $base, 1)) != 0x0d;
      my $count = unpack("n", substr($db, $base + 3, 2));
      for my $move ([0, $kept ? 0 : -$widen], [$count - 1, $widen]) {
        my $at = $base + unpack("n", substr($db, $base + 8 + 2 * $move->[0], 2));
        $at++ while ord(substr($db, $at, 1)) & 0x80;
        my ($a, $b, $c) = unpack("C3", substr($db, $at + 1, 3));
        my $rowid = (($a & 0x7f) << 14 | ($b & 0x7f) << 7 | $c) + $move->[1];
        substr($db, $at + 1, 3) = pack("C3", 0x80 | $rowid >> 14, 0x80 | ($rowid >> 7 & 0x7f), $rowid & 0x7f);
      }
    }
    if ($kept) {
      substr($db, $rootAt + 3, 2) = pack("n", $kept);
      substr($db, $rootAt + 8, 4) = pack("N", 0);
    } else {
      substr($db, $rootAt, $size) = pack("Cnnn", 0x05, 0, 0, $size) . "\0" x ($size - 7);
    }
    seek($fh, 0, 0);
    print $fh $db;
  ' "$1" 512 "$(sqlite3 "$1" "SELECT rootpage FROM sqlite_master WHERE name='message'")" "$2"
}
unreached_leaves overlapping-leaves-512.db 0
unreached_leaves overlapping-stray-512.db 1
# Deleted rows of negative rowids (nine-byte varints) beside live ones, the
# lowest rowid among them: -6 to -1 freed where the cell-content area began,
# each into a freeblock of its own; -105 to -100 freed into one freeblock
# that all but the first join with their heads whole.
rm -f negative-rowids-1024.db
{
  echo "PRAGMA page_size=1024; PRAGMA auto_vacuum=NONE; PRAGMA secure_delete=OFF; PRAGMA journal_mode=DELETE;"
  echo "$TABLE"
  for id in 1 2 -9223372036854775808 $(seq -105 -100) 3 $(seq -6 -1); do
    echo "INSERT INTO message VALUES($id, 'guid$id', 'message $id', 7, 1.25, x'0102ff', 1, 9);"
  done
  for id in $(seq -1 -1 -6) $(seq -100 -1 -105); do echo "DELETE FROM message WHERE id = $id;"; done
} | sqlite3 negative-rowids-1024.db >/dev/null
