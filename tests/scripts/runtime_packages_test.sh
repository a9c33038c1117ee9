#!/usr/bin/env bash
# Every library that nimbo-wallpaper needs at run time (the NEEDED entries of
# its ELF header) comes from a Debian package that the README names, so that
# an installed copy never fails on a machine that lacks an unnamed one.
#
#   runtime_packages_test.sh PROGRAM README MULTIARCH [--sanitized]
#
# The README's list is the paragraph that starts "At run time it needs"; its
# package names are the `quoted` words. A soname maps to its package with
# dpkg -S, looked up in the MULTIARCH folder of the libraries
# (x86_64-linux-gnu). --sanitized (the linux-asan build) also lets the
# sanitizers' own run-time libraries through, which only that build links.
set -uo pipefail

program="$1"
readme="$2"
multiarch="${3:-}"
[ -n "$multiarch" ] || multiarch="$(gcc -print-multiarch 2>/dev/null)"
[ -n "$multiarch" ] || { echo "FAIL: no multiarch folder name (x86_64-linux-gnu) given or found"; exit 1; }
sanitized=0
[ "${4:-}" = --sanitized ] && sanitized=1

[ -f "$program" ] || { echo "FAIL: no program at $program"; exit 1; }

named="$(awk '
    /^At run time it needs/ { inside = 1 }
    inside && /^[[:space:]]*$/ { exit }
    inside { print }' "$readme" |
    grep -o '`[a-z0-9][a-z0-9.+-]*`' | tr -d '`' | sort -u)"
[ -n "$named" ] || { echo "FAIL: $readme has no paragraph \"At run time it needs ...\" naming packages"; exit 1; }

needed="$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')"
[ -n "$needed" ] || { echo "FAIL: readelf found no NEEDED entry in $program"; exit 1; }

failed=0
for soname in $needed; do
    # Only the package that installs it in the native library folder: /lib32 copies and
    # the like belong to other architectures.
    package="$(dpkg -S "*/$multiarch/$soname" 2>/dev/null | sed -n 's/^\([^:,]*\)[^ ]*: .*/\1/p' | sort -u | head -n1)"
    if [ -z "$package" ]; then
        echo "FAIL: $soname comes from no Debian package (dpkg -S '*/$multiarch/$soname')"
        failed=1
    elif grep -qx -- "$package" <<<"$named"; then
        echo "ok: $soname from $package"
    elif [ "$sanitized" -eq 1 ] && [[ $package == libasan* || $package == libubsan* ]]; then
        echo "ok: $soname from $package (the sanitizers' run-time, linux-asan only)"
    else
        echo "FAIL: $soname from $package, which the README does not name (named: $(echo $named))"
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "PASS: every NEEDED library of $(basename "$program") comes from a package the README names"
