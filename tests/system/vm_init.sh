#!/bin/busybox sh
# /init of the system test's virtual machine (tests/system/vm.sh puts it in the initramfs).
# Loads the sequencer and the shares' modules, mounts the host's root read-only under a
# tmpfs overlay so that the built binaries, jalv and JACK run from their own paths, mounts
# the results folder writable at its own path, runs the run.sh the host left there and
# powers off. What run.sh prints goes to guest.log in the results folder, its exit status
# to status.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev

for m in $(cat /modules.load); do
  modprobe "$m" || echo "kiv-vm: could not load $m"
done

out=$(sed -n 's/.*kiv_out=\([^ ]*\).*/\1/p' /proc/cmdline)
mkdir -p /lower /upper /newroot
opts=trans=virtio,version=9p2000.L,msize=524288
mount -t 9p -o "$opts,ro,cache=loose" hostroot /lower || { echo "kiv-vm: no host root"; poweroff -f; }
mount -t tmpfs -o size=1536m tmpfs /upper
mkdir -p /upper/data /upper/work
mount -t overlay overlay -o lowerdir=/lower,upperdir=/upper/data,workdir=/upper/work /newroot
mount -t proc proc /newroot/proc
mount -t sysfs sys /newroot/sys
mount -t devtmpfs dev /newroot/dev
mkdir -p /newroot/dev/shm /newroot/dev/pts
mount -t tmpfs tmpfs /newroot/dev/shm
mount -t devpts devpts /newroot/dev/pts
mount -t tmpfs tmpfs /newroot/run

# A /tmp of the guest's own (no other program's sockets and locks), keeping visible the
# host's folders under /tmp the script needs (kiv_keep: a checkout or build folder there).
keep=$(sed -n 's/.*kiv_keep=\([^ ]*\).*/\1/p' /proc/cmdline)
tops=$(echo "$keep" | tr ':' '\n' | sed -n 's#^/tmp/\([^/]*\).*#\1#p' | sort -u)
for t in $tops; do
  mkdir -p "/keep/$t"
  mount -o bind "/newroot/tmp/$t" "/keep/$t"
done
mount -t tmpfs tmpfs /newroot/tmp
for t in $tops; do
  mkdir -p "/newroot/tmp/$t"
  mount -o move "/keep/$t" "/newroot/tmp/$t"
done

mkdir -p "/newroot$out"
mount -t 9p -o "$opts" results "/newroot$out" || { echo "kiv-vm: no results share"; poweroff -f; }

# One clock for every stamp: the sequencer's queue stamps in high resolution.
echo "kiv-vm: up after $(cut -d' ' -f1 /proc/uptime) s"
chroot /newroot /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/tmp/home \
  /bin/bash "$out/run.sh" >"/newroot$out/guest.log" 2>&1
echo $? >"/newroot$out/status"
echo "kiv-vm: done after $(cut -d' ' -f1 /proc/uptime) s, status $(cat "/newroot$out/status")"
sync
umount "/newroot$out"
poweroff -f
