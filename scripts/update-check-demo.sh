#!/usr/bin/env bash
# The update check end to end on this machine, without the internet:
#     scripts/update-check-demo.sh [picture.png]
# Makes a throw-away RSA key pair with openssl in a temporary folder, builds the standalone
# application in build-update-demo/ with that key and the website https://127.0.0.1:<port>,
# serves a list for a newer version signed with the key over HTTPS on the loopback
# interface, starts the application with a fresh HOME (so no check was made today), waits
# until the application has verified the list (it records the day in its settings file) and
# saves a screenshot of the display with the overlay (default:
# build-update-demo/update-check-demo.png).
#
# The server's certificate is self-signed. The application verifies it as it verifies any
# site: against the system's CA bundle. Only for this demo, the application runs in a
# private mount namespace (unshare) in which the CA bundle file is the system's bundle plus
# the demo certificate; nothing else on the machine sees that, and the program's own
# verification is unchanged.
#
# Installs the Debian packages it needs as the other scripts do (scripts/deps.sh, with
# ImageMagick for the screenshot), then checks every tool before it starts. The build uses
# ccache when it is installed, and the compiler alone otherwise.
#
# Environment: DISPLAY (a display with a window manager; without one, a private Xvfb with
# openbox is started), VORANT_DEMO_PORT (default 48443), VORANT_DEMO_WAIT seconds between the
# verified list and the screenshot, for the overlay to be painted (default 2), VORANT_JOBS
# (default 3).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-update-demo"
picture="${1:-$build/update-check-demo.png}"
port="${VORANT_DEMO_PORT:-48443}"
wait_seconds="${VORANT_DEMO_WAIT:-2}"
jobs="${VORANT_JOBS:-3}"
answer_seconds=60

"$root/scripts/deps.sh" imagemagick

# Every tool the demo calls, with the Debian package that has it.
tools=(cmake:cmake c++:build-essential make:build-essential pkg-config:pkg-config openssl:openssl
       unshare:util-linux mount:util-linux xwininfo:x11-utils import:imagemagick
       od:coreutils tac:coreutils base64:coreutils)
# A private display needs its server, a window manager and a way to ask the manager.
if [ -z "${DISPLAY:-}" ] || ! xwininfo -root >/dev/null 2>&1; then
    tools+=(Xvfb:xvfb openbox:openbox wmctrl:wmctrl)
fi
missing=()
for entry in "${tools[@]}"; do
    command -v "${entry%%:*}" >/dev/null || missing+=("${entry%%:*} (Debian package ${entry#*:})")
done
if [ ${#missing[@]} -gt 0 ]; then
    printf 'update-check-demo: missing: %s\n' "${missing[@]}" >&2
    exit 1
fi
if [ ! -r /etc/ssl/certs/ca-certificates.crt ]; then
    echo "update-check-demo: /etc/ssl/certs/ca-certificates.crt is missing (Debian package ca-certificates)" >&2
    exit 1
fi

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
else
    # Set empty, so that a launcher an earlier configure kept in the cache is not used.
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=)
fi

# Runs "$@" until it succeeds, for at most answer_seconds; false if it never does.
answers() {
    local deadline=$((SECONDS + answer_seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

demo="$(mktemp -d)"
server_pid=""
app_pid=""
xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$demo"
}
trap cleanup EXIT

# The display given, or a private Xvfb with a window manager (a JUCE window needs one).
if [ -z "${DISPLAY:-}" ] || ! xwininfo -root >/dev/null 2>&1; then
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$demo/display" >"$demo/xvfb.log" 2>&1 &
    xvfb_pid=$!
    answers grep -q '[0-9]' "$demo/display" || { echo "Xvfb did not start:" >&2; cat "$demo/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(tr -dc '0-9' <"$demo/display")"
    openbox >"$demo/openbox.log" 2>&1 &
    wm_pid=$!
    answers wmctrl -m || { echo "openbox does not answer on $DISPLAY" >&2; exit 1; }
fi
xwininfo -root >/dev/null 2>&1 || { echo "the display $DISPLAY does not answer" >&2; exit 1; }

# 1. The key pair; its private half stays in the temporary folder and goes with it.
openssl genrsa -out "$demo/list-key.pem" 2048 2>/dev/null
exponent="$(openssl rsa -in "$demo/list-key.pem" -noout -text 2>/dev/null | sed -n 's/^publicExponent: .*(0x\([0-9a-fA-F]*\)).*/\1/p')"
modulus="$(openssl rsa -in "$demo/list-key.pem" -noout -modulus | sed 's/^Modulus=//')"
key="$exponent,$modulus"

# 2. The build, with the loopback website and the demo key.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    "-DVORANT_WEBSITE_URL=https://127.0.0.1:$port" "-DVORANT_UPDATE_PUBLIC_KEY=$key" >"$demo/configure.log" \
    || { cat "$demo/configure.log" >&2; exit 1; }
cmake --build "$build" --parallel "$jobs" --target VORANT_Standalone >"$demo/build.log" 2>&1 \
    || { tail -40 "$demo/build.log" >&2; exit 1; }
app="$build/targets/VORANT_artefacts/Release/Standalone/VORANT"

# 3. The website: a list for version 9.0, signed as the README says (SHA-256 of the signing
#    prefix and the list, PKCS #1 v1.5, the signature's bytes least significant first, Base64).
site="$demo/site"
mkdir -p "$site/vorant" "$site/downloads"
head -c 100000 /dev/zero >"$site/downloads/Setup-9.0.exe"
sha="$(openssl dgst -sha256 -r "$site/downloads/Setup-9.0.exe" | cut -d' ' -f1)"
cat >"$site/vorant/update.json" <<EOF
{
  "format": 1,
  "version": "9.0",
  "date": "$(date +%Y-%m-%d)",
  "setup": { "file": "Setup-9.0.exe", "sha256": "$sha", "size": 100000 },
  "notes": {
    "en": "A demonstration release served from this machine: signed with a key made a moment ago.",
    "ru": "Демонстрационный выпуск с этого компьютера, подписанный только что созданным ключом.",
    "es": "Una versión de demostración servida desde esta máquina, firmada con una clave recién creada."
  }
}
EOF
prefix="$(sed -n 's/.*signingPrefix = "\([^"]*\)".*/\1/p' "$root/source/update/UpdateList.h")"
{ printf '%s' "$prefix"; cat "$site/vorant/update.json"; } >"$demo/signed.bin"
openssl dgst -sha256 -binary -out "$demo/digest.bin" "$demo/signed.bin"
openssl pkeyutl -sign -inkey "$demo/list-key.pem" -in "$demo/digest.bin" -out "$demo/signature.bin" -pkeyopt rsa_padding_mode:pkcs1
reversed="$(od -An -v -tx1 "$demo/signature.bin" | tr -s ' \n' '\n' | grep . | tac | sed 's/^/\\x/' | tr -d '\n')"
printf "$reversed" | base64 -w 64 >"$site/vorant/update.json.sig"

# 4. HTTPS on the loopback interface with a self-signed certificate for 127.0.0.1.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$demo/tls-key.pem" -out "$demo/tls-cert.pem" 2>/dev/null
(cd "$site" && exec openssl s_server -accept "127.0.0.1:$port" -cert "$demo/tls-cert.pem" -key "$demo/tls-key.pem" \
    -WWW -quiet >"$demo/server.log" 2>&1) &
server_pid=$!
server_accepts() {
    kill -0 "$server_pid" 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
}
answers server_accepts || { echo "the HTTPS server did not start:" >&2; cat "$demo/server.log" >&2; exit 1; }

# 5. The application, trusting the demo certificate through its CA bundle in a mount
#    namespace of its own, with a fresh HOME.
system_bundle=/etc/ssl/certs/ca-certificates.crt
cat "$system_bundle" "$demo/tls-cert.pem" >"$demo/ca-bundle.crt"
mkdir -p "$demo/home"
namespace=(unshare --mount)
[ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount)
HOME="$demo/home" XDG_CONFIG_HOME="$demo/home/.config" XDG_CACHE_HOME="$demo/home/.cache" \
    "${namespace[@]}" sh -c 'mount --bind "$1" "$2" && exec "$3"' sh "$demo/ca-bundle.crt" "$system_bundle" "$app" \
    >"$demo/app.log" 2>&1 &
app_pid=$!

window_id() {
    xwininfo -root -tree 2>/dev/null | awk '/"VORANT": \("VORANT"/ { print $1; exit }'
}
# Like answers, and stops the demo with the application's log as soon as the application ends.
app_answers() {
    local deadline=$((SECONDS + answer_seconds))
    until "$@" >/dev/null 2>&1; do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            echo "the application ended:" >&2
            cat "$demo/app.log" >&2
            exit 1
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
window_shown() { [ -n "$(window_id)" ]; }
app_answers window_shown || { echo "the VORANT window did not appear" >&2; exit 1; }

# The application records the day once it has verified the list; the offer is shown at once.
settings="$demo/home/Documents/VORANT/Settings.xml"
if ! app_answers grep -q 'updateLastCheck' "$settings"; then
    echo "the application did not verify the list within $answer_seconds s; its log:" >&2
    cat "$demo/app.log" >&2
    echo "the server's log:" >&2
    cat "$demo/server.log" >&2
    exit 1
fi
sleep "$wait_seconds"   # for the overlay to be painted
mkdir -p "$(dirname "$picture")"
import -window root "$picture"
echo "settings after the check: $(cat "$settings")"
echo "screenshot: $picture"
