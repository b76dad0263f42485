# Sourced by test.sh, run.sh and bench.sh: installs the Debian packages the
# build needs, only those that are missing (quick when all are there).
tarvo_install_deps() {
  local pkgs=(cmake g++ make pkg-config
              qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev desktop-file-utils
              libpugixml-dev libgtest-dev libgmock-dev libbenchmark-dev python3
              libqt6sql6-sqlite libqt6sql6-psql
              "$@")
  local missing=() p
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
