# Debian packages a plain build needs (-DBUILD_TESTING=OFF), and the build
# with its tests; the tests of the sysop's examples run the programs the
# examples are for (hjson-cli reads ENiGMA's menus, systemd-analyze the
# units, logrotate its snippet, man the pages).
QVX_BUILD_PACKAGES="cmake ninja-build g++ pkg-config libncurses-dev libtelnet-dev"
QVX_PACKAGES="$QVX_BUILD_PACKAGES python3 libvterm-dev libgtest-dev hjson-go systemd logrotate man-db"
# What scripts/package needs beyond a plain build: the package's tools and its check.
QVX_PACKAGE_PACKAGES="dpkg-dev fakeroot lintian"
# What bench/campaign needs beyond them: strace, which kills a door at each
# system call of its save.
QVX_CAMPAIGN_PACKAGES="strace"
# What scripts/fuzz needs beyond them: clang and its libFuzzer runtime.
QVX_FUZZ_PACKAGES="clang-14 libclang-rt-14-dev"

missing_packages() {  # [PACKAGES...], the build's own when none
  local p missing=() wanted=${*:-$QVX_PACKAGES}
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

ensure_deps() {  # [PACKAGES...], the build's own when none
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
  else
    echo "missing packages; run: sudo apt-get install -y $missing" >&2
    exit 1
  fi
}
