# Sourced by the checks that install from a build folder: `cmake --install`
# and cpack overwrite the folder's install_manifest.txt, which may list the
# user's own install still, not yet copied away to remove it later. This
# puts it back as it was when the check ends. Needs $build and $scratch.
manifest=$build/install_manifest.txt
if [ -e "$manifest" ]; then cp -p "$manifest" "$scratch/manifest.saved"; fi
restore_manifest() {
  if [ -e "$scratch/manifest.saved" ]; then
    cp -p "$scratch/manifest.saved" "$manifest"
  else
    rm -f "$manifest"
  fi
  rm -rf "$scratch"
}
trap restore_manifest EXIT
