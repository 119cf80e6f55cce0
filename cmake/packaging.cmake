# Debian packages of the two programs, one CPack component each:
#   cpack -G DEB           (in the build folder, after the build)
# writes lumora_<version>_<arch>.deb (the desktop program) and lumora-service_<version>_<arch>.deb (the
# reference service, its content, its web edition and a systemd unit). The packaged files are the build's
# own, installed under /usr whatever CMAKE_INSTALL_PREFIX says: the service finds its content beside its
# binary, so any build tree can make the packages.
set(LUMORA_PACKAGE_COMPONENTS)
if(TARGET lumora)
  list(APPEND LUMORA_PACKAGE_COMPONENTS lumora)
endif()
if(TARGET lumora-service)
  list(APPEND LUMORA_PACKAGE_COMPONENTS lumora-service)
endif()
if(NOT LUMORA_PACKAGE_COMPONENTS)
  return()
endif()

set(LUMORA_PACKAGE_MAINTAINER "Lumora maintainers <maintainers@lumora.invalid>" CACHE STRING
    "Maintainer field of the Debian packages and their changelog: \"Name <address>\"")
if(NOT LUMORA_PACKAGE_MAINTAINER MATCHES "^[^<>\n]+ <[^<>@ \n]+@[^<>@ \n]+>$")
  message(FATAL_ERROR "LUMORA_PACKAGE_MAINTAINER must look like \"Name <user@example.org>\"")
endif()

find_program(GZIP_PROGRAM gzip REQUIRED)
set(PKG_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(PKG_GENERATED ${CMAKE_BINARY_DIR}/packaging)
set(PKG_DOCS changelog)
if(TARGET lumora)
  get_directory_property(LUMORA_APP_ID DIRECTORY ${CMAKE_SOURCE_DIR}/host DEFINITION LUMORA_APP_ID)
  list(APPEND PKG_DOCS man/lumora.1)
endif()
if(TARGET lumora-service)
  list(APPEND PKG_DOCS man/lumora-service.1)
endif()

# Debian documentation is compressed with gzip -9n: no name and no time stamp, so the bytes only change with
# the text.
set(PKG_GZIPPED)
foreach(doc IN LISTS PKG_DOCS)
  configure_file(${PKG_SOURCE}/${doc}.in ${PKG_GENERATED}/${doc} @ONLY)
  add_custom_command(OUTPUT ${PKG_GENERATED}/${doc}.gz
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP_PROGRAM} ${PKG_GENERATED}/${doc} ${PKG_GENERATED}/${doc}.gz
    DEPENDS ${PKG_GENERATED}/${doc}
    VERBATIM)
  list(APPEND PKG_GZIPPED ${PKG_GENERATED}/${doc}.gz)
endforeach()
add_custom_target(lumora_package_docs ALL DEPENDS ${PKG_GZIPPED})

# Files of the packages only: a plain `cmake --install` leaves /etc alone (EXCLUDE_FROM_ALL), CPack installs
# each component on its own and so takes them.
if(TARGET lumora)
  install(FILES ${PKG_SOURCE}/copyright ${PKG_GENERATED}/changelog.gz
          DESTINATION share/doc/lumora COMPONENT lumora EXCLUDE_FROM_ALL)
  install(FILES ${PKG_GENERATED}/man/lumora.1.gz DESTINATION share/man/man1 COMPONENT lumora EXCLUDE_FROM_ALL)
endif()
if(TARGET lumora-service)
  install(FILES ${PKG_SOURCE}/copyright ${PKG_GENERATED}/changelog.gz ${CMAKE_SOURCE_DIR}/service/README.md
          DESTINATION share/doc/lumora-service COMPONENT lumora-service EXCLUDE_FROM_ALL)
  install(FILES ${PKG_GENERATED}/man/lumora-service.1.gz
          DESTINATION share/man/man1 COMPONENT lumora-service EXCLUDE_FROM_ALL)
  install(FILES ${PKG_SOURCE}/lumora-service/lumora-service.service
          DESTINATION lib/systemd/system COMPONENT lumora-service EXCLUDE_FROM_ALL)
  # Operators put database passwords and the admin token here: root only (systemd reads it as root).
  install(FILES ${PKG_SOURCE}/lumora-service/lumora-service.default
          DESTINATION /etc/default RENAME lumora-service PERMISSIONS OWNER_READ OWNER_WRITE
          COMPONENT lumora-service EXCLUDE_FROM_ALL)
  # The web edition the service serves at /: the same interface the desktop program carries.
  if(DEFINED LUMORA_UI_DIST_DIR)
    set(PKG_WEB_EDITION ${LUMORA_UI_DIST_DIR})
  else()
    set(PKG_WEB_EDITION ${CMAKE_SOURCE_DIR}/ui/dist)
  endif()
  install(DIRECTORY ${PKG_WEB_EDITION}/ DESTINATION share/lumora-service/web
          COMPONENT lumora-service EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VENDOR "The Lumora authors")
set(CPACK_PACKAGE_VERSION ${LUMORA_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${LUMORA_PACKAGE_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LUMORA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE lumora)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Lumora has no published licence (all rights reserved), so Debian files it under non-free.
set(CPACK_DEBIAN_LUMORA_PACKAGE_NAME lumora)
set(CPACK_DEBIAN_LUMORA_PACKAGE_SECTION non-free/misc)
# dpkg-shlibdeps adds the libraries (WebKitGTK, GTK, ...); the fonts draw Chinese text and emoji.
set(CPACK_DEBIAN_LUMORA_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-noto-color-emoji")
# A build that talks to a service on this machine wants that service installed beside it.
if(LUMORA_SERVICE_BASE MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://(127\\.[0-9.]+|localhost|\\[::1\\])(:[0-9]+)?/?$")
  set(CPACK_DEBIAN_LUMORA_PACKAGE_RECOMMENDS lumora-service)
else()
  set(CPACK_DEBIAN_LUMORA_PACKAGE_SUGGESTS lumora-service)
endif()
set(CPACK_DEBIAN_LUMORA_DESCRIPTION
    "family day planner for parents (desktop program)
Lumora helps parents organise a child's days: a daily schedule with check-ins
and streaks, goals and alarms, a weekly meal planner with nutrition figures, a
focus timer, reading and universal plans, a growth timeline, share cards,
print sheets and backups. The interface is in Simplified Chinese; everything
the family enters stays on this computer.

Lumora 是帮家长安排孩子日常的桌面助手：作息打卡、番茄钟、阅读计划、
整周菜谱与营养、里程碑追踪，数据保存在本机。")

set(CPACK_DEBIAN_LUMORA-SERVICE_PACKAGE_NAME lumora-service)
set(CPACK_DEBIAN_LUMORA-SERVICE_PACKAGE_SECTION non-free/web)
set(CPACK_DEBIAN_LUMORA-SERVICE_PACKAGE_CONTROL_EXTRA
    ${PKG_SOURCE}/lumora-service/postinst ${PKG_SOURCE}/lumora-service/prerm ${PKG_SOURCE}/lumora-service/postrm
    ${PKG_SOURCE}/lumora-service/conffiles)
set(CPACK_DEBIAN_LUMORA-SERVICE_DESCRIPTION
    "reference service of the Lumora family planner
The HTTP service that the Lumora desktop program and its web edition talk to:
recipe, nutrient and ingredient catalogues, articles, accounts and sign-in,
cloud copies, feedback, notifications, the text check and the update check.
It also serves the web edition of Lumora.

Records are kept in a SQLite file, or in a PostgreSQL database that several
instances share. The package runs the service with systemd as a user of its
own, hardened, on 127.0.0.1:8787; /etc/default/lumora-service holds its
settings.")

include(CPack)

# The packages built from this tree, checked as an installer would see them.
if(TARGET lumora AND TARGET lumora-service)
  add_test(NAME packaging.deb COMMAND ${PKG_SOURCE}/tests/deb_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(packaging.deb PROPERTIES
    LABELS packaging
    TIMEOUT 900
    RUN_SERIAL TRUE
    ENVIRONMENT "LUMORA_VERSION=${LUMORA_VERSION};LUMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};CPACK_COMMAND=${CMAKE_CPACK_COMMAND};LUMORA_APP_ID=${LUMORA_APP_ID}")
endif()
