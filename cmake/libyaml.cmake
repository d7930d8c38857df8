# libyaml, linked statically so that the module carries no runtime dependency
# beyond libstdc++ and the interpreter. The target tarvex_yaml is the library
# as Debian ships it with its calls of malloc, realloc, free and strdup
# renamed to tarvex_yaml_*, which core/yaml/yaml_memory serves from a per-load
# pool; the module and the benchmark floor both link it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(YAML REQUIRED yaml-0.1)
find_library(TARVEX_YAML_STATIC NAMES libyaml.a HINTS ${YAML_LIBRARY_DIRS} REQUIRED)
find_program(TARVEX_OBJCOPY NAMES objcopy REQUIRED)

set(TARVEX_YAML_POOLED ${CMAKE_BINARY_DIR}/libyaml_pooled.a)
add_custom_command(
  OUTPUT ${TARVEX_YAML_POOLED}
  COMMAND ${TARVEX_OBJCOPY}
          --redefine-sym malloc=tarvex_yaml_malloc --redefine-sym realloc=tarvex_yaml_realloc
          --redefine-sym free=tarvex_yaml_free --redefine-sym strdup=tarvex_yaml_strdup
          ${TARVEX_YAML_STATIC} ${TARVEX_YAML_POOLED}
  DEPENDS ${TARVEX_YAML_STATIC}
  COMMENT "libyaml with its allocations renamed to the pool's")
add_custom_target(tarvex_yaml_pooled DEPENDS ${TARVEX_YAML_POOLED})

add_library(tarvex_yaml STATIC IMPORTED GLOBAL)
set_target_properties(tarvex_yaml PROPERTIES
  IMPORTED_LOCATION "${TARVEX_YAML_POOLED}"
  INTERFACE_INCLUDE_DIRECTORIES "${YAML_INCLUDE_DIRS}")
add_dependencies(tarvex_yaml tarvex_yaml_pooled)
