# Makes the download for Windows users: one folder with game.exe, Resources/
# and a read-me with Windows line endings, zipped.
#     cmake -DGAME=... -DRESOURCES=... -DREADME=... -DVERSION=... -DZIP=... -P PackageZip.cmake
foreach(var GAME RESOURCES README VERSION ZIP)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "PackageZip.cmake needs -D${var}=...")
    endif()
endforeach()

get_filename_component(zip_dir ${ZIP} DIRECTORY)
set(stage ${zip_dir}/package-stage)
set(top NimboWallpaper)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${top})

file(COPY ${GAME} DESTINATION ${stage}/${top})
file(COPY ${RESOURCES} DESTINATION ${stage}/${top})

# Notepad on older Windows takes a file without a byte-order mark for the ANSI
# code page, which garbles the Chinese menu names.
set(NIMBO_VERSION ${VERSION})
file(READ ${README} text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${stage}/${top}/README.txt "${bom}${text}")

file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${top}
    WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zipping ${top} failed")
endif()
file(REMOVE_RECURSE ${stage})
