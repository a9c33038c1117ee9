#!/usr/bin/env bash
# scripts/deb-src-sources against each apt layout that Debian 12 allows: the
# installer's sources.list, the container images' deb822 file, and a mix of
# both with options, comments and a disabled stanza. Each case lays out an
# etc/apt tree and compares the derived deb-src entries with what apt needs.
set -uo pipefail

derive="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/deb-src-sources"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0 passed=0

# case NAME: files come as "== path" headers followed by their lines, then
# "== expected" and the wanted output.
run_case() {
    local name="$1" dir="$work/$1" file="" line
    mkdir -p "$dir/etc/apt/sources.list.d"
    : >"$dir/expected"
    while IFS= read -r line; do
        case "$line" in
            "== expected") file="$dir/expected" ;;
            "== "*) file="$dir/etc/apt/${line#== }" ; : >"$file" ;;
            *) printf '%s\n' "$line" >>"$file" ;;
        esac
    done
    if bash "$derive" "$dir" >"$dir/actual" 2>"$dir/stderr" && diff -u "$dir/expected" "$dir/actual" >"$dir/diff"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $name"
        cat "$dir/diff" "$dir/stderr"
    fi
}

run_case installer_sources_list <<'CASE'
== sources.list
#deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_]/ bookworm main

deb http://ftp.fr.debian.org/debian/ bookworm main non-free-firmware
deb-src http://ftp.fr.debian.org/debian/ bookworm main non-free-firmware

deb http://security.debian.org/debian-security bookworm-security main non-free-firmware
== expected
Types: deb-src
URIs: http://ftp.fr.debian.org/debian/
Suites: bookworm
Components: main non-free-firmware

Types: deb-src
URIs: http://security.debian.org/debian-security
Suites: bookworm-security
Components: main non-free-firmware

CASE

run_case container_deb822 <<'CASE'
== sources.list.d/debian.sources
Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
== expected
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

CASE

run_case mixed_with_options <<'CASE'
== sources.list
deb [ arch=amd64,i386 signed-by=/etc/apt/keyrings/mirror.gpg ] https://mirror.example.net/debian bookworm main contrib # a comment
deb [trusted=yes] file:/srv/local-repo ./
== sources.list.d/updates.list
deb http://mirror.example.net/debian bookworm-updates main
== sources.list.d/disabled.list.save
deb http://never.example/debian bookworm main
== sources.list.d/extra.sources
Types: deb deb-src
URIs: http://a.example/debian
Suites: bookworm
Components: main
Architectures: amd64
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZ
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
Enabled: no
URIs: http://b.example/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://c.example/debian
Suites: bookworm
Components: main
== expected
Types: deb-src
URIs: https://mirror.example.net/debian
Suites: bookworm
Components: main contrib
Signed-By: /etc/apt/keyrings/mirror.gpg

Types: deb-src
URIs: file:/srv/local-repo
Suites: ./
Trusted: yes

Types: deb-src
URIs: http://mirror.example.net/debian
Suites: bookworm-updates
Components: main

Types: deb-src
URIs: http://a.example/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZ
 -----END PGP PUBLIC KEY BLOCK-----

CASE

run_case no_entries <<'CASE'
== sources.list
# nothing configured
== expected
CASE

echo "deb-src derivation: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
