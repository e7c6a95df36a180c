# Main window: window, project loading, selection, property panel (the dialog seam comes with the Mermaid preview, its first user).
find_package(Qt6 REQUIRED COMPONENTS Widgets)

list(APPEND QUILLMAR_WIDGETS_SOURCES
    src/qt6/quillmar/widgets/PropertiesWidget.h
    src/qt6/quillmar/widgets/PropertiesWidget.cpp)
# The panel reads the model and the pattern detector directly.
list(APPEND QUILLMAR_WIDGETS_LIBS quillmar_analysis)

quillmar_test(tst_propertieswidget
    SOURCES tests/widgets/tst_propertieswidget.cpp
    LIBS quillmar_widgets)

# Toolbar icons; the tree brings the folder icon.
list(APPEND QUILLMAR_VIEW_RESOURCES
    icons/play-blue.svg
    icons/play-gray.svg
    icons/select.svg
    icons/move.svg
    icons/zoom-in.svg
    icons/zoom-out.svg
    icons/zoom-fit.svg
    icons/build.svg)
list(REMOVE_DUPLICATES QUILLMAR_VIEW_RESOURCES)

list(APPEND QUILLMAR_UI_SOURCES
    src/qt6/quillmar/ui/MainWindow.h
    src/qt6/quillmar/ui/MainWindow.cpp)

quillmar_test(tst_mainwindow
    SOURCES tests/ui/tst_mainwindow.cpp tests/ui/WindowFixtures.h tests/widgets/ScriptedDialogs.h
    LIBS quillmar_ui)

quillmar_test(tst_realprojectwindow
    SOURCES tests/ui/tst_realprojectwindow.cpp tests/ui/WindowFixtures.h tests/widgets/ScriptedDialogs.h
    LIBS quillmar_ui)

quillmar_test(tst_drawndiagrams
    SOURCES tests/ui/tst_drawndiagrams.cpp tests/ui/WindowFixtures.h tests/view/ScenePicture.h
    LIBS quillmar_ui)

# Diagrams where the file puts them: composed places, routes, the use case view, what is left out.
quillmar_test(tst_diagramplaces
    SOURCES tests/ui/tst_diagramplaces.cpp tests/GeometrySupport.h tests/ui/WindowFixtures.h tests/view/ScenePicture.h
    LIBS quillmar_ui)

# The status bar's note on each selection: overviews, what a sequence diagram leaves out.
quillmar_test(tst_statusnotes
    SOURCES tests/ui/tst_statusnotes.cpp tests/ui/WindowFixtures.h
    LIBS quillmar_ui)

quillmar_test(tst_windowroad SOURCES tests/main/tst_windowroad.cpp LIBS quillmar_model)
target_compile_definitions(tst_windowroad PRIVATE QUILLMAR_PROGRAM="$<TARGET_FILE:quillmar>")
add_dependencies(tst_windowroad quillmar)
