# km_warnings: the language level and warnings every target of ours uses.
# km_common: km_warnings plus the Qt settings every Qt target of ours uses.
# No directory-wide flags: targets link these.
add_library(km_warnings INTERFACE)
target_compile_features(km_warnings INTERFACE cxx_std_20)
set_target_properties(km_warnings PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(km_warnings INTERFACE -Wall -Wextra -Wpedantic)
endif()

add_library(km_common INTERFACE)
target_link_libraries(km_common INTERFACE km_warnings km_buildconfig)
target_compile_definitions(km_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_FOREACH
    QT_NO_KEYWORDS)

# The program folder layout: put a target's output at a path inside it.
function(km_place_in_appdir target subdir)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${KM_APPDIR}/${subdir}"
        LIBRARY_OUTPUT_DIRECTORY "${KM_APPDIR}/${subdir}")
endfunction()
