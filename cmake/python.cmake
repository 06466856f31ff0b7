# The Python module velmo (python/): built when pybind11 and NumPy are found for Debian's
# /usr/bin/python3 (another interpreter with Python3_EXECUTABLE), in builds without
# sanitizers (a module built with them would need their runtimes preloaded into Python).
# A module is a shared object: the libraries it links are then compiled as position-
# independent code, without semantic interposition, so that the program's code keeps
# the same inlining as before (the order of every floating-point operation is unchanged).
option(VELMO_PYTHON "Build the Python module velmo when pybind11 and NumPy are found" ON)
set(VELMO_PYTHON_BUILT OFF)
if(VELMO_PYTHON AND NOT VELMO_SANITIZE AND NOT VELMO_TSAN)
  if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3)
  endif()
  find_package(Python3 COMPONENTS Interpreter Development.Module NumPy QUIET)
  if(Python3_FOUND AND Python3_NumPy_FOUND)
    set(PYBIND11_FINDPYTHON ON)
    find_package(pybind11 CONFIG QUIET)
  endif()
  if(Python3_FOUND AND Python3_NumPy_FOUND AND pybind11_FOUND)
    set(VELMO_PYTHON_BUILT ON)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fno-semantic-interposition)
    set(VELMO_PYTHON_DIR "lib/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/dist-packages"
        CACHE STRING "Where cmake --install puts the Python module, under the prefix")
    message(STATUS "python/: the module velmo for ${Python3_EXECUTABLE} (${Python3_VERSION}), "
                   "NumPy ${Python3_NumPy_VERSION}, pybind11 ${pybind11_VERSION}")
  else()
    message(STATUS "python/: the module velmo is not built: pybind11 or NumPy not found for "
                   "${Python3_EXECUTABLE} (apt-get install pybind11-dev python3-numpy python3-dev)")
  endif()
elseif(VELMO_PYTHON)
  message(STATUS "python/: the module velmo is not built in a sanitizer build")
endif()
