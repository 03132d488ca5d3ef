# The Debian package (scripts/package, or cpack in the build folder): the installed tree under
# /usr with its library dependencies found by dpkg-shlibdeps and the programs stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zefrin)
set(CPACK_PACKAGE_VENDOR "The Zefrin developers")
set(CPACK_PACKAGE_CONTACT "The Zefrin developers <zefrin-project@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lossless MP3 editor: cut, trim silence, gain and fades")
# The extended description; CPack puts the summary above it as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zefrin edits MPEG audio frame by frame: it cuts, trims silence, changes the
volume and fades without decoding and re-encoding, so the audio that stays is
bit for bit what it was. It reads MPEG-1, 2 and 2.5 Layer III (and Layers I
and II), repairs what it can of damaged streams, keeps or rewrites the tags,
writes cue sheets and splits long recordings into gapless tracks.
.
The package holds the window program zefrin and the command zefrin-cli, which
does the same work in scripts and batches.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/zefrin-project/zefrin")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
