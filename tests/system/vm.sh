#!/usr/bin/env bash
# Runs a script inside a Linux virtual machine with the ALSA sequencer, for the system test:
# these machines' own kernel has no ALSA, and a musician's has.
#
#   vm.sh <work folder> <script> [timeout seconds]
#
# The guest is Debian's own kernel under QEMU's software emulation (TCG: /dev/kvm exists
# on these machines but hangs a guest, as they are guests themselves), booted from a
# busybox initramfs that mounts this machine's root read-only under a tmpfs overlay: the
# script runs in the guest with every path as it is here, as root, with HOME in /tmp. The
# work folder (no spaces) holds the kernel and the initramfs, made on first use, and
# <work>/out, the only folder the guest writes here: the guest's log is out/guest.log.
# The exit status is the script's; 77 when QEMU or the kernel cannot be had.
set -euo pipefail

work=$1 script=$2 limit=${3:-280}
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $1"; exit 77; }

command -v qemu-system-x86_64 >/dev/null 2>&1 || skip "qemu-system-x86_64 is not installed (scripts/setup-system installs it)"
busybox=/bin/busybox
[ -x "$busybox" ] && "$busybox" --list 2>/dev/null | grep -qx modprobe || skip "busybox-static is not installed"
command -v cpio >/dev/null 2>&1 || skip "cpio is not installed"
case "$work" in *" "*) echo "the work folder must have no spaces: $work"; exit 2 ;; esac
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The kernel: Debian's current 6.1 image, fetched as a package and unpacked here; nothing
# is installed on this machine.
kernel_dir="$work/kernel"
if [ ! -f "$kernel_dir/.unpacked" ]; then
  package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
  if [ -z "$package" ]; then
    apt-get update -qq >/dev/null 2>&1 || true
    package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
  fi
  [ -n "$package" ] || skip "Debian's linux-image-amd64 package is not known to apt"
  rm -rf "$kernel_dir" "$work/download"
  mkdir -p "$work/download"
  (cd "$work/download" && apt-get download "$package" >/dev/null 2>&1) || skip "apt-get download $package failed"
  dpkg-deb -x "$work"/download/*.deb "$kernel_dir"
  rm -rf "$work/download"
  touch "$kernel_dir/.unpacked"
fi
version=$(ls "$kernel_dir/lib/modules" | head -n 1)
vmlinuz="$kernel_dir/boot/vmlinuz-$version"
[ -f "$vmlinuz" ] || { echo "no kernel image in $kernel_dir"; exit 1; }

# The initramfs: busybox, /init, and the modules it loads with everything they need.
initrd="$work/initramfs.cpio.gz"
if [ ! -f "$initrd" ] || [ "$here/vm_init.sh" -nt "$initrd" ]; then
  # The 9p shares and the overlay; the sequencer, its dummy and virtual MIDI ports, and
  # the high-resolution timer that gives its queues time stamps finer than 4 ms.
  load="virtio_pci 9pnet_virtio 9p overlay snd-seq snd-seq-dummy snd-virmidi snd-hrtimer"
  mods="$kernel_dir/lib/modules/$version"
  [ -f "$mods/modules.dep" ] || "$busybox" depmod -b "$kernel_dir" "$version"
  root="$work/initramfs"
  rm -rf "$root"
  mkdir -p "$root"/{bin,dev,proc,sys,lib/modules/"$version"}
  cp "$busybox" "$root/bin/busybox"
  cp "$here/vm_init.sh" "$root/init"
  chmod +x "$root/init"
  echo "$load" >"$root/modules.load"
  for m in $load; do
    file=$(awk -F: -v m="$m" '{ n = $1; sub(".*/", "", n); sub("\\.ko.*", "", n); gsub("_", "-", n); x = m; gsub("_", "-", x) }
                              n == x { print $0; exit }' "$mods/modules.dep")
    [ -n "$file" ] || { echo "no module $m in $version"; exit 1; }
    for f in ${file/:/ }; do
      mkdir -p "$root/lib/modules/$version/$(dirname "$f")"
      cp "$mods/$f" "$root/lib/modules/$version/$f"
    done
  done
  "$busybox" depmod -b "$root" "$version"
  (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$initrd.new"
  mv "$initrd.new" "$initrd"
fi

# The guest gets a /tmp of its own; folders this machine has under /tmp that the script
# needs (a checkout there, or a build folder) are kept visible at their own paths.
checkout=$(cd "$here/../.." && pwd)
keep=""
for path in "$checkout" "$work"; do
  case "$path" in
    /tmp/*" "*) echo "a folder under /tmp the guest needs has a space in its path: $path"; exit 2 ;;
    /tmp/*) keep="$keep${keep:+:}$path" ;;
  esac
done

out="$work/out"
rm -rf "$out"
mkdir -p "$out"
cp "$script" "$out/run.sh"

status=0
timeout "$limit" qemu-system-x86_64 -accel tcg,thread=multi -cpu max -smp 2 -m 2048 \
  -nographic -no-reboot -nodefaults -serial stdio \
  -kernel "$vmlinuz" -initrd "$initrd" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 kiv_out=$out kiv_keep=$keep" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$out,mount_tag=results,security_model=none,multidevs=remap" \
  </dev/null >"$work/console.log" 2>&1 || status=$?

if [ ! -f "$out/status" ]; then
  echo "--- the virtual machine's console"; tail -n 40 "$work/console.log"
  echo "--- the guest's log"; cat "$out/guest.log" 2>/dev/null || true
  [ "$status" -eq 124 ] && echo "FAILED: the virtual machine did not finish within $limit s"
  exit 1
fi
exit "$(cat "$out/status")"
