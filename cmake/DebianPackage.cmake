# The Debian package of nimbo-wallpaper, made by CPack from the install rules of a build
# configured with the prefix /usr (scripts/package makes it in build/package):
#     cd build/package && cpack
# gives nimbo-wallpaper_VERSION_amd64.deb. The user service names the program by the prefix the
# build was configured with, so the package installs where the build was configured to. Its Depends line is what dpkg-shlibdeps finds the
# binaries need, never a list kept by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbo-wallpaper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})  # all four parts: 1.0.0.1
set(CPACK_PACKAGE_VENDOR "Nimbo Wallpaper")
set(CPACK_PACKAGE_CONTACT "Nimbo Wallpaper developers <nimbo-wallpaper@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live shader wallpapers for Wayland and X11 desktops")
set(CPACK_PACKAGE_DESCRIPTION
    "Draws an animated GLSL fragment shader (clouds, bubbles, Mandelbrot and Julia fractals)\nbehind the windows of every monitor, with a tray icon whose menu picks the wallpaper.\nDriven from the command line too: nimbo-wallpaper set, list, query and quit.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The one dependency dpkg-shlibdeps cannot see: Mesa's EGL loads its drivers at run time, and
# libegl1 brings Mesa's EGL but no driver, so without this the wallpaper has nothing to draw with
# on a fresh system. CPack adds it to what dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "waybar | status-notifier-watcher")
include(CPack)
