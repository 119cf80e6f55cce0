# Builds the interface (ui/dist) with Vite and registers its test suites with CTest.
find_program(NPM npm REQUIRED)
set(UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(UI_DIST ${UI_DIR}/dist)
file(GLOB_RECURSE UI_SOURCES CONFIGURE_DEPENDS
  ${UI_DIR}/core/* ${UI_DIR}/services/* ${UI_DIR}/domain/* ${UI_DIR}/cards/* ${UI_DIR}/shell/*
  ${UI_DIR}/pages/* ${UI_DIR}/assets/* ${UI_DIR}/public/*)
list(APPEND UI_SOURCES ${UI_DIR}/index.html ${UI_DIR}/main.ts ${UI_DIR}/env.d.ts ${UI_DIR}/package.json ${UI_DIR}/vite.config.ts
  ${UI_DIR}/tsconfig.json)

# Milliseconds since the epoch; honours SOURCE_DATE_EPOCH for reproducible builds.
string(TIMESTAMP LUMORA_UI_BUILD_TIME_MS "%s000" UTC)
set(UI_ENV
  VITE_SERVICE_BASE=${LUMORA_WEB_SERVICE_BASE}
  VITE_DEFAULT_SERVICE_BASE=${LUMORA_SERVICE_BASE}
  VITE_SITE_BASE=${LUMORA_SITE_BASE}
  VITE_PRODUCT=${LUMORA_PRODUCT}
  VITE_WX_APPID=${LUMORA_WX_APPID}
  VITE_DY_CLIENT_KEY=${LUMORA_DY_CLIENT_KEY}
  VITE_VERSION=${LUMORA_VERSION}
  VITE_BUILD_ID=${LUMORA_BUILD_ID}
  VITE_BUILD_TIME=${LUMORA_UI_BUILD_TIME_MS})

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/ui-dist.stamp
  COMMAND sh -c "[ -d node_modules ] || npm ci --no-audit --no-fund"
  COMMAND ${CMAKE_COMMAND} -E env ${UI_ENV} ${NPM} run --silent build
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/ui-dist.stamp
  WORKING_DIRECTORY ${UI_DIR}
  DEPENDS ${UI_SOURCES}
  COMMENT "Building the interface (ui/dist)"
  VERBATIM)
add_custom_target(ui_dist ALL DEPENDS ${CMAKE_BINARY_DIR}/ui-dist.stamp)

add_test(NAME ui.lint COMMAND ${NPM} run --silent lint WORKING_DIRECTORY ${UI_DIR})
# The production bundle must carry no test seam.
add_test(NAME ui.bundle COMMAND ${NPM} run --silent check:bundle WORKING_DIRECTORY ${UI_DIR})
add_test(NAME ui.unit COMMAND ${NPM} run --silent test:unit WORKING_DIRECTORY ${UI_DIR})
add_test(NAME ui.e2e COMMAND ${NPM} run --silent test:e2e WORKING_DIRECTORY ${UI_DIR})
set_tests_properties(ui.e2e PROPERTIES TIMEOUT 1200 ENVIRONMENT "LUMORA_BUILD_DIR=${CMAKE_BINARY_DIR}")
set_tests_properties(ui.unit PROPERTIES TIMEOUT 600 ENVIRONMENT "LUMORA_SERVICE_BIN=${CMAKE_BINARY_DIR}/service/lumora-service")
