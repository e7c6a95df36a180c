# Window commands: JSON save, IDL export and Build IDL.
list(APPEND QUILLMAR_UI_SOURCES
    src/qt6/quillmar/ui/MainWindowCommands.cpp)

quillmar_test(tst_windowcommands
    SOURCES tests/ui/tst_windowcommands.cpp tests/ui/WindowFixtures.h tests/widgets/ScriptedDialogs.h
    LIBS quillmar_ui)
target_compile_definitions(tst_windowcommands PRIVATE
    QUILLMAR_FAKES_BIN="${CMAKE_CURRENT_SOURCE_DIR}/tests/fakes/bin")
# The IDL export is compared with the headless road's output of the same JSON project.
target_compile_definitions(tst_windowcommands PRIVATE QUILLMAR_PROGRAM="$<TARGET_FILE:quillmar>")
add_dependencies(tst_windowcommands quillmar)
