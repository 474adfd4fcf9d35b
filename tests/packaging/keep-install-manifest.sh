# Sourced by the scripts that install from a build tree (cmake --install,
# cpack): the install writes its list of files into the build tree, so the
# list there before (from an install of its own) is put back, or none is
# left. Needs $build and $scratch; sets the EXIT trap that also removes
# $scratch.
manifest=$build/install_manifest.txt
[ ! -e "$manifest" ] || cp -p "$manifest" "$scratch/install_manifest.txt"
restore_build_tree() {
    if [ -e "$scratch/install_manifest.txt" ]; then
        cp -p "$scratch/install_manifest.txt" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$scratch"
}
trap restore_build_tree EXIT
