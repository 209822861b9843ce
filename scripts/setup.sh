# Shared by ./run and ./test: install what is missing, then configure and build into build/.
# Sourced, not run.
set -euo pipefail

ZENTA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZENTA_BUILD="$ZENTA_ROOT/build"
ZENTA_SANITIZE_BUILD="$ZENTA_ROOT/build-sanitize"

# Debian packages the build, the tests and a look at the windows need. openssl brings the TLS
# library Qt's network module loads at run time for the update server, and the program the
# update tests make their certificates with.
ZENTA_PACKAGES=(g++ cmake ninja-build qt6-base-dev qt6-serialport-dev libgl-dev libssl-dev openssl
                xvfb xauth fonts-dejavu-core python3)
# ./test also runs the fuzz targets, which need clang with libFuzzer and the sanitizer runtimes,
# and reads the tool's traces with tshark and the tool's Wireshark dissector.
ZENTA_TEST_PACKAGES=(clang libclang-rt-14-dev tshark)
# ./package (and ./test, which checks the package) make the Debian package with CPack and
# check it with lintian.
ZENTA_PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils lintian)

# Installs ZENTA_PACKAGES and the packages named as arguments, as far as they are missing.
zenta_install() {
    local missing=()
    for p in "${ZENTA_PACKAGES[@]}" "$@"; do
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

zenta_jobs() { nproc 2>/dev/null || echo 2; }

# Configures build/ once and builds the targets named as arguments (everything without any).
zenta_build() {
    if [ ! -f "$ZENTA_BUILD/build.ninja" ]; then
        local launcher=()
        command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        cmake -S "$ZENTA_ROOT" -B "$ZENTA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
    fi
    if [ $# -gt 0 ]; then
        cmake --build "$ZENTA_BUILD" -j "$(zenta_jobs)" --target "$@"
    else
        cmake --build "$ZENTA_BUILD" -j "$(zenta_jobs)"
    fi
}

# Everything once more in build-sanitize/, with AddressSanitizer and UndefinedBehaviorSanitizer;
# any finding of either ends the program that hit it, so the test that ran it fails.
zenta_build_sanitized() {
    if [ ! -f "$ZENTA_SANITIZE_BUILD/build.ninja" ]; then
        local launcher=()
        command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        cmake -S "$ZENTA_ROOT" -B "$ZENTA_SANITIZE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
            -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
            -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
            -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
    fi
    cmake --build "$ZENTA_SANITIZE_BUILD" -j "$(zenta_jobs)"
}
