# Shared by ./run and ./test: install what is missing, then configure and build into build/.
# Sourced, not run.
set -euo pipefail

ZENTA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZENTA_BUILD="$ZENTA_ROOT/build"

# Debian packages the build, the tests and a look at the windows need.
ZENTA_PACKAGES=(g++ cmake ninja-build qt6-base-dev qt6-serialport-dev libgl-dev libssl-dev
                xvfb xauth fonts-dejavu-core)

zenta_install() {
    local missing=()
    for p in "${ZENTA_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
}

zenta_build() {
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    if [ ! -f "$ZENTA_BUILD/build.ninja" ]; then
        cmake -S "$ZENTA_ROOT" -B "$ZENTA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$ZENTA_BUILD" -j "$jobs" "$@"
}
