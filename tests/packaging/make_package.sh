# Sourced by the checks of a package: make_package DEB|RPM has cpack make
# that package of the built tree in $scratch/out and sets $package to its
# path. Needs $build, $scratch and $here; keeps the install manifest.
. "$here/keep_install_manifest.sh"

make_package() {
  cpack --config "$build/CPackConfig.cmake" -G "$1" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
  set -- "$scratch"/out/*.*
  [ "$#" -eq 1 ] && [ -f "$1" ] || { echo "cpack made no single package: $*"; exit 1; }
  package=$1
}
