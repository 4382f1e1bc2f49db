# Third-party libraries of the core, found once for every target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ZLIB REQUIRED)
# Qt: Core for the application thread's event loop and URLs, Network for the system proxy.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Network)

pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBPSL REQUIRED IMPORTED_TARGET libpsl)
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)

find_library(ZXCVBN_LIBRARY NAMES zxcvbn REQUIRED)
find_path(ZXCVBN_INCLUDE_DIR NAMES zxcvbn.h REQUIRED)
add_library(Kelvra::zxcvbn UNKNOWN IMPORTED)
set_target_properties(Kelvra::zxcvbn PROPERTIES
  IMPORTED_LOCATION ${ZXCVBN_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${ZXCVBN_INCLUDE_DIR})

# Unicode case mapping for the import helper's labels.
find_package(ICU REQUIRED COMPONENTS uc)

# Readers of the import helper's XML, HTML and attachment formats.
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
pkg_check_modules(LIBMAGIC REQUIRED IMPORTED_TARGET libmagic)
