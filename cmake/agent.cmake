# AI assistant core: settings, conversation records, the streamed Messages API client, and the
# settings dialog.
find_package(Qt6 REQUIRED COMPONENTS Network Widgets)
find_package(Qt6Keychain REQUIRED)

# The stored API key is scrambled with this text (23 letters and digits); builds that are to
# read each other's stored keys must use the same value.
set(QUILLMAR_API_KEY_SCRAMBLER "Qm7rLx2VbT9wKs4NpZ8cHd3" CACHE STRING "Scrambling key of the stored API key")
string(LENGTH "${QUILLMAR_API_KEY_SCRAMBLER}" _scrambler_length)
if(NOT _scrambler_length EQUAL 23 OR NOT QUILLMAR_API_KEY_SCRAMBLER MATCHES "^[A-Za-z0-9]+$")
    message(FATAL_ERROR "QUILLMAR_API_KEY_SCRAMBLER must be 23 ASCII letters and digits")
endif()
set_property(SOURCE src/qt6/quillmar/agent/AiSettings.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS QUILLMAR_API_KEY_SCRAMBLER="${QUILLMAR_API_KEY_SCRAMBLER}")

list(APPEND QUILLMAR_AGENT_SOURCES
    src/qt6/quillmar/agent/AiSettings.h
    src/qt6/quillmar/agent/AiSettings.cpp
    src/qt6/quillmar/agent/ApiKeyStore.h
    src/qt6/quillmar/agent/ApiKeyStore.cpp
    src/qt6/quillmar/agent/AiMessage.h
    src/qt6/quillmar/agent/AiMessage.cpp
    src/qt6/quillmar/agent/AiConversation.h
    src/qt6/quillmar/agent/AiConversation.cpp
    src/qt6/quillmar/agent/AnthropicClient.h
    src/qt6/quillmar/agent/AnthropicClient.cpp)
list(APPEND QUILLMAR_AGENT_RESOURCES docs/instructions.md)
list(APPEND QUILLMAR_AGENT_LIBS Qt6::Network Qt6Keychain::Qt6Keychain)

set(QUILLMAR_AI_SETTINGS_DIALOG_SOURCES
    src/qt6/quillmar/ui/AiSettingsDialog.h
    src/qt6/quillmar/ui/AiSettingsDialog.cpp)
list(APPEND QUILLMAR_UI_SOURCES ${QUILLMAR_AI_SETTINGS_DIALOG_SOURCES})
list(APPEND QUILLMAR_UI_LIBS quillmar_agent Qt6::Widgets)

# A local server speaking the streamed Messages API, for every test that talks to the service.
add_library(quillmar_fakes STATIC
    tests/fakes/FakeMessagesServer.h
    tests/fakes/FakeMessagesServer.cpp)
target_include_directories(quillmar_fakes PUBLIC ${QUILLMAR_TESTS})
target_link_libraries(quillmar_fakes PUBLIC Qt6::Core Qt6::Network)

quillmar_test(tst_aisettings
    SOURCES tests/agent/tst_aisettings.cpp tests/agent/AiTestSupport.h
    LIBS quillmar_agent)
quillmar_test(tst_aiconversation
    SOURCES tests/agent/tst_aiconversation.cpp
    LIBS quillmar_agent)
quillmar_test(tst_anthropicclient
    SOURCES tests/agent/tst_anthropicclient.cpp
    LIBS quillmar_agent quillmar_fakes)
# The ui layer links layers that other components bring; the dialog's test takes its sources
# directly so that it needs only the agent layer.
quillmar_test(tst_aisettingsdialog
    SOURCES tests/ui/tst_aisettingsdialog.cpp tests/agent/AiTestSupport.h ${QUILLMAR_AI_SETTINGS_DIALOG_SOURCES}
    LIBS quillmar_agent quillmar_fakes Qt6::Widgets)
