# Fails the build when a prebuilt content directory is missing or incomplete.
if(NOT EXISTS "${DIR}/manifest.json")
  message(FATAL_ERROR "BS_PREBUILT_CONTENT=${DIR} holds no manifest.json; build the assets target of a normal build first")
endif()
