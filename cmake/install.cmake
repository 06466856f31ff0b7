# Installation and the Debian package.
#   cmake --install build/release --prefix P
# puts bin/velmo and bin/velmo-report, share/man/man1/velmo*.1 (made with pandoc from
# docs/commands/*.md), share/bash-completion/completions/velmo, and share/doc/velmo/
# (README, docs/, examples/), and the Python module velmo when it is built (below).
# `cpack -G DEB` in the build folder makes a .deb whose dependencies dpkg-shlibdeps reads
# off the libraries the programs link.
include(GNUInstallDirs)

install(TARGETS velmo velmo-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# One man page per page of docs/commands/: velmo.md → velmo.1, run.md → velmo-run.1,
# velmo-report.md → velmo-report.1. Made with pandoc, where it is installed
# (`scripts/install-deps --tests` installs it; the install test checks the pages);
# without it the build and the install leave them out. A pandoc installed later is
# found at the next configure.
find_program(PANDOC pandoc)
if(NOT PANDOC)
  message(STATUS "pandoc not found: the man pages are not made")
endif()
file(GLOB command_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/commands/*.md)
set(man_pages)
if(NOT PANDOC)
  set(command_pages)
endif()
foreach(page ${command_pages})
  get_filename_component(name ${page} NAME_WE)
  if(NOT name MATCHES "^velmo")
    set(name "velmo-${name}")
  endif()
  string(TOUPPER ${name} title)
  set(man ${CMAKE_BINARY_DIR}/man/${name}.1)
  add_custom_command(OUTPUT ${man}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${PANDOC} --standalone --to man --metadata title=${title} --metadata section=1
            --metadata header=VELMO --metadata footer=velmo-${PROJECT_VERSION}
            ${page} --output ${man}
    DEPENDS ${page} VERBATIM)
  list(APPEND man_pages ${man})
endforeach()
add_custom_target(velmo_man_pages ALL DEPENDS ${man_pages})
if(man_pages)
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# bash-completion loads a command's completion from the file of its own name.
foreach(program velmo velmo-report)
  install(FILES ${CMAKE_SOURCE_DIR}/scripts/velmo-completion.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN "scenario" EXCLUDE)

# The Python module (python/, when built): into the interpreter's dist-packages under the
# prefix, /usr/lib/python3.N/dist-packages in the package, /usr/local/lib/... for the
# default prefix; both are on Debian's python3 path.
if(VELMO_PYTHON_BUILT)  # VELMO_PYTHON_DIR: cmake/python.cmake
  install(TARGETS velmo_python LIBRARY DESTINATION ${VELMO_PYTHON_DIR})
endif()

set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "strong-motion synthesis for scenario earthquakes, with record import, export and reports")
set(CPACK_PACKAGE_CONTACT "VELMO developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "parallel")
if(VELMO_PYTHON_BUILT)  # the module's interpreter and NumPy
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "parallel, python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3-numpy")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "slurm-client")
set(CPACK_GENERATOR DEB)
include(CPack)
